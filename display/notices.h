// The display's message services: the modal error notice with "Continue",
// the modal two-button question and the non-modal notice box on the canvas
// (also on standard error and in the main window's title). Every part of
// the display reports to the user through these.
#pragma once

#include <string>

namespace vl::lumsket {

// Modal question; 1 when the user chose the first button, else 0.
int getOkay(const std::string &text, const std::string &firstLabel, const std::string &secondLabel);

// Modal error notice with "Continue" and the bell; the notice's answer.
int showError(const std::string &text);

// As showNotice2(text, 0).
int showNotice(const std::string &text);

// 0 for a canvas notice; with modal set, a modal notice with "Continue"
// (no bell) and its answer.
int showNotice2(const std::string &text, int modal);

// The non-modal notice box on the canvas; 0.
int printNotice(const std::string &text);

}  // namespace vl::lumsket
