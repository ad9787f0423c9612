// The vector commands: tables of rows that pair a command name with an
// adapter (which reads the words) and a kernel (which computes), the
// Fourier, Hilbert and phase commands on real and imaginary buffer pairs,
// and the command work buffers that the vector families share.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <variant>

#include "core/memory.h"
#include "shell/veckern.h"
#include "tcl/tclcmd.h"

namespace vl::shell {

// The two reporting commands of the one-vector adapter, which carry no kernel.
enum class VecReport { Show, Count };

using VecKernel = std::variant<VecReport, VFn, VSFn, VVFn, VNFn, VSNFn, VShiftFn>;

// One vector command: name, adapter, kernel, and the size of the kernel
// work vector it needs (as a multiple of the length; 0 for none). A table
// ends with a row whose name is null.
struct VecFnEntry {
    const char *name;
    Tcl_ObjCmdProc *adapter;
    VecKernel kernel;
    int workFactor;
    int elementBytes = 4;  // 8 for the Double kernels
};

extern const VecFnEntry vfnList[];
extern const VecFnEntry vfnListMT[];

// vFT, vHT and vPS of the core command table.
extern const CmndEntry quadCmndList[];

// Each row with its adapter, the row itself as client data.
void registerVecCommands(Tcl_Interp *interp, const VecFnEntry *table);

// The two command work buffers of the vector families, kept between
// commands: grown to at least n floats each (false, after a message, when
// they cannot be), released by release().
struct CommandWork {
    TalliedBuffer<float> work1;
    TalliedBuffer<float> work2;
    bool grow(int64_t n);
    void release();
};
CommandWork &commandWork();

}  // namespace vl::shell
