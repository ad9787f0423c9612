// readROI: the display's plane extraction command. It reads a region of
// interest as the ROI command of the same name does (input, dimension
// count, the source axes of the result and each dropped axis at its centre)
// and writes it as a data file with its own header, as writeROI does with
// -out and -ov. Status 0 when the file was written, else 1 with the
// dispatcher's message on standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "roi/roicmd.h"

int main(int argc, char **argv) {
    using namespace vl;
    initDataIO();
    if (initROI(0) != 0) {
        fprintf(stderr, "readROI Error initializing ROI/Cell Lists.\n");
        return 1;
    }
    char message[roiTextSize] = "", result[roiTextSize] = "";
    std::vector<const char *> readArgs(argv, argv + argc);
    readArgs[0] = "readROI";
    if (parseROI(argc, readArgs.data(), message, result) != 0) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    if (flagLoc(argc, argv, "-help")) return 0;
    const char *out = nullptr;
    if (!ptrArgD(argc, argv, "-out", &out) || !out) {
        fprintf(stderr, "readROI Error: no output name (-out).\n");
        return 1;
    }
    std::vector<const char *> writeArgs = {"writeROI", "-out", out};
    if (flagLoc(argc, argv, "-ov")) writeArgs.push_back("-ov");
    message[0] = result[0] = '\0';
    if (parseROI(static_cast<int>(writeArgs.size()), writeArgs.data(), message, result) != 0) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    return 0;
}
