// The suite's banner at the head of the tools' usage texts.
#pragma once

namespace vl {

// Prints " ** Vorlund System <version> Rev <revision> <bits>-bit **" on standard error.
void printBanner();

}  // namespace vl
