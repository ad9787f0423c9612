// A stand-in remote shell for the tests of the programs that start commands
// on other hosts: a script named "rsh", first on PATH, that runs the command
// on this machine as ssh would on the remote one (its words joined by blanks
// and read by /bin/sh) and logs every call as "host|command". The host
// DOWN_HOST (an address that resolves without a name service) runs nothing
// and fails, as a host that cannot be reached does.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testutil.h"

namespace vltest {

class StandInRsh {
public:
    static constexpr const char *DOWN_HOST = "127.0.0.2";

    explicit StandInRsh(const TempDir &dir) : bin_(dir.file("rshbin")), log_(dir.file("rsh.log")) {
        std::filesystem::create_directories(bin_);
        const std::string script = bin_ + "/rsh";
        writeText(script,
                  "#!/bin/sh\n"
                  "quiet=0\n"
                  "[ \"$1\" = -n ] && { quiet=1; shift; }\n"
                  "host=$1; shift\n"
                  "[ \"$1\" = -n ] && { quiet=1; shift; }\n"
                  "printf '%s|%s\\n' \"$host\" \"$*\" >> " +
                      shellQuote(log_) +
                      "\n"
                      "[ \"$host\" = " +
                      std::string(DOWN_HOST) +
                      " ] && exit 255\n"
                      "[ $quiet = 1 ] && exec /bin/sh -c \"$*\" < /dev/null\n"
                      "exec /bin/sh -c \"$*\"\n");
        chmod(script.c_str(), 0755);
    }

    // Put before the commands of a shell line: the stand-in comes first on
    // PATH for all of them.
    std::string env() const { return "export PATH=" + shellQuote(bin_) + ":\"$PATH\"; "; }

    // The logged calls, one "host|command" per call.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        const std::string text = std::filesystem::exists(log_) ? readText(log_) : "";
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(at, end - at));
        }
        return lines;
    }

    // The calls once at least `count` are logged (the remote shell may run
    // in the background), or whatever is there after ten seconds.
    std::vector<std::string> callsOnceThere(size_t count) const {
        for (int i = 0; i < 200 && calls().size() < count; i++) usleep(50000);
        return calls();
    }

private:
    std::string bin_;
    std::string log_;
};

}  // namespace vltest
