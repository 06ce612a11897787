/*
 * Builds the description document for a named variant by nesting strings, with no XML library and
 * no escaping, so the serials and addresses given must already be valid XML text.
 * CorvelDescription prepares the controller pieces once and then picks the variant by name; an
 * unknown name leaves the caller's document as it was. A new variant needs both a branch there and
 * an entry in the list of names.
 */
#include "peers/corvel_description.h"

namespace framepeer {

namespace {

const char* const kDravnet = "Dravnet driver";

std::string Wrap(const std::string& devices)
{
    return CorvelElement("Description", CorvelElement("Input", devices));
}

}

const std::vector<std::string>& CorvelDescriptionVariants()
{
    static const std::vector<std::string> variants = {
        "one", "two-controllers", "two-devices", "near-miss", "near-miss-and-one", "no-controller",
        "no-camera", "no-ip", "configuration-first", "no-input", "broken",
    };
    return variants;
}

bool CorvelDescription(const std::string& variant, const CorvelDescriptionData& data, std::string& document)
{
    const std::string first = CorvelController(data.controllers[0], data.cameras[0]);
    const std::string second = CorvelController(data.controllers[1], data.cameras[1]);
    // These differ from the wanted identity by a capital letter, a trailing space and another
    // word. They carry the second controller, so a reader that wrongly accepts one in
    // near-miss-and-one shows C0816 instead of C0815.
    const std::string nearMisses = CorvelInputDevice("Dravnet Driver", second)
                                   + CorvelInputDevice("Dravnet driver ", second)
                                   + CorvelInputDevice("Other driver", second);
    if (variant == "one") {
        document = Wrap(CorvelInputDevice(kDravnet, first));
    } else if (variant == "two-controllers") {
        document = Wrap(CorvelInputDevice(kDravnet, first + second));
    } else if (variant == "two-devices") {
        document = Wrap(CorvelInputDevice(kDravnet, first) + CorvelInputDevice(kDravnet, second));
    } else if (variant == "near-miss") {
        document = Wrap(nearMisses);
    } else if (variant == "near-miss-and-one") {
        document = Wrap(nearMisses + CorvelInputDevice(kDravnet, first));
    } else if (variant == "no-controller") {
        document = Wrap(CorvelInputDevice(kDravnet, ""));
    } else if (variant == "no-camera") {
        CorvelControllerShape shape;
        shape.camera = false;
        document = Wrap(CorvelInputDevice(kDravnet, CorvelController(data.controllers[0], data.cameras[0], shape)));
    } else if (variant == "no-ip") {
        CorvelControllerShape shape;
        // Only the controller loses its address; the camera's stays, which catches a search that
        // takes the first IpAddress at any depth.
        shape.ipAddress = false;
        document = Wrap(CorvelInputDevice(kDravnet, CorvelController(data.controllers[0], data.cameras[0], shape)));
    } else if (variant == "configuration-first") {
        // Put together by hand because CorvelInputDevice writes the identity first.
        document = Wrap(CorvelElement("InputDevice",
                                      CorvelElement("Configuration", first) + CorvelElement("Identity", kDravnet)));
    } else if (variant == "no-input") {
        document = CorvelElement("Description", CorvelElement("Output", CorvelInputDevice(kDravnet, first)));
    } else if (variant == "broken") {
        // The Input element is left unclosed, so the end tag of Description does not match.
        document = "<Description><Input>" + CorvelInputDevice(kDravnet, first) + "</Description>";
    } else {
        return false;
    }
    return true;
}

}
