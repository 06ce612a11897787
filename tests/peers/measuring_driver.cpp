// The fake measuring driver as a program: its configuration service, command and data
// connections, printing one line per event it sees (peers/measuring_driver_peer.h).
//
//   measuring_driver [--answer ADDRESS[+MS]]... [--no-answer] [--stray KIND]... [--no-config]
//                    [--no-connections] [--listen ADDRESS] [--command-port N] [--data-port N]
//                    [--server-id N | --no-server-id]
//                    [--controller SERIAL,IP[,CAMERA_SERIAL,CAMERA_IP[,STATE/STATE]]]...
//                    [--report-controllers N] [--buffered-cycles N] [--invalid-cycle N]
//                    [--short-frame-cycle N] [--long-frame-cycle N[:TOTAL]] [--stream-burst N]
//                    [--stream-after-invalid]
//                    [--batch-fault foreign|index|oversize|size|lost|late:MS]
//                    [--cycle-markers N] [--zero-buffered-cycle N] [--first-cycle N]
//                    [--late-spell N:DURATION:LATE] [--cycle-fault N:foreign|unknown|cut|batch]
//                    [--on CLASS[#N]=STEPS]... [--count-across-connections] [--on-connect STEPS]
//                    [--run-for MS]
//
// It uses the system's group and ports (225.0.0.37:10000, 50010, 50011): run it in the test
// network (tests/netns/run-in-netns.sh) or on a machine of its own. It runs until it is
// stopped or the run time is over.

#include "peers/measuring_driver_peer.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    framepeer::DriverScript script;
    std::string error;
    if (!framepeer::ParseMeasuringDriverOptions(std::vector<std::string>(argv + 1, argv + argc), script, error)) {
        std::fprintf(stderr, "measuring_driver: %s\n", error.c_str());
        return 1;
    }
    return framepeer::RunMeasuringDriver(script, -1, [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
}
