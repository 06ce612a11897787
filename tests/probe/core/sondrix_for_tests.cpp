// Sondrix with short waits, whose steps fail on request, for tests across processes: a rebuild
// age of 4000 ms, and 300 ms for each probe answer (so that an unplugged probe is given up
// within seconds). "fail" on standard input makes the next probe-side step fail, "throw" makes
// it throw. Every graph it builds is announced with the line "graph built".

#include "probe/core/KSondrixObjectGraph.h"
#include "probe/core/KSondrixProcess.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"

#include <fcntl.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

const int kRebuildAgeMs = 4000;
const int kProbeAnswerMs = 300;

// The next request from standard input, read without waiting; empty when none has come.
std::string NextRequest()
{
    static std::string pending;
    pollfd entry {STDIN_FILENO, POLLIN, 0};
    if (poll(&entry, 1, 0) > 0) {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            pending.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t end = pending.find('\n');
    if (end == std::string::npos)
        return "";
    const std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    return line;
}

class FaultyGraph : public KSondrixGraph {
public:
    explicit FaultyGraph(std::unique_ptr<KSondrixGraph> real) : real_(std::move(real)) {}

    int GoProbeSide() override
    {
        const std::string request = NextRequest();
        if (request == "fail") {
            std::cout << "step failed" << std::endl;
            return 1;
        }
        if (request == "throw") {
            std::cout << "step threw" << std::endl;
            throw std::runtime_error("breakpoint triggered");
        }
        return real_->GoProbeSide();
    }
    int GoLink() override { return real_->GoLink(); }

private:
    std::unique_ptr<KSondrixGraph> real_;
};

}

int main(int argc, char** argv)
{
    KSondrixProcess::Options options;
    options.rebuildAgeMs = kRebuildAgeMs;
    options.build = [](const KSondrixProcess::Setup& setup) -> std::unique_ptr<KSondrixGraph> {
        auto real = std::make_unique<KSondrixObjectGraph>(setup.portCode, setup.settings, setup.diagnosticMode);
        real->GetMetaCommunicator()->SetProbeAnswerMilliseconds(kProbeAnswerMs);
        auto graph = std::make_unique<FaultyGraph>(std::move(real));
        std::cout << "graph built" << std::endl;
        return graph;
    };
    return KSondrixProcess::Main(argc, argv, options);
}
