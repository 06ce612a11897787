// Sondrix with short waits, whose steps fail on request, for tests across processes: 300 ms
// for each probe answer (so that an unplugged probe is given up within seconds), and a main
// loop whose clock a test moves on. Requests on standard input, each taken at the start of the
// next probe-side step: "fail" makes that step fail, "throw" makes it throw, "age MS" moves the
// main loop's clock MS milliseconds on (the last build is that much older: "age 600001" lets
// the next failure rebuild the graph at once) and answers "aged MS", "retry MS" makes the link
// search for the PC again MS milliseconds after its last attempt (instead of 2000) and answers
// "retry MS", "report-age MS" moves the clock of the bounds on the lines of persisting failures
// MS milliseconds on ("report-age 60000": the next such line is due) and answers "report-aged
// MS". Every graph it builds is announced with the line "graph built".

#include "movable_system_clock.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSondrixObjectGraph.h"
#include "probe/core/KSondrixProcess.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "util/KClock.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

const int kProbeAnswerMs = 300;

// The steady clock, moved on by the milliseconds the requests ask for: the main loop's, and the
// one of the bounds on what the objects write while a failure persists.
MovableSystemClock loopClock;
MovableSystemClock reportClock;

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

[[noreturn]] void Throw(const char* what)
{
    throw std::runtime_error(what);
}

// An exception may not leave it: one that does reaches std::terminate, however it is caught
// further out.
void Escape() noexcept
{
    Throw("nobody catches this");
}

class FaultyGraph : public KSondrixGraph {
public:
    explicit FaultyGraph(std::unique_ptr<KSondrixObjectGraph> real) : link_(real->GetLink()), real_(std::move(real)) {}

    int GoProbeSide() override
    {
        const std::string request = NextRequest();
        if (request.compare(0, 4, "age ") == 0) {
            const long long milliseconds = std::atoll(request.c_str() + 4);
            loopClock.Advance(milliseconds);
            std::cout << "aged " << milliseconds << std::endl;
        }
        if (request.compare(0, 11, "report-age ") == 0) {
            const long long milliseconds = std::atoll(request.c_str() + 11);
            reportClock.Advance(milliseconds);
            std::cout << "report-aged " << milliseconds << std::endl;
        }
        if (request.compare(0, 6, "retry ") == 0) {
            const int milliseconds = std::atoi(request.c_str() + 6);
            link_->SetConnectRetryInterval(milliseconds);
            std::cout << "retry " << milliseconds << std::endl;
        }
        if (request == "fail") {
            std::cout << "step failed" << std::endl;
            return 1;
        }
        if (request == "escape") {
            std::cout << "escaping" << std::endl;
            Escape();
        }
        if (request == "throw") {
            std::cout << "step threw" << std::endl;
            throw std::runtime_error("breakpoint triggered");
        }
        return real_->GoProbeSide();
    }
    int GoLink() override { return real_->GoLink(); }

private:
    KSondrixConnectionToCorvel* link_;
    std::unique_ptr<KSondrixGraph> real_;
};

}

int main(int argc, char** argv)
{
    KSondrixProcess::Options options;
    options.clock = &loopClock;
    options.build = [](const KSondrixProcess::Setup& setup) -> std::unique_ptr<KSondrixGraph> {
        auto real = std::make_unique<KSondrixObjectGraph>(setup.portCode, setup.settings, setup.diagnosticMode);
        real->GetMetaCommunicator()->SetProbeAnswerMilliseconds(kProbeAnswerMs);
        real->GetMetaCommunicator()->SetReportClock(reportClock);
        real->GetLink()->SetReportClock(reportClock);
        auto graph = std::make_unique<FaultyGraph>(std::move(real));
        std::cout << "graph built" << std::endl;
        return graph;
    };
    return KSondrixProcess::Main(argc, argv, options);
}
