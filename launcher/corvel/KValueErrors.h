#ifndef KVALUEERRORS_H
#define KVALUEERRORS_H

// The error codes of the value records. The read and write codes are cascade entries above
// the text archive's own; the dimension and frame checks and the refused assignments start a
// new tree. The centroid and the time share the codes of number 1074, which have no text.
namespace KValueError {

enum : int {
    kReadCentroidOrTime = 107400,
    kWriteCentroidOrTime = 107401,
    kAssignTo1D = 107500,
    kAssignTo3D = 107501,
    kAssignTo6D = 107502,
    kAssignToCentroid = 107503,
    kAssignToTime = 107504,
    kRead1D = 107600,
    kWrite1D = 107601,
    kRead3D = 107700,
    kRead3DBadDimension = 107701,
    kWrite3D = 107702,
    kRead6D = 107800,
    kRead6DBadDimension = 107801,
    kRead6DNotFrame = 107802,
    kWrite6D = 107803,
};

}

#endif
