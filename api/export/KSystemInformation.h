#ifndef KSYSTEMINFORMATION_H
#define KSYSTEMINFORMATION_H

#include "KOrvaneAPIExport.h"

#include <string>

class KSystemInfoDriver;

// A read-only view of the measuring driver's system information: its software version and,
// per controller, the serial number, IP address and connected cameras. The view does not own
// the record it reads, so it always shows the record's latest state.
//
// A controller has one camera position, index 0; it is occupied when bit 0 of the
// controller's camera mask is set. A controller index outside 0 to 7, a camera index other
// than 0, a camera position that is not occupied, or no record at all read as 0 and as the
// empty text.
class K_ORVANEAPI_EXPORT KSystemInformation {
public:
    explicit KSystemInformation(KSystemInfoDriver* driverInfo = nullptr);
    ~KSystemInformation();
    KSystemInformation(const KSystemInformation& other);
    // Shows the other view's record.
    KSystemInformation& operator=(const KSystemInformation& other);

    int GetNumberOfControllers();
    std::string GetDriverSoftwareVersion() const;
    std::string GetHardwareSerialNumberController(int controller);
    std::string GetControllerIpAddress(int controller);
    unsigned short GetConnectedCameras(int controller);
    std::string GetHardwareSerialNumberCamera(int controller, int camera);
    std::string GetCameraIpAddress(int controller, int camera);

private:
    KSystemInfoDriver* driverInfo_;
};

#endif
