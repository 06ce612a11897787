#ifndef TEXT_ARCHIVE_H
#define TEXT_ARCHIVE_H

#include "framework/archive/error_codes.h"
#include "launcher/archive/KArchiveM.h"

#include <sstream>
#include <string>

// A text archive reading the given text, with an empty error tree.
class TextReader {
public:
    explicit TextReader(const std::string& text)
        : in_(text)
    {
        archive_.SelectInputStream(&in_);
        ClearErrors();
    }

    KArchiveM& Archive() { return archive_; }
    std::istringstream& Stream() { return in_; }

private:
    std::istringstream in_;
    KArchiveM archive_;
};

// A text archive writing into a string, with an empty error tree.
class TextWriter {
public:
    TextWriter()
    {
        archive_.SelectOutputStream(&out_);
        ClearErrors();
    }

    KArchiveM& Archive() { return archive_; }
    std::ostringstream& Stream() { return out_; }
    std::string Text() const { return out_.str(); }

private:
    std::ostringstream out_;
    KArchiveM archive_;
};

#endif
