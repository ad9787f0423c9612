// Header locations that the driver uses beyond those the format layer
// names in code, taken by name from its parameter table so that the table
// stays the one source of the numbers.
#pragma once

namespace vl {

struct PipelineCodes {
    int firstPlane, lastPlane;      // FDFIRSTPLANE, FDLASTPLANE
    int threadCount, threadID;      // FDTHREADCOUNT, FDTHREADID
    int partition;                  // FDPARTITION
    int pipeCount;                  // FDPIPECOUNT
    int blocks[7];                  // FDLASTBLOCK .. FD1DBLOCK, stale after processing
};

const PipelineCodes &pipelineCodes();

}  // namespace vl
