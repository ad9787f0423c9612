// carmudet is the pipeline processor with a function table of its own: the
// two send functions and the pass-through NONE. The table is installed
// while the program starts, before the processor's main reads it.
#include "display/carmudet.h"
#include "pipeline/ufuncs.h"
#include "pipeline/uproc.h"

namespace {

using namespace vl;

const FuncInfo carmudetList[] = {
    {carmudet::uNULL, "NULL", "Stand-Alone Send", "[-send toName -msg mText -recv ...]"},
    {carmudet::uSEND, "SEND", "Vorlund Send", "[-send toName ...]"},
    {uNONE, "NONE", "Null Function", ""},
    {nullptr, nullptr, nullptr, nullptr},
};

const bool installed = (setFuncList(carmudetList), true);

}  // namespace
