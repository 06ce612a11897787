#ifndef KSONDRIXBUILD_H
#define KSONDRIXBUILD_H

// The probe process's name and build, as its event-log dumps name them.
class KSondrixBuild {
public:
    static constexpr const char* kApplicationName = "Sondrix";

    // The build's date and time, as "Oct 22 2008 11:53:22".
    static const char* Text();
};

#endif
