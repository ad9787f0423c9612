// The send functions of carmudet, the pipeline processor that talks to Tcl
// interpreters: NULL sends one message (and with -recv waits for one,
// prints and answers it) and ends the process while reading its flags;
// SEND passes the vectors through and reports the progress to a progress
// script. Neither has a window of its own: each opens the X display,
// makes an unmapped communication window and registers under its source
// name for the time of its run.
#pragma once

#include <string>

#include "pipeline/module.h"

namespace vl::carmudet {

int uNULL(DataInfo *dataInfo);
int uSEND(DataInfo *dataInfo);

// Widens a running minimum and maximum with count floats.
int minMax2(const float *values, int count, float *minValue, float *maxValue);

// The message with its first "%from" replaced by the registered name.
std::string substituteFrom(const std::string &message, const std::string &name);

}  // namespace vl::carmudet
