// What the table database's tests share: running brannel scripts and shell
// commands in a scratch directory, and tables made from a seed.
#pragma once

#include <string>
#include <vector>

#include "shellrun.h"

namespace tabletest {

using vltest::TempDir;

// Runs a brannel script in the directory.
vltest::RunResult tcl(const TempDir &dir, const std::string &script);

// Runs a /bin/sh command line in the directory; its standard output.
std::string sh(const TempDir &dir, const std::string &command);

// A table file of `rows` rows made from a seed: ID (unique int, shuffled),
// X (float, three decimals), K (int 0 to 9), NAME (one word), V (double,
// unique), with the header lines VARS, FORMAT and an empty line.
std::string seededTable(int rows, unsigned seed);

// The data rows of a table text: lines after the FORMAT line's empty line.
std::vector<std::string> dataRows(const std::string &text);

}  // namespace tabletest
