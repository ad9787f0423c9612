// The text windows' extras menu: its items come from the menu file named
// by EXTRASMENU (and from nowhere else), read again whenever the file
// changed. Each line of the file is a label and a command; a label whose
// command is the word MENU starts a pull-right of its own, which the same
// label with END closes; "#" starts a comment line. Choosing an item runs
// its command (split into words, without a shell) with the window's
// selection on its input, and its output takes the selection's place.
#pragma once

#include <string>
#include <vector>

namespace vl::tk {

class TextWindow;

// The menu file from EXTRASMENU: empty when the variable is not set, and
// empty after the two warning lines when the file is missing or empty.
std::string textsw_get_extras_filename();

// One line of a menu file.
struct ExtrasItem {
    std::string label, command;  // command "MENU" or "END" for pull-rights
};
// The items of a menu file's text, comments and blank lines left out.
std::vector<ExtrasItem> parseExtrasMenu(const std::string &text);

// Fills the window's extras menu (the Tk menu at the path) before it is
// shown; 0, or 1 when there is no menu file (the menu then holds one
// inactive item).
int buildExtrasMenu(TextWindow &window, const std::string &menu);

// Runs the command on the window's selection; 0, or 1 after a notice.
int runExtrasCommand(TextWindow &window, const std::string &command);

}  // namespace vl::tk
