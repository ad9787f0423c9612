#include "tools/shared/shellword.h"

#include <algorithm>

#include "core/pipeopen.h"

namespace vl {

std::string shellWord(const std::string &word)
{
    auto literal = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
               c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@' || c == '=' || c == '%';
    };
    // Plain words stay readable in the command line; anything else is quoted.
    if (!word.empty() && std::all_of(word.begin(), word.end(), literal)) return word;
    return shQuote(word);
}

}  // namespace vl
