#ifndef KBUILDVARIANT_H
#define KBUILDVARIANT_H

// The framework is compiled into three deliverables. The few places where they behave
// differently include a per-subsystem variant header, which includes this one. Sources that
// include it are compiled once per deliverable; all other sources are shared, and compiling a
// shared source that reaches this header fails here.

#if (defined(KBUILD_PROBE) + defined(KBUILD_API) + defined(KBUILD_LAUNCHER)) != 1
#error "variant sources need exactly one of KBUILD_PROBE, KBUILD_API, KBUILD_LAUNCHER"
#endif

enum class KBuild { Probe, Api, Launcher };

#if defined(KBUILD_PROBE)
constexpr KBuild kBuild = KBuild::Probe;
#elif defined(KBUILD_API)
constexpr KBuild kBuild = KBuild::Api;
#else
constexpr KBuild kBuild = KBuild::Launcher;
#endif

#endif
