// The display's single-key commands: one label per command, which is at
// once the menu item text, the key (its first character) and the name that
// the command interpreter runs; the command panel's menus; and the contour
// level steps of the wheel and the level buttons.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vl::lumsket {

// The 67 labels and a terminating null.
extern const char *const cmndTable[68];

// The label of a key, or null.
const char *cmndLabel(char key);

// The labels of a command-panel menu ("File", "Draw", "1D", "Mouse",
// "Peak", "Proc") for the drawing options: images as the default drawing
// (-pix or -image) and image mode (-image).
std::vector<std::string> menuLabels(const std::string &menu, bool imagesFirst, bool imageMode);

// The contour levels that the steps change.
struct LevelState {
    float firstHi = 0, lastHi = 0, levelFactor = 1.3f;
    int plusLevels = 10, minusLevels = 10;
    int imageFlag = 0;
};

// One step up (+1) or down (-1): linear by the range over the level count
// when the factor is exactly 1, else by the factor; down in image mode
// lowers the top level instead. 1, with the levels unchanged, when the
// level stepped to is more than a float holds; `reached` is then that
// level, worked out in double.
int contourStep(LevelState &levels, int direction, double *reached = nullptr);

// The command interpreter: runs the command whose name is the label. Each
// command is a handler that the display installs; an unknown label shows
// "Unknown Command: %s".
class CommandInterpreter {
public:
    using Handler = std::function<int(int redraw)>;
    void install(const std::string &label, Handler handler);
    int cmnd_parse(const char *label, int redraw);
    bool has(const std::string &label) const { return handlers_.count(label) != 0; }
    // A command that ends early (no data, too few slices, a failed read)
    // returns through this: the open pop-ups are then not raised again.
    int endEarly(int status = 0) {
        endedEarly_ = true;
        return status;
    }

    std::function<void(const std::string &)> notice;
    std::function<void()> doAutoRaise;

private:
    std::map<std::string, Handler> handlers_;
    bool endedEarly_ = false;
};

}  // namespace vl::lumsket
