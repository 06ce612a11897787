/*
 * Walks the installation's XML once, front to back, with the document's own cursor: FindChildElem
 * moves to the next child with a tag, IntoElem and OutOfElem change the level. Each search runs on
 * the level where the cursor stands, so Read leaves every element it entered before it looks for
 * the next one beside it. A missing element ends the walk through Missing, and what was gathered
 * up to there stays in the members until the next Read clears them.
 */
#include "launcher/app/KFernliftDescription.h"

#include "archive/KXmlDocument.h"

namespace {

const char* const kDeviceIdentity = "Dravnet driver";

// The text of the next child with the tag, which becomes the current child.
bool ChildText(KXmlDocument& document, const char* tag, std::string& text)
{
    // On a failed search the text keeps what it held before.
    if (!document.FindChildElem(tag))
        return false;
    text = document.GetChildData();
    return true;
}

}

KFernliftDescription::Result KFernliftDescription::Missing(const char* element)
{
    missing_ = element;
    return kElementMissing;
}

KFernliftDescription::Result KFernliftDescription::Read(const std::string& text, bool cameraMode)
{
    controllers_ = 0;
    cameras_ = 0;
    serialNumber_.clear();
    ipAddress_.clear();
    missing_.clear();

    KXmlDocument document;
    if (!document.SetDoc(text))
        return kNotWellFormed;
    // The first search makes the root element current, whatever its name.
    if (!document.FindChildElem("Input"))
        return kInputMissing;
    document.IntoElem();

    while (document.FindChildElem("InputDevice")) {
        document.IntoElem();
        std::string identity;
        if (!ChildText(document, "Identity", identity))
            return Missing("the Identity of an InputDevice");
        // A device with another identity needs no Configuration; it is left again and adds nothing
        // to the counts.
        if (identity == kDeviceIdentity) {
            if (!document.FindChildElem("Configuration"))
                return Missing("the Configuration after the Identity of a \"Dravnet driver\" InputDevice");
            document.IntoElem();
            while (document.FindChildElem("Controller")) {
                ++controllers_;
                document.IntoElem();
                std::string controllerSerial;
                if (!ChildText(document, "Identity", controllerSerial))
                    return Missing("the Identity of a Controller");
                // In camera mode a controller without a Camera is no error: it is counted and
                // passed over. With no Camera at all the result is kRead, zero cameras and an
                // empty serial number.
                if (!cameraMode) {
                    serialNumber_ = controllerSerial;
                    if (!ChildText(document, "IpAddress", ipAddress_))
                        return Missing("the IpAddress after the Identity of a Controller");
                } else if (document.FindChildElem("Camera")) {
                    ++cameras_;
                    document.IntoElem();
                    if (!ChildText(document, "Identity", serialNumber_))
                        return Missing("the Identity of a Camera");
                    if (!ChildText(document, "IpAddress", ipAddress_))
                        return Missing("the IpAddress after the Identity of a Camera");
                    document.OutOfElem();
                }
                document.OutOfElem();
            }
            document.OutOfElem();
        }
        document.OutOfElem();
    }
    return kRead;
}
