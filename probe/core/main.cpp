// Sondrix, the probe process: Sondrix 0|1|2 (the probe port) or Sondrix -d.

#include "probe/core/KSondrixProcess.h"

int main(int argc, char** argv)
{
    return KSondrixProcess::Main(argc, argv);
}
