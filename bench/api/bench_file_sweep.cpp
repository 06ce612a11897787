// What another user's names in /tmp cost a file's receipt into /tmp: KT850FTSocket::ReceiveFile
// of 100 bytes from a fake file-transfer server on loopback, without a runtime directory, so
// that the receipt works in a directory of its own below /tmp and sweeps /tmp twice (for the
// user's directories that killed transfers left, and for the new files they left beside the
// destination). One case per kind of plant, set up once before the receipts:
//   0  nothing;
//   1  1000 links to a chain of 40 links, each link's target a path of 800 steps, so that
//      following one costs milliseconds: 400 named as the user's directories of processes that
//      ended, 400 as new files left beside the destination, 200 otherwise;
//   2  200,000 files of no form of the user's, with 20 leftovers of the user's among them;
//   3  200,000 files named as the user's directories of processes that ended.
// Every receipt must succeed and leave the bytes sent at the destination; after the receipts
// every planted name must still be there, and in case 2 every leftover must have gone.
//
// It plants in /tmp itself and refuses a /tmp that is not empty at its start: run it as root
// with a /tmp of its own, a tmpfs
//     unshare --mount sh -c 'mount -t tmpfs tmpfs /tmp && build/release/bench/api/bench_file_sweep'
// or a directory of another file system bound there (mount --bind DIRECTORY /tmp).

#include "api/net/KT850FTSocket.h"
#include "framework/util/running_process.h"
#include "peers/file_transfer_peer.h"
#include "peers/frame_peer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kDestination[] = "/tmp/out.bin";
const std::string kPayload(100, 'r');

// Whether /tmp held nothing when the program began: only then does it plant there.
bool TmpOfItsOwn()
{
    static const bool empty = [] {
        std::error_code error;
        return std::filesystem::is_empty("/tmp", error) && !error;
    }();
    return empty;
}

void MakeFile(const std::string& path)
{
    std::ofstream(path, std::ios::binary) << "planted";
}

// Plants the case's names; the paths of those that must stay, and of the leftovers that must go.
void Plant(int planted, std::vector<std::string>& kept, std::vector<std::string>& leftovers)
{
    const std::string ended = std::to_string(EndedProcess());
    char name[96];
    if (planted == 1) {
        std::filesystem::create_directories("/tmp/chain/d");
        MakeFile("/tmp/chain/end");
        std::string detour;
        for (int step = 0; step < 800; ++step)
            detour += "d/../";
        for (int link = 0; link < 40; ++link) {
            const std::string next = link == 39 ? "end" : "l" + std::to_string(link + 1);
            symlink((detour + next).c_str(), ("/tmp/chain/l" + std::to_string(link)).c_str());
        }
        for (int i = 0; i < 1000; ++i) {
            if (i < 400)
                std::snprintf(name, sizeof name, "/tmp/orvane-ft-0.%s.l%05d", ended.c_str(), i);
            else if (i < 800)
                std::snprintf(name, sizeof name, "/tmp/out.bin.tmp.%s.%d", ended.c_str(), i);
            else
                std::snprintf(name, sizeof name, "/tmp/link%04d", i);
            symlink("/tmp/chain/l0", name);
            kept.push_back(name);
        }
    } else if (planted == 2 || planted == 3) {
        for (int i = 0; i < 200000; ++i) {
            if (planted == 2)
                std::snprintf(name, sizeof name, "/tmp/theirs.%06d", i);
            else
                std::snprintf(name, sizeof name, "/tmp/orvane-ft-0.%d.p%05d", 5000000 + i, i % 100000);
            MakeFile(name);
            if (i % 1000 == 0)
                kept.push_back(name);
            if (planted == 2 && i % 10000 == 5000) {
                // A leftover of the user's among them: a killed transfer's directory, ten minutes old.
                const std::string directory = "/tmp/orvane-ft-0." + ended + ".left" + std::to_string(10 + i / 10000);
                mkdir(directory.c_str(), 0700);
                const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
                utimensat(AT_FDCWD, directory.c_str(), old, AT_SYMLINK_NOFOLLOW);
                leftovers.push_back(directory);
            }
        }
    }
}

void ClearTmp()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error))
        std::filesystem::remove_all(entry.path(), error);
}

// One receipt of the payload from a server of its own on the listener: 0, or the receipt's code.
int Receipt(int listener, uint16_t port)
{
    framepeer::FileTransferScript script;
    script.listing = kPayload;
    std::thread server([&] {
        framepeer::FileTransferOutcome outcome;
        framepeer::ServeFileTransfer(listener, script, outcome);
    });
    KT850FTSocket socket;
    int result = socket.OpenClient("127.0.0.1", port);
    if (result == 0)
        result = socket.ReceiveFile(kDestination, static_cast<uint32_t>(kPayload.size()));
    socket.Close();
    server.join();
    return result;
}

bool Exists(const std::string& path)
{
    struct stat entry {};
    return lstat(path.c_str(), &entry) == 0;
}

void BM_ReceiptIntoTmp(benchmark::State& state)
{
    if (!TmpOfItsOwn()) {
        state.SkipWithError("/tmp is not empty: run it with a /tmp of its own (see the head of the source)");
        return;
    }
    unsetenv("XDG_RUNTIME_DIR");
    ClearTmp();
    std::vector<std::string> kept;
    std::vector<std::string> leftovers;
    Plant(static_cast<int>(state.range(0)), kept, leftovers);
    const int listener = framepeer::ListenAt("127.0.0.1", 0);
    const uint16_t port = framepeer::LocalPort(listener);
    for (auto _ : state) {
        if (Receipt(listener, port) != 0) {
            state.SkipWithError("a receipt failed");
            break;
        }
        std::ifstream in(kDestination, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) != kPayload) {
            state.SkipWithError("the destination does not hold the bytes sent");
            break;
        }
    }
    close(listener);
    for (const std::string& path : kept) {
        if (!Exists(path)) {
            state.SkipWithError(("a planted name went: " + path).c_str());
            break;
        }
    }
    for (const std::string& path : leftovers) {
        if (Exists(path)) {
            state.SkipWithError(("a leftover stayed: " + path).c_str());
            break;
        }
    }
    ClearTmp();
}
BENCHMARK(BM_ReceiptIntoTmp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}
