/*
 * Runs scripts and shell commands for the table tests, generates their input table from a seed,
 * and picks the data rows out of a written table so they can be compared line by line.
 */
#include "tabletest.h"

#include <cstdio>
#include <numeric>
#include <sstream>

namespace tabletest {

vltest::RunResult tcl(const TempDir &dir, const std::string &script) { return shelltest::runScript(dir, script); }

// Drops the exit status, so a failing command may show up only as empty output.
std::string sh(const TempDir &dir, const std::string &command) { return vltest::runIn(dir, command).out; }

std::string seededTable(int rows, unsigned seed) {
    unsigned state = seed;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    std::vector<int> ids(static_cast<size_t>(rows));
    std::iota(ids.begin(), ids.end(), 1);
    for (size_t i = ids.size(); i > 1; i--) std::swap(ids[i - 1], ids[next(static_cast<unsigned>(i))]);
    std::string text = "VARS   ID X K NAME V\nFORMAT %d %.3f %d %s %.6lf\n\n";
    char line[160];
    for (int i = 0; i < rows; i++) {
        const double x = static_cast<double>(next(20000)) / 1000.0 - 10.0;
        // The random part stays below 0.25 while the row part grows by 0.5, so V rises strictly
        // from row to row and has no duplicates.
        const double v = i * 0.5 + static_cast<double>(next(1000)) / 4096.0;
        snprintf(line, sizeof line, "%d %.3f %u n%u %.6f\n", ids[static_cast<size_t>(i)], x, next(10), next(50), v);
        text += line;
    }
    return text;
}

std::vector<std::string> dataRows(const std::string &text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    bool data = false, format = false;
    for (std::string line; std::getline(in, line);) {
        if (data) {
            rows.push_back(line);
        } else if (line.rfind("FORMAT", 0) == 0) {
            // An empty line before FORMAT does not start the data.
            format = true;
        } else if (format && line.empty()) {
            data = true;
        }
    }
    return rows;
}

}  // namespace tabletest
