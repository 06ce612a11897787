#ifndef KDRIVERMESSAGEERRORTEXT_H
#define KDRIVERMESSAGEERRORTEXT_H

#include <string>

// The registered text of a failed message operation in the form the messages between the
// driver proxy and the measuring driver share:
//     "Class::Method(): Error. \n \t (CLASS_METHOD)"
// with the symbol in upper case and the suffix, if any, appended to it.
std::string KDriverMessageErrorText(const std::string& className, const std::string& method,
                                    const std::string& symbolSuffix = std::string());

#endif
