// Words from outside (file names, paths) placed into shell command lines.
#pragma once

#include <string>

namespace vl {

// The word itself when it holds only characters the shell takes literally,
// else the word in single quotes, so that a name can never change what the
// command does.
std::string shellWord(const std::string &word);

}  // namespace vl
