// The ROI command dispatcher: first-call set-up of the lists and drawing
// settings, the "-opt" text, the command table and the status and message
// of every command.
#include "roi/roicmd.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "core/text2argv.h"
#include "core/token.h"
#include "roi/drawroi.h"
#include "roi/roi.h"
#include "roi/roicmdctx.h"
#include "roi/roihelp.h"
#include "roi/roiread.h"

namespace vl {

namespace {

// Stays null until setPkFindCommand installs a worker; cmdPkFindROI checks it before each use.
PkFindCommand pkFindCommand = nullptr;

// Help of a command: an empty line, the headline with the command word, then
// the option blocks.
template <typename... Printers>
int help(RoiCommandContext &ctx, const char *headline, Printers... printers) {
    std::fprintf(stderr, "\n");
    // The headline is itself the format and must hold exactly one "%s" for the command word. The
    // printers then run from left to right, and help counts as success.
    std::fprintf(stderr, headline, ctx.argv[0]);
    (printers(), ...);
    ctx.setMessage("Help Text");
    return 0;
}

int cmdReadROI(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) return help(ctx, "%s: Read a Region of Interest (ROI).\n", showHelpReadROI, showHelpVerb);
    // The options are parsed before the lookup, so the ROI is found by the current id as it stands
    // after parsing.
    if (getParmReadROI(ctx.argc, ctx.argv, ctx.work)) return ctx.fail("ReadROI Error: %s");
    RoiSystem &sys = roiSystem();
    ROIRecord *roi = findROI(sys.currentROI);
    if (!roi) return ctx.failText("Error Finding ROI %d.", sys.currentROI);
    if (roi->verbose) showParmReadROI(roi);
    if (readROI(roi, ctx.work)) return ctx.fail("ReadROI Error: %s");
    // Comes after the reading because the auxiliary buffers are copies of the ROI's data.
    if (allocROIAux(ctx.argc, ctx.argv, roi)) return ctx.failText("ReadROI Error Allocating Aux Buffers.");
    return 0;
}

int cmdResampleROI(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s: Resample an ROI to Match Size and PPM Range of a Reference ROI.\n", ctx.argv[0]);
        std::fprintf(stderr, "  -roi    roiID    [Current] ID Number for ROI Input.\n");
        std::fprintf(stderr, "  -roiRef refID    [Current] ID Number for ROI Reference.\n");
        std::fprintf(stderr, "  -roiOut outID    [0]       ID Number for Resampled ROI; On Input.\n");
        std::fprintf(stderr, "Notes:\n");
        std::fprintf(stderr, " 1. The output ROI (-roiOut) should already exist, and be a duplicate\n");
        std::fprintf(stderr, "    of the Reference ROI (-roiRef).\n");
        std::fprintf(stderr, " 2. Currently, only 1D and 2D ROIs are supported.\n");
        ctx.setMessage("Help Text");
        return 0;
    }
    // The format is a bare "%s", so the worker's text becomes the whole message without a command
    // prefix.
    if (resampleROI(ctx.argc, ctx.argv, ctx.work)) return ctx.fail("%s");
    return 0;
}

// Workers that print their own help and answer it with -1.
int runWithOwnHelp(RoiCommandContext &ctx, int (*worker)(int, const char *const *, char *), const char *format) {
    const int status = worker(ctx.argc, ctx.argv, ctx.work);
    // A negative status means the worker has printed its help, which is reported as success; a
    // positive one means that ctx.work holds the reason for the failure.
    if (status < 0) {
        ctx.setMessage("Help Text");
        return 0;
    }
    return status ? ctx.fail(format) : 0;
}

int cmdSetROIKey(RoiCommandContext &ctx) { return runWithOwnHelp(ctx, getParmROIKey, "SetROIKey Error: %s"); }
int cmdFreeROI(RoiCommandContext &ctx) { return runWithOwnHelp(ctx, removeROI, "FreeROI Error: %s"); }
int cmdFreeCell(RoiCommandContext &ctx) { return runWithOwnHelp(ctx, removeCell, "FreeCell Error: %s"); }
int cmdSetCellKey(RoiCommandContext &ctx) { return runWithOwnHelp(ctx, getParmCellKey, "SetCellKey Error: %s"); }

int cmdPkFindROI(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s:", ctx.argv[0]);
        std::fprintf(stderr, " Peak Detection in a Region of Interest (ROI).\n");
        showHelpPkROI();
        ctx.setMessage("Help Text");
        return 0;
    }
    // Without an installed worker the command fails with a message, while its help above still
    // works.
    if (!pkFindCommand) {
        std::snprintf(ctx.work, roiTextSize, "peak detection is not available in this program.");
        return ctx.fail("PkFindROI Error: %s");
    }
    return pkFindCommand(ctx.argc, ctx.argv, ctx.work) ? ctx.fail("PkFindROI Error: %s") : 0;
}

// The status that run returns becomes the status of parseROI unchanged.
struct CommandRow {
    const char *name;
    int (*run)(RoiCommandContext &ctx);
};

// Command words in the order they are matched (without regard to case).
const CommandRow commandTable[] = {
    {"readROI", cmdReadROI},       {"resampleROI", cmdResampleROI}, {"setROIKey", cmdSetROIKey},
    {"pkFindROI", cmdPkFindROI},   {"freeROI", cmdFreeROI},         {"freeCell", cmdFreeCell},
    {"setCellKey", cmdSetCellKey},
};

// Whether the drawing settings were made; they are made by the first call.
bool firstCall = true;

// Runs on every call, but a list that already has records is left alone, so ROIs and cells last
// from command to command.
int startLists(RoiCommandContext &ctx) {
    RoiSystem &sys = roiSystem();
    if (sys.roiList.empty() && initROIList()) return ctx.failText("Error initializing ROI List.");
    if (sys.cellList.empty() && initCellList()) return ctx.failText("Error initializing Cell List.");
    return 0;
}

}  // namespace

// Context ---------------------------------------------------------------------

RoiCommandContext::RoiCommandContext(int argc_, const char *const *argv_, char *message_, char *result_)
    : argc(argc_), argv(argv_), message(message_), result(result_) {
    // "Okay" stands unless a command replaces it, and result is emptied so that no text of an
    // earlier command remains. The work text gets a default so that fail() always has something to
    // insert.
    setMessage("Okay");
    if (result) result[0] = '\0';
    std::snprintf(work, sizeof work, "No errors.");
}

// A location of 0 means the flag is absent; index 0 holds the command word.
bool RoiCommandContext::wantsHelp() const { return flagLoc(argc, argv, "-help") != 0; }

void RoiCommandContext::setMessage(const char *text) {
    // The caller may pass a null message; otherwise the buffer must hold roiTextSize characters.
    if (message) std::snprintf(message, roiTextSize, "%s", text);
}

// Puts the work text into the message and returns 1, so a command can end with "return
// ctx.fail(...)". Without a message buffer the status is still 1.
int RoiCommandContext::fail(const char *format) {
    if (!message) return 1;
    // The formats hold one "%s" for the work text; longer texts are cut.
    std::string text;
    for (const char *p = format; *p; ++p) {
        // Replaced by hand rather than by printf, so percent signs in the work text are copied as
        // plain characters.
        if (p[0] == '%' && p[1] == 's') {
            text += work;
            ++p;
        } else {
            text += *p;
        }
    }
    // One place is kept for the closing zero.
    const size_t n = std::min(text.size(), static_cast<size_t>(roiTextSize - 1));
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
    return 1;
}

int RoiCommandContext::failText(const char *format, int value) {
    // The format may hold one "%d" for the value; a format without it simply ignores the extra
    // argument.
    if (message) std::snprintf(message, roiTextSize, format, value);
    return 1;
}

void RoiCommandContext::setResult(const char *text) {
    if (result) std::snprintf(result, roiTextSize, "%s", text);
}

// Dispatcher -----------------------------------------------------------------

void setPkFindCommand(PkFindCommand command) { pkFindCommand = command; }

// Makes the set-up if it is still due, then looks for the command word in the table and after that
// among the drawing commands. Returns 0 on success; message and result may be null.
int parseROI(int argc, const char *const *argv, char *message, char *result) {
    RoiCommandContext ctx(argc, argv, message, result);
    if (firstCall) {
        // A failure here or in startLists leaves firstCall true, so the next call tries the whole
        // set-up again.
        if (int status = initDrawingState(ctx)) return status;
    }
    if (int status = startLists(ctx)) return status;
    if (firstCall) {
        // Needs the lists to exist, hence the second step after startLists; it runs once per
        // process.
        startDrawingState(ctx);
        firstCall = false;
    }
    // A call without arguments does the set-up alone, which is what initROI uses.
    if (argc <= 0 || !argv) return 0;

    const char *opt = nullptr;
    // Cleared first so that the "-opt" text of the previous command does not carry over to one
    // without the option.
    setExtraOptions(nullptr);
    if (ptrArgD(argc, argv, "-opt", &opt)) setExtraOptions(opt);

    const char *word = argv[0];
    for (const CommandRow &row : commandTable)
        if (strcasecmp(word, row.name) == 0) return row.run(ctx);
    // A negative status means that the word is no drawing command either; 0 and above is the
    // result of one that ran.
    if (int status = runDrawingCommand(ctx, word); status >= 0) return status;
    // A blank command word is accepted as nothing to do.
    if (cntToken(word) == 0) return 0;
    // The word goes through the work text because fail() inserts only that.
    std::snprintf(ctx.work, sizeof ctx.work, "%s", word);
    return ctx.fail("Error: unknown ROI command %s");
}

int parseROIStr(const char *text, char *message, char *result) {
    int argc = 0;
    char **argv = nullptr;
    // When the text cannot be split, message and result are left untouched.
    if (str2argv(text, &argc, &argv)) return 1;
    const int status = parseROI(argc, argv, message, result);
    // The words are released once the command returns, so a command must copy whatever it keeps
    // from argv.
    str2argvFree(argc, argv);
    return status;
}

int initROI(int graphMode) {
    setExtraOptions(nullptr);
    // Set before parseROI, whose empty call makes the drawing settings and the lists.
    setRoiGraphMode(graphMode);
    parseROI(0, nullptr, nullptr, nullptr);
    return 0;
}

}  // namespace vl
