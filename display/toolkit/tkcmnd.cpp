// Script cutting, events, log lines and point rescaling of the link.
#include "display/toolkit/tkcmnd.h"

#include <strings.h>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vl {

namespace {

// The trailing blank belongs to the marker, so the count's digits start right after it.
constexpr std::string_view BINARY_MARKER = "_BEGIN_BINARY_DATA_ ";

struct EventRow {
    const char *name;
    int code;
};

// Searched in both directions. Code -666 has a row of its own and gives "BAD_EVENT", while a code
// without a row gives "NMR_BAD_EVENT".
constexpr EventRow eventTable[] = {
    {"FILE", -10},     {"PHASE", -9},     {"RESPONSE", -8},  {"EXIT_NOW", -7},  {"DATA", -5},
    {"MENU_ITEM", -4}, {"MOUSE_SEL", -3}, {"MOUSE_ADJ", -2}, {"MOUSE_MNU", -1}, {"BAD_EVENT", BAD_EVENT},
};

bool hasWhiteSpace(const char *word) {
    // The cast matters: isspace is undefined for negative char values.
    for (const char *c = word; *c; c++)
        if (isspace(static_cast<unsigned char>(*c))) return true;
    return false;
}

}  // namespace

// "a\nb" from 0 gives 2. "a\n" gives npos, because nothing follows the line feed; splitScript
// relies on that.
size_t get_next_command(std::string_view script, size_t from) {
    size_t pos = from;
    while (pos < script.size()) {
        if (script.substr(pos, BINARY_MARKER.size()) == BINARY_MARKER) {
            // The block's bytes may hold anything, line feeds included: skip
            // the count after the bar and the byte that follows them. The
            // count comes from the peer, so the skip stops at the script's end.
            size_t digits = pos + BINARY_MARKER.size();
            // A string_view has no terminating NUL for strtol to stop at, hence the short copy.
            long count = strtol(std::string(script.substr(digits, 20)).c_str(), nullptr, 10);
            if (count < 0) count = 0;
            size_t bar = script.find('|', digits);
            if (bar == std::string_view::npos) return std::string_view::npos;
            size_t skip = static_cast<size_t>(count) + 1;
            // Comparing with the bytes left, before adding to the position, keeps a huge count
            // from wrapping around.
            if (skip > script.size() - bar - 1) return std::string_view::npos;
            pos = bar + 1 + skip;
            continue;
        }
        if (script[pos] == '\n') return pos + 1 < script.size() ? pos + 1 : std::string_view::npos;
        pos++;
    }
    return std::string_view::npos;
}

std::vector<std::string> splitScript(std::string_view script) {
    std::vector<std::string> commands;
    size_t start = 0;
    while (start < script.size()) {
        size_t next = get_next_command(script, start);
        // next - 1 is the line feed itself, which stays out of the command.
        size_t end = next == std::string_view::npos ? script.size() : next - 1;
        std::string command(script.substr(start, end - start));
        // npos also covers a line feed at the very end, so it is taken off here. "a\n\nb" still
        // gives an empty command in the middle.
        if (next == std::string_view::npos && !command.empty() && command.back() == '\n') command.pop_back();
        commands.push_back(std::move(command));
        if (next == std::string_view::npos) break;
        start = next;
    }
    return commands;
}

const char *getROIEventName(int code) {
    for (const auto &row : eventTable)
        if (row.code == code) return row.name;
    return "NMR_BAD_EVENT";
}

int getROIEventID(const char *name) {
    if (!name) return BAD_EVENT;
    for (const auto &row : eventTable)
        if (strcasecmp(row.name, name) == 0) return row.code;
    return BAD_EVENT;
}

void send_to_log(int argc, const char *const *argv, FILE *log, const char *prefix) {
    if (!log) return;
    // The prefix is written as it stands, with no blank added before the first word.
    fputs(prefix ? prefix : "", log);
    for (int i = 0; i < argc; i++) {
        if (i) fputc(' ', log);
        if (hasWhiteSpace(argv[i]))
            fprintf(log, "'%s'", argv[i]);
        else
            fputs(argv[i], log);
    }
    fputc('\n', log);
    fflush(log);
}

void send_to_log2(const char *text, FILE *log) {
    if (!log) return;
    fprintf(log, "%s\n", text);
    fflush(log);
}

int pnt2pnt(int p, int s, int i, int t, int j) {
    // Keeps the divisor s - 1 above zero.
    if (s < 2) s = 2;
    // Linear map of 1..s onto 1..t, cut down to an integer: p 5 of 9 onto 17 gives 1 + 16 * 4 / 8
    // = 9.
    if (!i && !j) return static_cast<int>(1.0f + static_cast<float>(t - 1) * static_cast<float>(p - 1) / (s - 1));
    if (!i && j) {
        int c = static_cast<int>(1.0f + static_cast<float>(t / 2 - 1) * static_cast<float>(p - 1) / (s - 1));
        // Row c of an interleaved axis has its real point at 2c - 1, so row 9 becomes point 17.
        return 2 * (c - 1) + 1;
    }
    // Points 9 and 10 of an interleaved source are both row 5.
    int q = (p - 1) / 2 + 1;
    int n = s / 2;
    if (n < 2) n = 2;
    if (!j) return static_cast<int>(1.0f + static_cast<float>(t - 1) * static_cast<float>(q - 1) / (n - 1));
    // Both interleaved: rescale the real rows and keep the position within
    // the real/imaginary pair.
    int c = static_cast<int>(1.0f + static_cast<float>(t / 2 - 1) * static_cast<float>(q - 1) / (n - 1));
    // The remainder is 0 for a real point and 1 for an imaginary one. Point 10 of 18 onto 34 gives
    // row 9 and so point 18.
    return 2 * (c - 1) + 1 + (p - 1) % 2;
}

}  // namespace vl
