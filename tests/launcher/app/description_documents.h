#ifndef DESCRIPTION_DOCUMENTS_H
#define DESCRIPTION_DOCUMENTS_H

// Description documents of the Corvel server as the launcher's tests build them: input devices
// with their controllers and cameras, written in the element order the server uses.

#include <string>
#include <vector>

namespace fernlifttest {

struct Camera {
    std::string serial = "K2001";
    std::string ipAddress = "192.0.2.21";
};

struct Controller {
    std::string serial = "C1001";
    std::string ipAddress = "192.0.2.11";
    bool hasCamera = true;
    Camera camera;
};

inline std::string Element(const std::string& tag, const std::string& content)
{
    return "<" + tag + ">" + content + "</" + tag + ">";
}

inline std::string ControllerElement(const Controller& controller)
{
    std::string content = Element("Identity", controller.serial) + Element("Name", "Controller") +
                          Element("IpAddress", controller.ipAddress);
    if (controller.hasCamera)
        content += Element("Camera", Element("Identity", controller.camera.serial) +
                                         Element("IpAddress", controller.camera.ipAddress));
    return Element("Controller", content);
}

// One input device of the identity with its controllers.
inline std::string InputDevice(const std::string& identity, const std::vector<Controller>& controllers)
{
    std::string configuration;
    for (const Controller& controller : controllers)
        configuration += ControllerElement(controller);
    return Element("InputDevice", Element("Identity", identity) + Element("Configuration", configuration));
}

// The whole document around the input devices.
inline std::string Description(const std::string& inputDevices)
{
    return "<?xml version=\"1.0\"?>\n<Description version=\"2\"><Server>local</Server>" +
           Element("Input", inputDevices) + Element("Output", "") + "</Description>";
}

// The installation of one controller and its camera in a "Dravnet driver" device, beside a
// device of another kind.
inline std::string OneController()
{
    return Description(InputDevice("Probe driver", {}) + InputDevice("Dravnet driver", {Controller()}));
}

}

#endif
