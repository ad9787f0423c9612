// The shell's core command set: registration of every core command family,
// the Tcl variables that scripts use to talk about headers and element
// types, and the shell's two hooks of the pipeline driver.
#pragma once

#include <tcl.h>

namespace vl::shell {

// Registers the core command tables and sets the variables: errno, the
// sizeof array, one variable per header parameter name (its code) and per
// named header constant (its value).
int Tcl_nmrAppInit(Tcl_Interp *interp);

// The shutdown callback recorded with the pipeline driver: reports the
// status and ends the process through Tcl. While a processing function runs
// inside a command (ModuleCall), it ends nothing and gives the status back,
// so that the command fails instead of the shell.
int shutDownNMR(int status);

// Marks a call into a processing-function module for shutDownNMR.
class ModuleCall {
public:
    ModuleCall();
    ~ModuleCall();
    ModuleCall(const ModuleCall &) = delete;
    ModuleCall &operator=(const ModuleCall &) = delete;
};

}  // namespace vl::shell
