#ifndef ARCHIVE_FIXTURE_H
#define ARCHIVE_FIXTURE_H

#include "archive/KArchiveXML.h"
#include "error_codes.h"

#include <gtest/gtest.h>

#include <string>

// The client API's new documents carry a second root attribute.
#if defined(KBUILD_API)
const std::string kArchiveRoot = "<KArchiveXML version=\"2.0\" Language=\"english\">\r\n";
#else
const std::string kArchiveRoot = "<KArchiveXML version=\"2.0\">\r\n";
#endif

// A document text holding the given children of the root.
inline std::string Document(const std::string& children)
{
    return kArchiveRoot + children + "</KArchiveXML>\r\n";
}

// A writable in-memory archive with an empty document, and an empty error tree.
class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(archive.SetContents("", false), 0);
        ClearErrors();
    }

    // The document of the given children, read-only.
    void Load(const std::string& children)
    {
        ASSERT_EQ(archive.SetContents(Document(children), true), 0);
        ClearErrors();
    }

    KArchiveXML archive{"", 0, false, ""};
};

#endif
