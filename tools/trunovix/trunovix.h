// trunovix: the state shared by its set-up and its stages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/zlist.h"

namespace vl {

enum class OutputOrder { X = 1, Y = 2, Z = 3, A = 4, NMRView = 5 };

struct Trunovix {
    // Flags.
    int verbose = 0;
    int vInc = 16;
    int maxTries = -1;
    int delayTime = 0;
    int debugFlag = 0;
    int oldFmtFlag = 0;
    int creatFlag = 0;
    int truncFlag = 0;
    int shufFlag = 0;
    int autoFlag = 0;
    int inPlace = 0;
    int maxPlanes = 0;
    int memMB = 0;
    OutputOrder order = OutputOrder::X;

    // Input and output.
    int inFd = 0;
    std::string outName;
    int fmtCount = 0;
    float hdr[512] = {};  // rewritten for the output

    // The stream, from its header.
    int dimCount = 1;
    int nx = 1, ny = 1, nz = 1, na = 1;
    int q = 1, xQ = 1, yQ = 1, zQ = 1, aQ = 1;
    bool ySign = false;
    int yGroup = 1;  // q of the -y order: vectors that make one transposed row group
    int planeCount = 1;
    int first = 1, last = 1;
    int64_t bytesRead = 0;  // data bytes taken from the input so far

    // The output, read back from the rewritten header.
    int outDimCount = 1;
    int outX = 1, outY = 1, outZ = 1, outA = 1;
    ZListItem **list = nullptr;

    // Output files that this run made or emptied, each with whether it is
    // finished; after a failure the unfinished ones are removed.
    struct MadeFile {
        std::string name;
        bool finished = false;
    };
    std::vector<MadeFile> made;
};

// Prints the stage failure line "Trunovix ETEST error <step>."
void reportStep(int step);

// The next bytes of the input's data, in native order; an input that ends
// first is named with the count of whole vectors it held. 0, or 1.
int readInput(Trunovix &t, void *buffer, int64_t bytes);

// Rewrites the header for the output order and fixes the plane range;
// 0, or 1 after a message.
int buildOutputHeader(Trunovix &t);

// Buffer size in megabytes for the order (before the lower bound of 4).
int bufferMegabytes(const Trunovix &t);

// dataOpen for an output file, noting a regular file that did not exist
// before or that the access empties; 0, or dataOpen's failing status.
int openOutputFile(Trunovix &t, const char *name, int *fd, int access);
// Notes a file made by this run as whole; with no name, every such file.
void finishOutputFile(Trunovix &t, const std::string &name);
void finishOutputFiles(Trunovix &t);
// Removes every file that this run made and did not finish, so that no
// incomplete plane or cube is left to be read as data.
void removeUnfinishedOutput(Trunovix &t);

// The stages; each gives 0 or the failing step's status.
int writeXYStage(Trunovix &t);
int writeXYStageOld(Trunovix &t);
int writeZAStage(Trunovix &t);
int writeZAStageOld(Trunovix &t);
int writeNMRViewStage(Trunovix &t);

// Refuses streams that the NMRView stage cannot store (complex axes, rows
// longer than the buffer); 0, or 1 after a message.
int checkNMRViewInput(const Trunovix &t);

}  // namespace vl
