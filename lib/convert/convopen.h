// Input and output openers of the converters.
#pragma once

#include "convert/reshuffle.h"

namespace vl {

// Name used in the openers' messages ("Halcinet", "Pelvaris", ...).
void setConverterName(const char *name);
const char *getConverterName();

// Opens a raw input: an empty name is standard input (fd 0); otherwise the
// file is opened for reading. 0, or 1 after the I/O layer's message.
int binOpen(const char *name, int *fd);
int brukOpen(const char *name, int *fd);

// Opens the output for plane `plane` (from 1): the plane file named by the
// template, the single output file, the reshuffling programs (when
// `childCmd` is not empty) or standard output, and writes the header where a
// new output begins. 0 or 1.
int fidOpen(const char *outTemplate, char *path, const Reshuffle &childCmd, int *fd, int plane, float *hdr,
            int overwrite, int seriesFlag, int dirFlag, int verbose);

// The same for the plane with Z index zPlane and A index aPlane (from 1),
// for converters that write 3D cube files of 4D data.
int fidOpen(const char *outTemplate, char *path, const Reshuffle &childCmd, int *fd, int zPlane, int aPlane, float *hdr,
            int overwrite, int seriesFlag, int fmtCount, int dimCount, int dirFlag, int verbose);

// Rewrites a finished plane file's header with the data bounds and closes
// it; nothing for a single output. 0, or 1 when the seek or write fails.
int fidClose(const char *outTemplate, int *fd, float *hdr, int seriesFlag, double minValue, double maxValue);

// Closes a converter's output and sets fd to 0: the reshuffling programs
// (`command`) are waited for and their failure is the run's failure; a file
// is closed; standard output is left open. 0 or 1.
int closeOutput(int &fd, bool command);

}  // namespace vl
