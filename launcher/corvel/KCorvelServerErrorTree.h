#ifndef KCORVELSERVERERRORTREE_H
#define KCORVELSERVERERRORTREE_H

#include <string>

// The server's error tree, sent as its error string (code and text of each entry from the root
// on, separated by the byte 0xA7), becomes the calling thread's tree, topped with the
// message's code as a cascade entry. Returns the code.
int TakeServerErrorTree(const std::string& errorString, int code, int line, const void* message);

#endif
