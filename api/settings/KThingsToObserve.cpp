/*
 * Translates between the small numbers of a settings file and the separate flags kept in memory.
 * Two keys carry two facts each: a 2 under Pixels or XYZ stands for the plain request plus a
 * second flag, which ReadObject splits off and WriteObject folds back in. Both methods take the
 * keys in the same order and stop at the first that fails, with a code of its own.
 */
#include "api/settings/KThingsToObserve.h"

#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

K_IMPLEMENT_CLASS(KThingsToObserve, 88, KAnyObject)

namespace {

const KErrorRegistrar kErrors[] = {
    {KThingsToObserve::kErrorReadPixels,
     "KThingsToObserve::ReadObject(Pixels): Error \n \t (KTHINGSTOOBSERVE_READOBJECT_PIXELS)", 0},
    {KThingsToObserve::kErrorReadCentroids,
     "KThingsToObserve::ReadObject(Centroids): Error \n \t (KTHINGSTOOBSERVE_READOBJECT_CENTROIDS)", 0},
    {KThingsToObserve::kErrorReadXYZ, "KThingsToObserve::ReadObject(XYZ): Error \n \t (KTHINGSTOOBSERVE_READOBJECT_XYZ)",
     0},
    {KThingsToObserve::kErrorReadCameraTemperatures,
     "KThingsToObserve::ReadObject(CameraTemperatures): Error \n \t (KTHINGSTOOBSERVE_READOBJECT_CAMERATEMPERATURE)", 0},
    {KThingsToObserve::kErrorWritePixels,
     "KThingsToObserve::WriteObject(Pixels): Error \n \t (KTHINGSTOOBSERVE_WRITEOBJECT_PIXELS)", 0},
    {KThingsToObserve::kErrorWriteCentroids,
     "KThingsToObserve::WriteObject(Centroids): Error \n \t (KTHINGSTOOBSERVE_WRITEOBJECT_CENTROIDS)", 0},
    {KThingsToObserve::kErrorWriteXYZ,
     "KThingsToObserve::WriteObject(XYZ): Error \n \t (KTHINGSTOOBSERVE_WRITEOBJECT_XYZ)", 0},
    {KThingsToObserve::kErrorWriteCameraTemperatures,
     "KThingsToObserve::WriteObject(CameraTemperatures): Error \n \t (KTHINGSTOOBSERVE_WRITEOBJECT_CAMERATEMPERATURES)",
     0},
};

}

int KThingsToObserve::ReadObject(KArchive* archive)
{
    // One variable serves all four keys, so each result is taken over before the next read. A
    // failure leaves the members of the earlier keys already changed.
    unsigned short value = 0;
    if (archive->ReadObject("Pixels", &value) != 0)
        return K_CASCADE_ERROR(kErrorReadPixels);
    // A 2 gives pixels_ 1 and pixelsMode2_ 1; a 5 gives 1 and 0.
    pixels_ = value > 0 ? 1 : 0;
    pixelsMode2_ = value == 2 ? 1 : 0;

    if (archive->ReadObject("Centroids", &value) != 0)
        return K_CASCADE_ERROR(kErrorReadCentroids);
    centroids_ = value > 0 ? 1 : 0;

    if (archive->ReadObject("XYZ", &value) != 0)
        return K_CASCADE_ERROR(kErrorReadXYZ);
    // Unlike pixels_, xyz_ itself keeps the 2, and sixD_ is set beside it; a 3 gives 1 and 0.
    xyz_ = value == 2 ? 2 : (value > 0 ? 1 : 0);
    sixD_ = value == 2 ? 1 : 0;

    if (archive->ReadObject("CameraTemperatures", &value) != 0)
        return K_CASCADE_ERROR(kErrorReadCameraTemperatures);
    cameraTemperatures_ = value > 0 ? 1 : 0;
    return 0;
}

int KThingsToObserve::WriteObject(KArchive* archive)
{
    // The second flag wins over the plain one: with pixelsMode2_ set, 2 is written even if pixels_
    // is 0.
    const unsigned short pixels = pixelsMode2_ != 0 ? 2 : pixels_;
    const unsigned short xyz = sixD_ != 0 ? 2 : xyz_;
    if (archive->WriteObject("Pixels", pixels) != 0)
        return K_CASCADE_ERROR(kErrorWritePixels);
    // Written as set, without normalising: a 7 given to the setter is stored as 7 and becomes 1
    // only when read back.
    if (archive->WriteObject("Centroids", static_cast<unsigned short>(centroids_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteCentroids);
    if (archive->WriteObject("XYZ", xyz) != 0)
        return K_CASCADE_ERROR(kErrorWriteXYZ);
    if (archive->WriteObject("CameraTemperatures", static_cast<unsigned short>(cameraTemperatures_)) != 0)
        return K_CASCADE_ERROR(kErrorWriteCameraTemperatures);
    return 0;
}
