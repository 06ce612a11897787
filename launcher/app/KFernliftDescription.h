#ifndef KFERNLIFTDESCRIPTION_H
#define KFERNLIFTDESCRIPTION_H

#include <string>

// The installation as the launcher reads it from the Corvel server's description document:
//
//   <any root>
//     <Input>
//       <InputDevice>                        each; only an Identity of "Dravnet driver" is read on
//         <Identity>Dravnet driver</Identity>
//         <Configuration>
//           <Controller>                     each, counted
//             <Identity>serial</Identity>
//             <IpAddress>address</IpAddress> read for a controller
//             <Camera>                       the first, read for a camera, counted
//               <Identity>serial</Identity>
//               <IpAddress>address</IpAddress>
//
// Every search goes forward from the child found last under the same element, so children are
// found only in this order. The document is taken as it stands: no DTD is processed and no
// entity but XML's own is expanded.
class KFernliftDescription {
public:
    enum Result {
        kRead = 0,
        kNotWellFormed,
        kInputMissing,
        // Another element the reading needs is missing.
        kElementMissing,
    };

    // Reads the document for a camera or for a controller. The counts add up over every
    // "Dravnet driver" device; the serial number and the address are those of the last
    // controller (or camera) read.
    Result Read(const std::string& document, bool cameraMode);

    // After kElementMissing: which element, and where ("the Identity of an InputDevice").
    const std::string& GetMissingElement() const { return missing_; }

    int GetNumberOfControllers() const { return controllers_; }
    int GetNumberOfCameras() const { return cameras_; }
    const std::string& GetSerialNumber() const { return serialNumber_; }
    const std::string& GetIpAddress() const { return ipAddress_; }

private:
    Result Missing(const char* element);

    int controllers_ = 0;
    int cameras_ = 0;
    std::string serialNumber_;
    std::string ipAddress_;
    std::string missing_;
};

#endif
