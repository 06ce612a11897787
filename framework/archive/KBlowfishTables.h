#ifndef KBLOWFISHTABLES_H
#define KBLOWFISHTABLES_H

#include <cstdint>

// Shared read-only start values; every cipher object copies them before mixing in its key.
extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

#endif
