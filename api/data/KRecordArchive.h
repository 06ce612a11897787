#ifndef KRECORDARCHIVE_H
#define KRECORDARCHIVE_H

#include <optional>
#include <string>

class KArchive;

// The tolerances a measurement record reads with its archive form: a setting that cannot be
// read is the default 0.1, which is no failure. They are only ever read, never written.
double KReadTolerance(KArchive* archive, const std::string& key);

// A record's tolerance: none until the record read its archive form.
using KTolerance = std::optional<double>;

#endif
