// The client API's library bound at run time: taken by its full path from the directory given,
// never from the working directory or a search path; a missing or foreign library gives no
// client.

#include "api/export/KOrvaneAPILaunchClient.h"
#include "launcher/app/KOrvaneAPILibrary.h"

#include "util/KFileHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        static int made = 0;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const fs::path path =
            fs::temp_directory_path() / ("fernlift-library-" + std::to_string(now) + "-" + std::to_string(++made));
        path_ = fs::create_directory(path) ? path.string() : std::string();
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string Library() const { return (fs::path(path_) / KOrvaneAPILibrary::kFileName).string(); }

private:
    std::string path_;
};

// Clients are never deleted: kept reachable here until the test program ends, as the launcher
// keeps its own, through a list that no static destructor frees before the leak check.
KOrvaneAPILaunchClient* Keep(KOrvaneAPILaunchClient* client)
{
    static std::vector<KOrvaneAPILaunchClient*>* const clients = new std::vector<KOrvaneAPILaunchClient*>;
    if (client != nullptr)
        clients->push_back(client);
    return client;
}

// Restores the working directory at the end of the test.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path) : previous_(fs::current_path()) { fs::current_path(path); }
    ~WorkingDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

}

TEST(OrvaneAPILibrary, TakesTheLibraryOfTheDirectoryByItsFullPath)
{
    EXPECT_EQ(KOrvaneAPILibrary::PathIn(""), "");
    EXPECT_EQ(KOrvaneAPILibrary::PathIn("relative/dir"), "");

    ScratchDirectory beside;
    ASSERT_FALSE(beside.Path().empty());
    fs::copy_file(K_ORVANEAPI_LIBRARY, beside.Library());
    EXPECT_TRUE(fs::equivalent(KOrvaneAPILibrary::PathIn(beside.Path()), beside.Library()));
    KOrvaneAPILaunchClient* const client = Keep(KOrvaneAPILibrary::CreateClient(beside.Path()));
    ASSERT_NE(client, nullptr);
    // A facade that has not registered: no controllers, and a user message for its error tree.
    EXPECT_EQ(client->GetNumberOfControllers(), 0);
    EXPECT_EQ(client->GetConnectedCameras(0), 0);
    std::vector<char> buffer(512, 'x');
    int size = static_cast<int>(buffer.size());
    EXPECT_TRUE(client->GetLastErrorString(buffer.data(), size));
    EXPECT_LT(std::string(buffer.data()).size(), buffer.size());
    EXPECT_EQ(client->LaunchFtTool("C1001"), 1) << "no device has the serial number";
    EXPECT_EQ(client->LaunchFtToolOfController(0), 1) << "no driver to ask";
    EXPECT_EQ(client->LaunchFtToolOfCamera(0, 0), 1) << "no driver to ask";

#if defined(_WIN32)
    // A launcher started from a share, or through the prefix that hands a path to the system as
    // it is, takes the library of its own folder there, never one of a folder "\fileserver\..."
    // or "\?\C:\..." below the current drive's root, where anybody could have put one.
    EXPECT_EQ(KOrvaneAPILibrary::PathIn("\\\\fileserver\\share\\tools"), "\\\\fileserver\\share\\tools\\OrvaneAPI.dll");
    const std::string prefixed = "\\\\?\\" + fs::path(beside.Path()).make_preferred().string();
    EXPECT_EQ(KOrvaneAPILibrary::PathIn(prefixed), prefixed + "\\OrvaneAPI.dll");
    EXPECT_NE(Keep(KOrvaneAPILibrary::CreateClient(prefixed)), nullptr);
#endif
}

// Each way of getting no client says why, naming the library it looked for.
TEST(OrvaneAPILibrary, NoClientWithoutTheLibraryBesideIt)
{
    ScratchDirectory empty;
    ScratchDirectory working;
    fs::copy_file(K_ORVANEAPI_LIBRARY, working.Library());
    std::string why;
    {
        // A copy in the working directory only is not taken, by a relative directory or by the
        // program's own directory: that directory alone decides (the Windows build keeps its
        // programs and libraries in one folder, this build its tests apart from the library).
        WorkingDirectory in(working.Path());
        EXPECT_EQ(Keep(KOrvaneAPILibrary::CreateClient(empty.Path(), &why)), nullptr);
        EXPECT_EQ(why.rfind(KOrvaneAPILibrary::PathIn(empty.Path()) + " cannot be loaded: ", 0), 0u) << why;
        EXPECT_GT(why.size(), KOrvaneAPILibrary::PathIn(empty.Path()).size() + 20) << "no reason: " << why;
        EXPECT_EQ(Keep(KOrvaneAPILibrary::CreateClient(".", &why)), nullptr);
        EXPECT_EQ(why.rfind("the program's own directory is not known", 0), 0u) << why;
        const fs::path own = fs::path(KFileHandler().GetExecutableDirectory()) / KOrvaneAPILibrary::kFileName;
        EXPECT_EQ(Keep(KOrvaneAPILibrary::GetClient()) != nullptr, fs::exists(own)) << own;
    }

    ScratchDirectory broken;
    std::ofstream(broken.Library()) << "not a library";
    EXPECT_EQ(Keep(KOrvaneAPILibrary::CreateClient(broken.Path(), &why)), nullptr);
    EXPECT_EQ(why.rfind(KOrvaneAPILibrary::PathIn(broken.Path()) + " cannot be loaded: ", 0), 0u) << why;

    // A shared library without the creation function.
    ScratchDirectory foreign;
    fs::copy_file(K_FOREIGN_LIBRARY, foreign.Library());
    EXPECT_EQ(Keep(KOrvaneAPILibrary::CreateClient(foreign.Path(), &why)), nullptr);
    EXPECT_EQ(why, KOrvaneAPILibrary::PathIn(foreign.Path())
                       + " is not the client API's library: it has no KOrvaneAPICreateLaunchClient");
}
