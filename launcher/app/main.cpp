/*
 * Installs the signal handlers before the application object is made and run.
 */
#include "launcher/app/KFernliftApp.h"
#include "launcher/app/KFernliftSignals.h"

// Fernlift CONTROLLER|CAMERA
int main(int argc, char** argv)
{
    KFernliftSignals::Install();
    KFernliftApp app;
    return app.Run(argc, argv);
}
