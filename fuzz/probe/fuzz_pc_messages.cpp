// The bodies of the messages between the application PC and the probe process: the PC's
// commands and answers, which the probe process receives, and the probe process's reports and
// requests, which the PC decodes by the same layout. Each body decoded is checked by the
// family's rules (fuzz_body.h), and the message then reacts on a stand-in link, which checks
// that no command it cannot carry out reaches it.
//
// Input: a byte choosing the class, then bodies (a 16-bit length and the bytes each).

#include "fuzz_body.h"
#include "standin_link.h"

#include <cstdint>
#include <vector>

namespace {

// Texts and bodies without fields keep what they hold when a body is refused; so does the
// beep sequence, whose count is checked before anything changes.
const std::vector<fuzz::BodyKind>& Kinds()
{
    static const std::vector<fuzz::BodyKind> kinds = [] {
        const auto react = [](KMessage& message) {
            fuzz::StandInLink link;
            link.ReactToEvent(&message);
        };
        struct Class {
            int number;
            bool keepsOnFailure;
        };
        // From the PC: activate and colour the three-coloured LED, feedback LED, beeper,
        // settings, dump log, lifetick request, lifetick, reply to the connection request.
        // To the PC: error, probe alarm, temperature, button, tip number, probe disconnected,
        // probe connected, lifetick, lifetick request, connection request.
        const Class classes[] = {{436, false}, {437, false}, {438, false}, {439, true},  {440, false},
                                 {442, true},  {447, true},  {450, true},  {454, true},  {429, true},
                                 {430, true},  {431, false}, {432, false}, {433, false}, {434, true},
                                 {435, true},  {448, true},  {449, true},  {455, true}};
        std::vector<fuzz::BodyKind> made;
        for (const Class& c : classes)
            made.push_back(fuzz::Kind(fuzz::MakeByClass(c.number), c.keepsOnFailure, react));
        return made;
    }();
    return kinds;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::DecodeSelected(Kinds(), data, size);
    return 0;
}
