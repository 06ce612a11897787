#include "peers/corvel_description.h"

namespace framepeer {

namespace {

const char* const kDravnet = "Dravnet driver";

std::string Element(const std::string& name, const std::string& content)
{
    return "<" + name + ">" + content + "</" + name + ">";
}

struct ControllerShape {
    bool ipAddress = true;
    bool camera = true;
};

std::string Controller(const CorvelDeviceData& controller, const CorvelDeviceData& camera,
                       const ControllerShape& shape = ControllerShape())
{
    std::string content = Element("Identity", controller.serial);
    if (shape.ipAddress)
        content += Element("IpAddress", controller.ipAddress);
    if (shape.camera)
        content += Element("Camera", Element("Identity", camera.serial) + Element("IpAddress", camera.ipAddress));
    return Element("Controller", content);
}

std::string Device(const std::string& identity, const std::string& controllers)
{
    return Element("InputDevice", Element("Identity", identity) + Element("Configuration", controllers));
}

std::string Wrap(const std::string& devices)
{
    return Element("Description", Element("Input", devices));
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
    const std::string first = Controller(data.controllers[0], data.cameras[0]);
    const std::string second = Controller(data.controllers[1], data.cameras[1]);
    const std::string nearMisses = Device("Dravnet Driver", second) + Device("Dravnet driver ", second)
                                   + Device("Other driver", second);
    if (variant == "one") {
        document = Wrap(Device(kDravnet, first));
    } else if (variant == "two-controllers") {
        document = Wrap(Device(kDravnet, first + second));
    } else if (variant == "two-devices") {
        document = Wrap(Device(kDravnet, first) + Device(kDravnet, second));
    } else if (variant == "near-miss") {
        document = Wrap(nearMisses);
    } else if (variant == "near-miss-and-one") {
        document = Wrap(nearMisses + Device(kDravnet, first));
    } else if (variant == "no-controller") {
        document = Wrap(Device(kDravnet, ""));
    } else if (variant == "no-camera") {
        ControllerShape shape;
        shape.camera = false;
        document = Wrap(Device(kDravnet, Controller(data.controllers[0], data.cameras[0], shape)));
    } else if (variant == "no-ip") {
        ControllerShape shape;
        shape.ipAddress = false;
        document = Wrap(Device(kDravnet, Controller(data.controllers[0], data.cameras[0], shape)));
    } else if (variant == "configuration-first") {
        document = Wrap(Element("InputDevice", Element("Configuration", first) + Element("Identity", kDravnet)));
    } else if (variant == "no-input") {
        document = Element("Description", Element("Output", Device(kDravnet, first)));
    } else if (variant == "broken") {
        document = "<Description><Input>" + Device(kDravnet, first) + "</Description>";
    } else {
        return false;
    }
    return true;
}

}
