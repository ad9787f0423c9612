// Where the suite's text files are (the converters' reshuffling macros).
#pragma once

#include <string>

namespace vl {

// NMRTXT when it is set and not empty; otherwise share/vorlund/text beside
// the running program's bin directory, where both the build and an install
// put the text files. Empty when neither can be told.
std::string nmrTextDir();

}  // namespace vl
