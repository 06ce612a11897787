#ifndef DESCRIPTION_DOCUMENTS_H
#define DESCRIPTION_DOCUMENTS_H

// Description documents of the Corvel server as the launcher's tests build them: input devices
// with their controllers and cameras, written in the element order the server uses, from the
// fake server's pieces (peers/corvel_description.h).

#include "peers/corvel_description.h"

#include <string>
#include <vector>

namespace fernlifttest {

struct Controller {
    std::string serial = "C1001";
    std::string ipAddress = "192.0.2.11";
    bool hasCamera = true;
    framepeer::CorvelDeviceData camera {"K2001", "192.0.2.21"};
};

// One input device of the identity with its controllers, each named "Controller".
inline std::string InputDevice(const std::string& identity, const std::vector<Controller>& controllers)
{
    std::string configuration;
    for (const Controller& controller : controllers) {
        framepeer::CorvelControllerShape shape;
        shape.camera = controller.hasCamera;
        shape.name = "Controller";
        configuration += framepeer::CorvelController({controller.serial, controller.ipAddress}, controller.camera, shape);
    }
    return framepeer::CorvelInputDevice(identity, configuration);
}

// The whole document around the input devices.
inline std::string Description(const std::string& inputDevices)
{
    return "<?xml version=\"1.0\"?>\n<Description version=\"2\"><Server>local</Server>" +
           framepeer::CorvelElement("Input", inputDevices) + framepeer::CorvelElement("Output", "") + "</Description>";
}

// The installation of one controller and its camera in a "Dravnet driver" device, beside a
// device of another kind.
inline std::string OneController()
{
    return Description(InputDevice("Probe driver", {}) + InputDevice("Dravnet driver", {Controller()}));
}

}

#endif
