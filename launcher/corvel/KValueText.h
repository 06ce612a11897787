#ifndef KVALUETEXT_H
#define KVALUETEXT_H

#include "launcher/archive/KArchiveM.h"

#include <initializer_list>
#include <sstream>
#include <string>

// A value's statements made readable by the text archive, which finds a statement only where
// its name begins a line: a line break goes before the first occurrence of each key, in the
// caller's text, and the archive reads the changed text.
class KValueText {
public:
    KValueText(std::string& text, std::initializer_list<const char*> keys);
    KValueText(const KValueText&) = delete;
    KValueText& operator=(const KValueText&) = delete;

    KArchiveM& Archive() { return archive_; }

private:
    std::istringstream input_;
    KArchiveM archive_;
};

#endif
