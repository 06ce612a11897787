// The Corvel server's description document as the launcher reads it: KFernliftDescription::Read
// on a document from outside. Whatever the document, the counts are sound (a camera only in
// camera mode, at most one per controller) and a second reading, by the same object, gives the
// same answer.
//
// Input: a byte whose low bit chooses camera mode, then the document.

#include "fuzz_support.h"
#include "launcher/app/KFernliftDescription.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const bool cameraMode = (data[0] & 1) != 0;
    const std::string document(reinterpret_cast<const char*>(data + 1), size - 1);

    KFernliftDescription description;
    const KFernliftDescription::Result result = description.Read(document, cameraMode);
    fuzz::Check(result >= KFernliftDescription::kRead && result <= KFernliftDescription::kElementMissing,
                "an answer outside the reader's results");
    fuzz::Check(description.GetNumberOfControllers() >= 0, "a negative count of controllers");
    fuzz::Check(description.GetNumberOfCameras() >= 0 &&
                    description.GetNumberOfCameras() <= description.GetNumberOfControllers(),
                "more cameras than controllers");
    fuzz::Check(cameraMode || description.GetNumberOfCameras() == 0, "a camera read for a controller");

    const int controllers = description.GetNumberOfControllers();
    const int cameras = description.GetNumberOfCameras();
    const std::string serial = description.GetSerialNumber();
    const std::string address = description.GetIpAddress();
    fuzz::Check(description.Read(document, cameraMode) == result && description.GetNumberOfControllers() == controllers &&
                    description.GetNumberOfCameras() == cameras && description.GetSerialNumber() == serial &&
                    description.GetIpAddress() == address,
                "a second reading differs");
    return 0;
}
