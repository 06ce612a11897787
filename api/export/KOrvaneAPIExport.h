#ifndef KORVANEAPIEXPORT_H
#define KORVANEAPIEXPORT_H

// Marks the classes the OrvaneAPI library exports; nothing else of the library is visible to
// the programs that load it. The library's own build defines K_ORVANEAPI_BUILD: Windows then
// exports the class from the DLL, and a program that includes the installed header imports it.
// Elsewhere a marked class has default visibility; the library's version script
// (api/OrvaneAPI.version, which names the same classes) keeps everything else local.
#if defined(_WIN32)
#if defined(K_ORVANEAPI_BUILD)
#define K_ORVANEAPI_EXPORT __declspec(dllexport)
#else
#define K_ORVANEAPI_EXPORT __declspec(dllimport)
#endif
#else
#define K_ORVANEAPI_EXPORT __attribute__((visibility("default")))
#endif

#endif
