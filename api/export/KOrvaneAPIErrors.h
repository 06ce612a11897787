#ifndef KORVANEAPIERRORS_H
#define KORVANEAPIERRORS_H

// The codes of the exported classes (class number 921): the facade's, and the invalid argument
// that the temperature view reports too. Not part of the installed interface.
const int kErrorOrvaneAPIInitialiseNoCameraSettings = 92100;
const int kErrorOrvaneAPIInitialiseNoCycleSettings = 92101;
const int kErrorOrvaneAPISaveSettingsNoSettings = 92102;
const int kErrorOrvaneAPIInvalidArgument = 92103;
const int kErrorOrvaneAPIDriverListNeedsUpdate = 92104;

#endif
