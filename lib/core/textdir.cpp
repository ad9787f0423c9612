/*
 * Takes the text directory from the environment or else from the program's own path:
 * /opt/x/bin/prog gives /opt/x/share/vorlund/text, whether or not it exists.
 */
#include "core/textdir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vl {

std::string nmrTextDir() {
    const char *set = std::getenv("NMRTXT");
    if (set && *set) return set;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return {};
    return (program.parent_path() / ".." / "share" / "vorlund" / "text").lexically_normal().string();
}

}  // namespace vl
