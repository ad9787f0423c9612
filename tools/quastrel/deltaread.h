// Reading a Delta file strictly front to back, section by section, so that a
// pipe can feed the converter.
#pragma once

#include <cstdint>
#include <string>

#include "core/memory.h"

namespace vl {

struct DeltaInput {
    int fd = 0;
    std::string name;        // empty: standard input
    int64_t consumed = 0;    // bytes read so far
    int64_t fileBytes = -1;  // size of a named regular file; -1 when unknown
    TalliedBuffer<unsigned char> skip;
};

// Opens a named input (standard input for an empty name) and notes its size
// when it is a regular file. 0, or the open call's status.
int deltaOpenInput(DeltaInput &in, const char *name);
void deltaCloseInput(DeltaInput &in);

// Reads one section of nBytes at startByte into `buf`, which gets nBytes +
// extra bytes (the extra ones zero). Bytes before startByte are read through
// and dropped; a section that starts before the current position only warns
// and is read from there. A section that cannot lie inside the input is
// refused before anything is allocated. Nothing is read for nBytes of 0 or
// less. 0, 1 on a refused size or allocation, or the read's status.
int getDeltaBuff(DeltaInput &in, TalliedBuffer<unsigned char> &buf, const char *name, int64_t nBytes, int64_t startByte,
                 int64_t extra);

}  // namespace vl
