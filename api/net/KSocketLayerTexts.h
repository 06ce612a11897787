#ifndef KSOCKETLAYERTEXTS_H
#define KSOCKETLAYERTEXTS_H

#include <string>

// The text of a Windows socket error number, the number written into it; an unknown number
// gives "Windows socket error \n \t Unknown error in TCP communication".
std::string KSocketLayerErrorText(int number);

#endif
