// The table command that labels a region of interest by the peaks of an
// in-memory peak table: the table's columns are handed to the labeller as
// arrays in row order, so the ROI library needs nothing of the database.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "roi/pkroi.h"
#include "roi/roi.h"
#include "tables/gdbstate.h"
#include "tables/gdbtcl.h"

namespace vl::gdbtcl {

namespace {

// The numeric columns of a table as floats, read once on first request; a
// null cell reads as 0. A column that is missing or not numeric is none.
class TableColumns {
public:
    explicit TableColumns(GdbTableNode *table) : table_(table) { gdbNeedCells(table); }

    const float *column(const char *name) {
        auto found = columns_.find(name);
        if (found != columns_.end()) return found->second.empty() ? nullptr : found->second.data();
        std::vector<float> &values = columns_[name];
        GdbVarNode *var = gdbGetVariableByName(table_->var, name);
        if (!var || (var->type != GDB_VAR_INT && var->type != GDB_VAR_FLOAT && var->type != GDB_VAR_DOUBLE))
            return nullptr;
        for (GdbEntryNode *e = gdbGetLastEntry(table_->entry); e; e = e->prev) {
            const GdbCellNode *cell = gdbGetCellByVar(e, var);
            float value = 0.0f;
            if (cell && cell->data) {
                const GdbValue &v = cell->data->value;
                value = var->type == GDB_VAR_INT     ? static_cast<float>(v.i)
                        : var->type == GDB_VAR_FLOAT ? v.f
                                                     : static_cast<float>(v.d);
            }
            values.push_back(value);
        }
        return values.empty() ? nullptr : values.data();
    }

private:
    GdbTableNode *table_;
    std::map<std::string, std::vector<float>> columns_;
};

}  // namespace

int tcl_pkLabelROI(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const shell::Words w(objc, objv);
    const int argc = w.argc();
    const char *const *argv = w.cargv();
    if (flagLoc(argc, argv, "-help")) {
        std::fputs(
            "Label Components of an ROI According to Peaks:\n"
            " -tab pkTabHandle [0]    Input Peak Table.\n"
            " -roi roiID       [1]    ID of ROI to Label.\n"
            " -sx  sx          [1.0]  X-Axis Scale.\n"
            " -sy  sy          [1.0]  Y-Axis Scale.\n"
            " -sz  sz          [1.0]  Z-Axis Scale.\n"
            " -sa  sa          [1.0]  A-Axis Scale.\n",
            stderr);
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    const char *handle = "";
    int roiID = 1;
    float scales[PK_MAX_DIM] = {1.0f, 1.0f, 1.0f, 1.0f};
    ptrArgD(argc, argv, "-tab", &handle);
    intArgD(argc, argv, "-roi", &roiID);
    fltArgD(argc, argv, "-sx", &scales[0]);
    fltArgD(argc, argv, "-sy", &scales[1]);
    fltArgD(argc, argv, "-sz", &scales[2]);
    fltArgD(argc, argv, "-sa", &scales[3]);

    const GdbObjNode *object = gdbLiveObject(handle);
    if (!object || object->kind != GDB_TABLE) {
        std::fputs("PkLabelROI Error: Bad or Missing Table.\n", stderr);
        return TCL_ERROR;
    }
    // A region whose reading failed has no matrix to label.
    ROIRecord *roi = findROI(roiID);
    if (!roi || !roi->data || !roi->header) {
        std::fprintf(stderr, "PkLabelROI Error Finding ROI %d.\n", roiID);
        return TCL_ERROR;
    }
    auto *table = static_cast<GdbTableNode *>(object->contents);
    TableColumns columns(table);
    PkLabelTable view;
    view.rowCount = table->entryCount;
    view.column = [&columns](const char *name) { return columns.column(name); };
    PkRegion region = pkRegionOf(roi);
    return pkLabelROI(&view, &region, scales) ? TCL_ERROR : TCL_OK;
}

}  // namespace vl::gdbtcl
