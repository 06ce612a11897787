#include "launcher/app/KFernliftApp.h"

// Fernlift CONTROLLER|CAMERA
int main(int argc, char** argv)
{
    KFernliftApp app;
    return app.Run(argc, argv);
}
