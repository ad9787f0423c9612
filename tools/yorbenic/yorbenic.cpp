// yorbenic: prints a short table of key header values, read by location.
#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

using namespace vl;

// Prints a block of values for each file, indexing its 512-word header directly with the FD
// locations and adjusting nothing in between. A first pass over the command line looks for -help,
// so the help is found in any position before a file is read. The second pass takes each word as a
// file name and stops at the first one that cannot be read, returning its status.
int main(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-help") == 0) {
            std::fprintf(stderr, "Display FDATA Header Values in Vorlund-format Files:\n");
            std::fprintf(stderr, " yorbenic fileName1 [fileName2 ...]\n");
            return 0;
        }
    }
    initDataIO();
    for (int i = 1; i < argc; i++) {
        float h[512];
        if (int status = rdFDATA(argv[i], h)) {
            std::printf("Yorbenic Error reading file %s\n", argv[i]);
            return status;
        }
        const bool transposed = h[FDTRANSPOSED] != 0;
        std::printf("File %s: TP: %.0f", argv[i], h[FDTRANSPOSED]);
        std::printf(transposed ? " SIZE values swapped.\n" : "\n");
        // Only this row follows the transposed flag: sizes of 512 and 128 print as 128 and 512
        // when it is set.
        std::printf("  SIZE: %8.0f %8.0f %8.0f\n", transposed ? h[FDSPECNUM] : h[FDSIZE],
                    transposed ? h[FDSIZE] : h[FDSPECNUM], h[FDF3SIZE]);
        // From here to the QUAD row the columns run F2, F1, F3, whether or not the data is
        // transposed.
        std::printf("  APOD: %8.0f %8.0f %8.0f\n", h[FDF2APOD], h[FDF1APOD], h[FDF3APOD]);
        std::printf("  SW:   %8.2f %8.2f %8.2f\n", h[FDF2SW], h[FDF1SW], h[FDF3SW]);
        std::printf("  OBS:  %8.4f %8.4f %8.4f\n", h[FDF2OBS], h[FDF1OBS], h[FDF3OBS]);
        std::printf("  ORIG: %8.2f %8.2f %8.2f\n", h[FDF2ORIG], h[FDF1ORIG], h[FDF3ORIG]);
        std::printf("  FT:   %8.0f %8.0f %8.0f\n", h[FDF2FTFLAG], h[FDF1FTFLAG], h[FDF3FTFLAG]);
        std::printf("  QUAD: %8.0f %8.0f %8.0f\n", h[FDF2QUADFLAG], h[FDF1QUADFLAG], h[FDF3QUADFLAG]);
        std::printf("  ORD:  %8.0f %8.0f %8.0f\n", h[FDDIMORDER1], h[FDDIMORDER2], h[FDDIMORDER3]);
        std::printf("  DISP: %8g %8g %8.0f\n", h[FDMAX], h[FDMIN], h[FDSCALEFLAG]);
        std::printf("  DIM: %.0f QUAD: %.0f MODE:  %.0f\n", h[FDDIMCOUNT], h[FDQUADFLAG], h[FD2DPHASE]);
        std::printf("\n");
    }
    return 0;
}
