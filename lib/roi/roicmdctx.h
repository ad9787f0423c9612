// The state of one ROI command while the dispatcher runs it: its words, the
// caller's message and result buffers and the workers' message text.
#pragma once

#include "roi/roicmd.h"

namespace vl {

struct RoiCommandContext {
    RoiCommandContext(int argc, const char *const *argv, char *message, char *result);

    int argc;
    const char *const *argv;
    char *message;           // caller's, or none
    char *result;            // caller's, or none
    char work[roiTextSize];  // the workers' message, "No errors." at the start

    bool wantsHelp() const;
    void setMessage(const char *text);
    void setResult(const char *text);
    // The failure message of a step, formatted with the work text; gives 1.
    int fail(const char *format);
    // A failure message of the dispatcher's own with one number; gives 1.
    int failText(const char *format, int value = 0);
};

}  // namespace vl
