#ifndef CORVEL_DESCRIPTION_H
#define CORVEL_DESCRIPTION_H

// Description documents as the Corvel server gives them for a describe request, in the shapes
// a launcher must cope with. Every document but "broken" is well-formed XML:
//
//   <Description><Input>
//     <InputDevice><Identity>Dravnet driver</Identity><Configuration>
//       <Controller><Identity>SERIAL</Identity><IpAddress>IP</IpAddress>
//         <Camera><Identity>SERIAL</Identity><IpAddress>IP</IpAddress></Camera></Controller>
//     </Configuration></InputDevice>
//   </Input></Description>
//
// Variants:
//   one                  one "Dravnet driver" device with one controller and its camera
//   two-controllers      two controllers in one "Dravnet driver" device
//   two-devices          two "Dravnet driver" devices with one controller each
//   near-miss            three devices whose identities miss "Dravnet driver" ("Dravnet Driver",
//                        "Dravnet driver " and "Other driver"), one controller each
//   near-miss-and-one    the three near misses, then the device of "one"
//   no-controller        a "Dravnet driver" device with an empty configuration
//   no-camera            one controller without a camera
//   no-ip                one controller without an IP address (its camera has one)
//   configuration-first  the device's configuration stands before its identity
//   no-input             a root without "Input"
//   broken               not well-formed

#include <string>
#include <vector>

namespace framepeer {

struct CorvelDeviceData {
    std::string serial;
    std::string ipAddress;
};

struct CorvelDescriptionData {
    // The controllers in the order the variants use them (the first, then the second of a
    // variant with two), and the camera of each.
    CorvelDeviceData controllers[2] = {{"C0815", "192.0.2.50"}, {"C0816", "192.0.2.52"}};
    CorvelDeviceData cameras[2] = {{"K4711", "192.0.2.51"}, {"K4712", "192.0.2.53"}};
};

// The pieces the documents are made of, for tests that compose documents of their own.
inline std::string CorvelElement(const std::string& tag, const std::string& content)
{
    return "<" + tag + ">" + content + "</" + tag + ">";
}

// What a controller's element holds besides its identity.
struct CorvelControllerShape {
    bool ipAddress = true;
    bool camera = true;
    // A Name element after the identity, when not empty.
    std::string name;
};

inline std::string CorvelController(const CorvelDeviceData& controller, const CorvelDeviceData& camera,
                                    const CorvelControllerShape& shape = CorvelControllerShape())
{
    std::string content = CorvelElement("Identity", controller.serial);
    if (!shape.name.empty())
        content += CorvelElement("Name", shape.name);
    if (shape.ipAddress)
        content += CorvelElement("IpAddress", controller.ipAddress);
    if (shape.camera)
        content += CorvelElement("Camera", CorvelElement("Identity", camera.serial)
                                               + CorvelElement("IpAddress", camera.ipAddress));
    return CorvelElement("Controller", content);
}

// An input device of the identity around its controllers' elements.
inline std::string CorvelInputDevice(const std::string& identity, const std::string& controllers)
{
    return CorvelElement("InputDevice",
                         CorvelElement("Identity", identity) + CorvelElement("Configuration", controllers));
}

// The names of the variants above, in that order.
const std::vector<std::string>& CorvelDescriptionVariants();

// The variant's document; false for an unknown name.
bool CorvelDescription(const std::string& variant, const CorvelDescriptionData& data, std::string& document);

}

#endif
