// The description document as the launcher reads it: the devices it counts, the identities it
// takes, and the documents it cannot read.

#include "launcher/app/KFernliftDescription.h"
#include "launcher/app/description_documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fernlifttest;

namespace {

// Rows are filled by position, so the field order here must match the table in
// CountsAndIdentities. The result is what Read returns; the fields after it are what the getters
// give afterwards.
struct Case {
    const char* name;
    std::string document;
    // Chooses whose identity and address are reported: the camera's when true, the controller's
    // when false.
    bool cameraMode;
    KFernliftDescription::Result result;
    int controllers;
    // Expected to stay 0 outside camera mode even when the document holds a camera: the first two
    // rows read the same document and expect 0, then 1.
    int cameras;
    // From the last controller or camera counted, and empty when there was none: two controllers
    // in camera mode give K2002, not K2001.
    std::string serial;
    std::string ipAddress;
};

// Differs from the default Controller in all four texts, so a row with both shows which one the
// getters kept.
Controller Second()
{
    Controller controller;
    controller.serial = "C1002";
    controller.ipAddress = "192.0.2.12";
    controller.camera = {"K2002", "192.0.2.22"};
    return controller;
}

Controller WithoutCamera()
{
    Controller controller;
    controller.hasCamera = false;
    return controller;
}

}

// The documents here are all readable, so each row expects kRead even where nothing is counted.
// The identity must equal "Dravnet driver" exactly, in case and blanks, and a device that does not
// match is passed over with its controllers rather than failing the read.
TEST(FernliftDescription, CountsAndIdentities)
{
    // In camera mode a controller lacking its own address still counts, as only the camera's is
    // needed, and one lacking a camera counts with empty texts. Order matters: a camera placed
    // before its controller's identity is not found. A character reference for the blank is
    // decoded before the comparison and so matches, while the entity declared in the DTD stays
    // unexpanded, matches nothing and leaves both counts 0.
    const std::vector<Case> cases = {
        {"controller", OneController(), false, KFernliftDescription::kRead, 1, 0, "C1001", "192.0.2.11"},
        {"camera", OneController(), true, KFernliftDescription::kRead, 1, 1, "K2001", "192.0.2.21"},
        {"any root name", "<x><Input>" + InputDevice("Dravnet driver", {Controller()}) + "</Input></x>", false,
         KFernliftDescription::kRead, 1, 0, "C1001", "192.0.2.11"},
        {"two in one device, the last one's identity", Description(InputDevice("Dravnet driver", {Controller(), Second()})),
         true, KFernliftDescription::kRead, 2, 2, "K2002", "192.0.2.22"},
        {"one in each of two devices", Description(InputDevice("Dravnet driver", {Controller()}) +
                                                   InputDevice("Dravnet driver", {Second()})),
         false, KFernliftDescription::kRead, 2, 0, "C1002", "192.0.2.12"},
        {"near-miss identities are skipped",
         Description(InputDevice("Dravnet Driver", {Controller()}) + InputDevice("Dravnet driver ", {Second()}) +
                     InputDevice(" Dravnet driver", {Controller()}) + InputDevice("Dravnet", {Controller()})),
         false, KFernliftDescription::kRead, 0, 0, "", ""},
        {"skipped device, then the right one",
         Description(InputDevice("dravnet driver", {Second()}) + InputDevice("Dravnet driver", {Controller()})), false,
         KFernliftDescription::kRead, 1, 0, "C1001", "192.0.2.11"},
        {"no input device", Description(""), false, KFernliftDescription::kRead, 0, 0, "", ""},
        {"a controller without a camera", Description(InputDevice("Dravnet driver", {WithoutCamera()})), true,
         KFernliftDescription::kRead, 1, 0, "", ""},
        {"a controller without an address is read for its camera",
         Description("<InputDevice><Identity>Dravnet driver</Identity><Configuration><Controller><Identity>C1</Identity>"
                     "<Camera><Identity>K1</Identity><IpAddress>10.0.0.2</IpAddress></Camera></Controller>"
                     "</Configuration></InputDevice>"),
         true, KFernliftDescription::kRead, 1, 1, "K1", "10.0.0.2"},
        {"only the first camera of a controller",
         Description("<InputDevice><Identity>Dravnet driver</Identity><Configuration><Controller><Identity>C1</Identity>"
                     "<Camera><Identity>K1</Identity><IpAddress>10.0.0.2</IpAddress></Camera>"
                     "<Camera><Identity>K2</Identity><IpAddress>10.0.0.3</IpAddress></Camera></Controller>"
                     "</Configuration></InputDevice>"),
         true, KFernliftDescription::kRead, 1, 1, "K1", "10.0.0.2"},
        {"entities of XML decoded",
         Description("<InputDevice><Identity>Dravnet&#32;driver</Identity><Configuration><Controller>"
                     "<Identity>C&amp;1</Identity><IpAddress>10.0.0.1</IpAddress></Controller>"
                     "</Configuration></InputDevice>"),
         false, KFernliftDescription::kRead, 1, 0, "C&1", "10.0.0.1"},
        {"a camera before its controller's identity is not found",
         Description("<InputDevice><Identity>Dravnet driver</Identity><Configuration><Controller><Camera><Identity>K1"
                     "</Identity><IpAddress>10.0.0.2</IpAddress></Camera><Identity>C1</Identity></Controller>"
                     "</Configuration></InputDevice>"),
         true, KFernliftDescription::kRead, 1, 0, "", ""},
        // An entity the document declares is not expanded: the identity stays another text.
        {"no entity of a DTD",
         "<!DOCTYPE d [<!ENTITY dravnet \"Dravnet driver\">]><d><Input><InputDevice><Identity>&dravnet;</Identity>"
         "<Configuration><Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress></Controller>"
         "</Configuration></InputDevice></Input></d>",
         false, KFernliftDescription::kRead, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so counts and texts of one document cannot carry into the
        // next.
        KFernliftDescription description;
        // Fatal, unlike the checks below: after a wrong result the getters have nothing useful to
        // compare, so the test stops and later rows do not run.
        ASSERT_EQ(description.Read(c.document, c.cameraMode), c.result);
        EXPECT_EQ(description.GetNumberOfControllers(), c.controllers);
        EXPECT_EQ(description.GetNumberOfCameras(), c.cameras);
        EXPECT_EQ(description.GetSerialNumber(), c.serial);
        EXPECT_EQ(description.GetIpAddress(), c.ipAddress);
    }
}

// Separates three failures. Text that is not one complete XML element tree gives kNotWellFormed;
// no Input directly under the root, spelt in that case, gives kInputMissing; a needed element
// absent or out of order within a device gives kElementMissing.
TEST(FernliftDescription, DocumentsItCannotRead)
{
    // Left open: each row that uses it adds the rest and the closing tag. Without that the
    // document would be kNotWellFormed and never reach the check the row is about.
    const std::string device = "<InputDevice><Identity>Dravnet driver</Identity>";
    const std::string controller = "<Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress></Controller>";
    const struct {
        const char* name;
        std::string document;
        // Decides what is needed: a controller without an address fails here with false, but the
        // table above reads one with true. An absent camera is no failure, while a camera without
        // its address is.
        bool cameraMode;
        KFernliftDescription::Result result;
    } cases[] = {
        {"empty", "", false, KFernliftDescription::kNotWellFormed},
        {"not closed", "<Description><Input>", false, KFernliftDescription::kNotWellFormed},
        {"two roots", "<a/><b/>", false, KFernliftDescription::kNotWellFormed},
        {"not XML", "Dravnet driver", true, KFernliftDescription::kNotWellFormed},
        {"no Input", "<Description><Output/></Description>", false, KFernliftDescription::kInputMissing},
        {"Input deeper down", "<Description><Server><Input/></Server></Description>", false,
         KFernliftDescription::kInputMissing},
        {"Input in another case", "<Description><input/></Description>", false, KFernliftDescription::kInputMissing},
        {"a device without an identity", Description("<InputDevice><Configuration/></InputDevice>"), false,
         KFernliftDescription::kElementMissing},
        {"Configuration before Identity",
         Description("<InputDevice><Configuration>" + controller + "</Configuration><Identity>Dravnet driver</Identity>"
                     "</InputDevice>"),
         false, KFernliftDescription::kElementMissing},
        {"no Configuration", Description(device + "</InputDevice>"), false, KFernliftDescription::kElementMissing},
        {"a controller without an identity",
         Description(device + "<Configuration><Controller><IpAddress>10.0.0.1</IpAddress></Controller>"
                              "</Configuration></InputDevice>"),
         true, KFernliftDescription::kElementMissing},
        {"IpAddress before Identity",
         Description(device + "<Configuration><Controller><IpAddress>10.0.0.1</IpAddress><Identity>C1</Identity>"
                              "</Controller></Configuration></InputDevice>"),
         false, KFernliftDescription::kElementMissing},
        {"a controller without an address",
         Description(device + "<Configuration><Controller><Identity>C1</Identity></Controller></Configuration>"
                              "</InputDevice>"),
         false, KFernliftDescription::kElementMissing},
        {"a camera without an address",
         Description(device + "<Configuration><Controller><Identity>C1</Identity><Camera><Identity>K1</Identity>"
                              "</Camera></Controller></Configuration></InputDevice>"),
         true, KFernliftDescription::kElementMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KFernliftDescription description;
        // Only the result is compared; what the getters give after a failed read is not pinned
        // down here. A mismatch lets the remaining rows run.
        EXPECT_EQ(description.Read(c.document, c.cameraMode), c.result);
    }
}
