#ifndef KARCHIVEVARIANT_H
#define KARCHIVEVARIANT_H

#include "util/KBuildVariant.h"

// Every way in which the deliverables' settings archives differ. All three read and write
// the same files: the differences are in how tolerant a reader is and in a few texts.

// Integer texts beyond the signed 32-bit range: the probe process limits them to the range;
// the client API and the launcher take them modulo 2^32 (3000000000 read as INT gives
// -1294967296 there, 2147483647 in the probe process).
constexpr bool kArchiveIntegersWrap = kBuild != KBuild::Probe;

// Only the probe process reads the floating-point texts inf, infinity, nan and 0x... hex.
constexpr bool kArchiveReadsSpecialFloats = kBuild == KBuild::Probe;

// Digits a written exponent has at least: the probe process writes 1e+15, the others
// 1e+015. Every build reads both.
constexpr int kArchiveExponentDigits = kBuild == KBuild::Probe ? 2 : 3;

// The client API's bool rule: a text of at most one character leaves the variable as it is;
// a longer one is true when it starts with t, T or 1. Elsewhere: t or T first, or an integer
// text of exactly 1.
constexpr bool kArchiveBoolByFirstCharacter = kBuild == KBuild::Api;

// Only the probe process lets the int and text readers continue after the current child
// when sequential reading is switched on.
constexpr bool kArchiveSequentialRead = kBuild == KBuild::Probe;

// The client API's new documents carry Language="english" on the root element.
constexpr bool kArchiveLanguageAttribute = kBuild == KBuild::Api;

// The client API replaces the document through the text-only SetContents (which does nothing
// elsewhere), and it does not check write permission when it opens a file for writing.
constexpr bool kArchiveTextOnlySetContents = kBuild == KBuild::Api;
constexpr bool kArchiveChecksWritePermission = kBuild != KBuild::Api;

// The client API cannot store or restore a FltMatrix: both operations answer with code 1 and
// touch neither the document nor the matrix.
constexpr bool kArchiveStoresFltMatrix = kBuild != KBuild::Api;

// The client API registers 1100 to 1145 only, and its three open-failure texts name no file.
constexpr int kArchiveLastRegisteredCode = kBuild == KBuild::Api ? 1145 : 1149;
constexpr bool kArchiveOpenTextsNameFile = kBuild != KBuild::Api;

#endif
