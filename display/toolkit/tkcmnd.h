// The display side of the interpreter link that needs no display state:
// cutting a received script into commands, the event vocabulary, the log
// line form and the point rescaling between correlated displays.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// Where the command after the one starting at `from` begins: the byte after
// the first line feed, passing over binary-data blocks; npos when the
// script ends first.
size_t get_next_command(std::string_view script, size_t from = 0);

// The commands of a received script in order, each without its line feed;
// a script ending in a line feed has no empty last command.
std::vector<std::string> splitScript(std::string_view script);

// Event names and codes.
inline constexpr int BAD_EVENT = -666;
const char *getROIEventName(int code);  // "NMR_BAD_EVENT" when unknown
int getROIEventID(const char *name);    // any case; BAD_EVENT when unknown

// One log line: the prefix, then the words separated by single blanks, a
// word holding white space in single quotes; flushed. Nothing without a log.
void send_to_log(int argc, const char *const *argv, FILE *log, const char *prefix);
void send_to_log2(const char *text, FILE *log);

// Point p of a source axis of size s (interleaved when i) as a point of a
// destination axis of size t (interleaved when j).
int pnt2pnt(int p, int s, int i, int t, int j);

}  // namespace vl
