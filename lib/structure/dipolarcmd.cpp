/*
 * Turns named coupling files into registered objects and writes a table back by its handle. For
 * each name, a table is initialised, filled by readDC, bound to the source molecule and then
 * handed to dynAdopt, which returns the handle text. In list mode the tables are also gathered in
 * a DcTableList, which is adopted last.
 */
#include "structure/dipolarcmd.h"

#include <memory>
#include <string>

#include "structure/dipolar.h"

namespace vl {

namespace {

int dcListFree(DcTableList *list) { return dTabListNull(list); }

}  // namespace

int dynReadDC(DynReadRequest &rq) {
    const char *n0 = rq.args.name();
    // With both flags present, -nokeepDI wins.
    const int keepDI = rq.args.has("-keepDI") && !rq.args.has("-nokeepDI");
    const int forceScale = rq.args.has("-nodaScale") ? 0 : 1;
    if (rq.listFlag && rq.names.size() > static_cast<size_t>(kDcListMax)) {
        fprintf(stderr, "VANTIX(%s) Error: more than %d tables in a DC Table List.\n", n0, kDcListMax);
        return 1;
    }
    std::unique_ptr<DcTableList> list;
    if (rq.listFlag) {
        list = std::make_unique<DcTableList>();
        dTabListNull(list.get());
    }
    std::string result;
    for (const std::string &name : rq.names) {
        auto table = std::make_unique<DcTable>();
        dTabNull(table.get());
        if (readDC(name.c_str(), table.get(), keepDI)) {
            dTabFree(table.get());
            // Tables adopted before the failure stay registered; the table that failed is released
            // here.
            rq.result = result;
            fprintf(stderr, "VANTIX(%s) Error reading input.\n", n0);
            return 1;
        }
        table->tensor.forceScale = forceScale;
        if (rq.verbose)
            fprintf(stderr, "%s%s, %d Couplings, Residues %d to %d.\n", rq.prefix.c_str(), name.c_str(),
                    static_cast<int>(table->rows.size()), table->lowRes, table->highRes);
        mapDCInfo(rq.source, table.get(), rq.offset, 1);
        // The address is taken before std::move empties the unique_ptr, because the list needs it
        // afterwards.
        DcTable *raw = table.get();
        const std::string handle = dynAdopt(DynObjType::dcTable, rq.kind, std::move(table), dTabFree);
        if (!list) {
            // Without a list each handle replaces the one before, so three names return the third
            // handle.
            result = handle;
            continue;
        }
        result += handle + " ";
        list->tables[list->count++] = raw;
    }
    // The list handle comes last: two names return both table handles and then the list's,
    // separated by spaces.
    if (list) result += dynAdopt(DynObjType::dcTableList, rq.kind, std::move(list), dcListFree);
    rq.result = result;
    return 0;
}

int dynWriteDC(const char *handle, const char *out, const char *remark, int mirror, int verbose) {
    DcTable *t = handle ? dynFind<DcTable>(handle, DynObjType::dcTable) : nullptr;
    if (!t) return 0;
    return writeDC(out ? out : "", t, remark, mirror, verbose);
}

}  // namespace vl
