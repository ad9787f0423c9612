// Running brannel on scripts, numpy checks through Debian's Python, and a
// private X server for Tk mode.
#pragma once

#include <string>
#include <vector>

#include "testutil.h"
#include "xvfb.h"

namespace shelltest {

// Writes the script into the directory and runs brannel on it there, in Tcl
// mode (no DISPLAY) unless a display is given. args follow the script name.
vltest::RunResult runScript(const vltest::TempDir &dir, const std::string &script, const std::string &args = "",
                            const std::string &display = "");

// Tcl procedures for tests on buffers: "vec values ?type?" makes a buffer
// holding the list, "save name p n ?type?" writes n elements of a buffer to
// a file, "load name n ?type?" reads n elements of a file into a new buffer
// (one element more is allocated), and "zeros n ?type?" gives n zeroed
// elements.
extern const char *const kBufferProcs;

// Runs a Python program with numpy in the directory.
vltest::RunResult runPython(const vltest::TempDir &dir, const std::string &program);

// A header of dimCount real axes with the format words and the usual axis
// order; tests add sizes and parameters. putText stores a text of up to 8
// characters at a header location.
std::vector<float> baseHeader(int dimCount);
void putText(std::vector<float> &header, int loc, const char *text);

// The lines of a text, without their ends.
std::vector<std::string> lines(const std::string &text);

// The white-space separated numbers of a text, up to the first word that
// is not one.
std::vector<double> numbers(const std::string &text);

// True when the text holds the piece.
bool contains(const std::string &text, const std::string &piece);

using Xvfb = vltest::Xvfb;

}  // namespace shelltest

// Fails the test with the script's output when brannel did not succeed.
#define EXPECT_RAN(result) EXPECT_EQ((result).status, 0) << "stdout:\n" << (result).out << "\nstderr:\n" << (result).err
