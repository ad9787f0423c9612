// sotrimax: the state shared by its set-up, header and readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/zlist.h"

namespace vl {

enum class StreamOrder { X = 1, Y = 2, Z = 3, A = 4 };

struct Sotrimax {
    // Flags.
    std::string inTemplate;
    std::string outName;  // empty: standard output
    StreamOrder order = StreamOrder::X;
    std::vector<std::pair<int, float>> fdata;  // 1-based location, value
    int ri2c = 0;
    int fsCheck = 1;
    int noWrite = 0;
    int checkAll = 0;
    int maxPlanes = 0;
    int memMB = 0;
    std::string listName;
    int cpu = 0;
    int first = 0, last = 0;
    int verbose = 0;
    int vInc = 16;
    int debug = 0;

    // The series, from its first header.
    float hdr[512] = {};
    int dimCount = 1;
    int x = 1, y = 1, z = 1, a = 1;
    int q0 = 2, qx = 1, qy = 1, qz = 1, qa = 1;
    bool sx = false, sy = false;
    int k = 1;
    int fieldCount = 0;
    bool cubes = false;
    ZListItem **list = nullptr;

    // The range of units written and the vectors per unit.
    int total = 1;
    int64_t vectorsPerUnit = 1;
    int outX = 1, outY = 1, outZ = 1, outA = 1;

    int outFd = 1;
    bool madeOutput = false;  // outName is a regular file that this run made or emptied
};

// Writes "Sotrimax ETEST error <code>."
void reportIO(int code);

// The plane range of this instance: from a server list share or the
// given first and last, clamped to 1 .. total; 0, or a failing status.
int getPipePlanes(const char *listName, int cpu, int *first, int *last, int total, int verbose, int debug);

// Checks the headers of the planes to read and rewrites the header for the
// output order; 0, or a failing status after a message.
int checkHeaders(Sotrimax &s, int firstPlane, int lastPlane);
int buildOutputHeader(Sotrimax &s);

// Word offset of a plane inside its file.
int64_t planeOffset(const Sotrimax &s, const ZListItem *item, int64_t planeWords);

// The readers; 0, or a failing status after a message.
int readXPlanes(Sotrimax &s);
int readYPlanes(Sotrimax &s);
int readZAPlanes(Sotrimax &s);

}  // namespace vl
