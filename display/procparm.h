// The processing panel's settings and their parameter file: one line per
// setting, keyword then value, read into and written from the panel items.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace vl::lumsket {

// A panel item's value; an empty optional is an item that does not exist.
using TextItem = std::optional<std::string>;
using IntItem = std::optional<int>;

struct AxisItems {
    TextItem q1, q2, elb, glb, goff, p0, p1;
    IntItem q3, zf, zfAuto, lpFlag, lpMode, lpOrder, base, ft;
};

// The processing panel's items. Every handle starts as none; the panel's
// set-up gives them their start values (setExtraPanelDefaults).
struct ProcPanel {
    bool exists = false;
    int nusFlag = 0;  // the display's NUS mode, never changed by reading
    TextItem ftScript, nusScript, scriptAux, stripArgs;
    IntItem exchange, extrap, nusRecon;
    IntItem xSol;
    TextItem xExtX1, xExtXN;
    IntItem xBaseInit;  // never created: its key is written empty and not read
    std::array<AxisItems, 4> axis;
};

int set_extra_panel_null(ProcPanel &panel);
// The panel's start-up values, as its set-up builds them.
int setExtraPanelDefaults(ProcPanel &panel);

struct ParmHooks {
    std::function<void(const std::string &)> notice;
    std::function<void()> updateAutoProcOutNames;
    int verbose = 0;
};

// Lines applied, 0 with no panel or the name "None", -1 after a notice.
int read_extra_panel(ProcPanel &panel, const char *path, const ParmHooks &hooks = {});
// Lines written, 0 with no panel or the name "None", -1 after a notice.
int save_extra_panel(const ProcPanel &panel, const char *path, const ParmHooks &hooks = {});

int writePanelValue(FILE *stream, char axisLetter, const char *name, const TextItem &item);
int writePanelValueI(FILE *stream, char axisLetter, const char *name, const char *labels, const IntItem &item);

}  // namespace vl::lumsket
