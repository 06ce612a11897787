#ifndef KDEVICESTATETYPES_H
#define KDEVICESTATETYPES_H

// The states of a controller and of a camera as the driver reports them. Both share one
// numbering: 0 to 4 describe the device's process, 5 to 11 the states of a running device.
// 11 is also what is reported for a device that does not exist.

enum KControllerState_t {
    ControllerProcessState_boot = 0,
    ControllerProcessState_network = 1,
    ControllerProcessState_running = 2,
    ControllerProcessState_error = 3,
    ControllerProcessState_undefined = 4,
    ControllerState_idle = 5,
    ControllerState_ready = 6,
    ControllerState_measure = 7,
    ControllerState_measureStream = 8,
    ControllerState_error = 9,
    ControllerState_unitTest = 10,
    ControllerState_undefined = 11,
};

enum KCameraState_t {
    T850CameraProcessState_boot = 0,
    T850CameraProcessState_network = 1,
    T850CameraProcessState_running = 2,
    T850CameraProcessState_error = 3,
    T850CameraProcessState_undefined = 4,
    T850CameraState_idle = 5,
    T850CameraState_ready = 6,
    T850CameraState_measure = 7,
    T850CameraState_measureStream = 8,
    T850CameraState_error = 9,
    T850CameraState_unitTest = 10,
    T850CameraState_undefined = 11,
};

#endif
