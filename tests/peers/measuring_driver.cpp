// The fake measuring driver as a program: its configuration service, command and data
// connections, printing one line per event it sees (peers/measuring_driver_peer.h). Its options
// are those of kUsage (--help prints them).
//
// It uses the system's group and ports (225.0.0.37:10000, 50010, 50011): run it in the test
// network (tests/netns/run-in-netns.sh) or on a machine of its own. It runs until it is
// stopped or the run time is over.

#include "peers/measuring_driver_peer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: measuring_driver [--answer ADDRESS[+MS]]... [--no-answer] [--stray KIND]... [--no-config]\n"
    "                        [--no-connections] [--listen ADDRESS] [--command-port N] [--data-port N]\n"
    "                        [--server-id N | --no-server-id]\n"
    "                        [--controller SERIAL,IP[,CAMERA_SERIAL,CAMERA_IP[,STATE/STATE]]]...\n"
    "                        [--report-controllers N] [--buffered-cycles N] [--invalid-cycle N]\n"
    "                        [--short-frame-cycle N] [--long-frame-cycle N[:TOTAL]] [--stream-burst N]\n"
    "                        [--stream-after-invalid]\n"
    "                        [--batch-fault foreign|index|oversize|size|lost|late:MS]\n"
    "                        [--cycle-markers N] [--zero-buffered-cycle N] [--first-cycle N]\n"
    "                        [--late-spell N:DURATION:LATE] [--cycle-fault N:foreign|unknown|cut|batch]\n"
    "                        [--on CLASS[#N]=STEPS]... [--count-across-connections] [--on-connect STEPS]\n"
    "                        [--run-for MS]\n"
    "What each option does, and the steps of --on: tests/peers/measuring_driver_peer.h and\n"
    "docs/developing.md (the fake peers); what the cycles hold: docs/api.md (a first program).\n";

}

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    framepeer::DriverScript script;
    std::string error;
    if (!framepeer::ParseMeasuringDriverOptions(arguments, script, error)) {
        std::fprintf(stderr, "measuring_driver: %s\n%s", error.c_str(), kUsage);
        return 1;
    }
    return framepeer::RunMeasuringDriver(script, -1, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
}
