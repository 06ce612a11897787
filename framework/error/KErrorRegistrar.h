#ifndef KERRORREGISTRAR_H
#define KERRORREGISTRAR_H

#include <string>

// A static object per error code; its construction registers the code in KErrorMap.
// A unit lists its codes as an array:
//   static const KErrorRegistrar kErrors[] = { {1000, "...", 1}, {1001, "...", 0} };
class KErrorRegistrar {
public:
    KErrorRegistrar(int code, const std::string& text, int rootFlag);
};

#endif
