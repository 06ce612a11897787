#ifndef KARCHIVEMERRORS_H
#define KARCHIVEMERRORS_H

// The error codes of the text archive (class number 10001). Their texts are registered by
// KArchiveMErrors.cpp, which any deliverable that shows these codes lists among its sources,
// also one that never reads or writes a text archive itself.
namespace KArchiveMError {

enum : int {
    kWriteArray = 1000100,
    kWriteMatrixInvalidSize = 1000101,
    kOpen = 1000102,
    kClose = 1000103,
    kGetValueString = 1000104,
    kGetValueStringSyntaxError = 1000106,
    kGetValueStringObjectNotFound = 1000107,
    kReadObject = 1000108,
    kReadObjectTypeMismatch = 1000109,
    kReadObjectSyntaxError = 1000110,
    kGetValueSyntaxError = 1000111,
    kGetValueNoMatrix = 1000112,
    kReadArray = 1000113,
    kReadArrayTypeMismatch = 1000114,
    kReadArrayInvalidSize = 1000115,
    kReadArraySyntaxError = 1000116,
    kReadMatrix = 1000117,
    kReadMatrixTypeMismatch = 1000118,
    kReadMatrixInvalidSize = 1000119,
    kReadMatrixNoMatrix = 1000120,
    kReadMatrixInvalidNumColumns = 1000121,
    kWriteObjectAlreadyWritten = 1000122,
    kWriteArrayAlreadyWritten = 1000123,
    kWriteMatrixAlreadyWritten = 1000124,
    kWriteObjectNoOutputStream = 1000125,
    kReadObjectNoInputStream = 1000126,
    kReadFirstFltMatrixNoInputStream = 1000127,
    kReadValueStringEndOfFile = 1000128,
    kReadNextFltMatrixTypeMismatch = 1000129,
    kReadNextFltMatrixSyntaxError = 1000130,
    kReadFirstFltMatrix = 1000131,
    kReadNextFltMatrixEndOfFile = 1000132,
    kWriteObjectStringArrayEmpty = 1000133,
};

}

#endif
