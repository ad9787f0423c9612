#include "pipeline/slicevars.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "pipeline/module.h"

namespace vl::mlang {

namespace {

template <typename Field>
void takeBack(Field &field, double value) {
    if constexpr (std::is_floating_point_v<Field>) {
        field = static_cast<Field>(value);
    } else {
        // Beyond the field's range a value is held at its ends rather than
        // wrapped into a number of the other sign.
        const int64_t whole = truncToInt64(value);
        field = static_cast<Field>(
            std::clamp<int64_t>(whole, std::numeric_limits<Field>::min(), std::numeric_limits<Field>::max()));
    }
}

}  // namespace

int initNMRVars(Machine &m, SliceVars &vars) {
    m.initM();
    vars.rdata = m.lookup("rdata");
    vars.idata = m.lookup("idata");
    vars.fdata = m.lookup("fdata");
#define VL_SLICE_FIND(name, field, back) vars.field##_##back = m.lookup(name);
    VL_SLICE_NUMBERS(VL_SLICE_FIND)
#undef VL_SLICE_FIND
    return 0;
}

int setNMRVars(Machine &m, const SliceVars &vars, const DataInfo *info) {
    m.bindArray(vars.rdata, info->rdata, info->rdata ? info->maxSize : 0, FLOAT);
    m.bindArray(vars.idata, info->idata, info->idata ? info->maxSize : 0, FLOAT);
    m.bindArray(vars.fdata, info->fdata, info->fdata ? 512 : 0, FLOAT);
    // A macro may have made a variable of these names something else; only
    // numbers are set.
#define VL_SLICE_SET(name, field, back)                          \
    if (vars.field##_##back && vars.field##_##back->type == VAR) \
        vars.field##_##back->val = static_cast<double>(info->field);
    VL_SLICE_NUMBERS(VL_SLICE_SET)
#undef VL_SLICE_SET
    return 0;
}

int getNMRVars(const SliceVars &vars, DataInfo *info) {
#define VL_SLICE_GET(name, field, back)                                  \
    if (back && vars.field##_##back && vars.field##_##back->type == VAR) \
        takeBack(info->field, vars.field##_##back->val);
    VL_SLICE_NUMBERS(VL_SLICE_GET)
#undef VL_SLICE_GET
    return 0;
}

}  // namespace vl::mlang
