// The processing windows of the display: the processing panel below the
// canvas with its "Processing Script Generation" settings window, the phase
// controls and the "Phasing" range window, the processing macro window and
// the processing-file choosers. Their items are Tk windows built by
// display/toolkit/tcl/procpanel.tcl; their values live in the Tcl array vlproc and
// are taken into the panel's settings (ProcPanel) before every action and
// written back after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumint.h"
#include "display/phasing.h"
#include "display/pkwindows.h"
#include "display/procgen.h"
#include "display/procparm.h"

namespace vl::lumsket {

struct SliceGeometry;

class ProcessingWindows {
public:
    ProcessingWindows(Interaction &in, FidState &fid, SliceGeometry &geometry);
    ~ProcessingWindows();
    ProcessingWindows(const ProcessingWindows &) = delete;
    ProcessingWindows &operator=(const ProcessingWindows &) = delete;

    ProcPanel panel;
    std::unique_ptr<ProcScripts> scripts;
    PhaseRanges ranges;
    std::vector<std::string> funcTable;
    std::unique_ptr<PeakWindows> peaks;

    // Builds the phase controls and, with -process and an FID, the
    // processing panel, both packed below the canvas; defines the pop-ups
    // "phase", "proc" and "extraSettings". False without a toolkit.
    bool set_up(const std::string &path = ".proc");

    // Item handlers, by the item's label and key (see procpanel.tcl).
    int extra_toggle_proc(const std::string &label, const std::string &key, int value);
    int extra_num_item_proc(const std::string &label, const std::string &key);
    int extra_text_item_proc(const std::string &label, const std::string &key);
    int extra_phase_menu_proc(int axis, const std::string &entry);
    int extra_ext_menu_proc(const std::string &entry);
    int extra_butt_parse(const std::string &label, int key);
    int phase_parse(const std::string &label, int value);
    int phase_range_parse(const std::string &label);
    int proc_parse(const std::string &label);
    int nusfile_parse(const std::string &path);
    int procparmfileR_parse(const std::string &path);
    int procparmfileW_parse(const std::string &path);

    int set_phase_popup();
    int set_proc_popup();
    int readProc(const std::string &panelPath);

    // The Tcl array's values into the settings, and back.
    void pull();
    void push();

private:
    std::string var(const std::string &key) const;
    void setVar(const std::string &key, const std::string &value);
    bool eval(const std::string &script, std::string *result = nullptr);
    int pointCount() const;
    std::string phaseField(const std::string &label) const;
    void setPhaseField(const std::string &label, const std::string &value);
    void phasingOff();
    int phaseSlider(const std::string &key, int value);
    void buildPanel(const std::string &path);
    void buildPhaseControls(const std::string &path);
    void chosenName(const std::string &path, const char *what, std::string &name) const;
    ParmHooks startParmFile(const std::string &path, const char *label, std::string &name);
    void markChanged();

    Interaction &in_;
    FidState &fid_;
    SliceGeometry &geometry_;
    tk::App *app_ = nullptr;
    bool built_ = false, phaseBuilt_ = false, hasPanelPhase_ = false;
    std::string pendingLabel_;
    int pendingValue_ = 0;
};

// The display's X error handler: errors of the requests that set or get the
// input focus pass in silence; any other is reported on standard error and
// the program goes on. 0.
int errProc(Display *display, XErrorEvent *event);

// Sets up the processing windows of the display started with the
// interaction; null without a toolkit.
std::unique_ptr<ProcessingWindows> set_up_processing(Interaction &in, FidState &fid, SliceGeometry &geometry);

}  // namespace vl::lumsket
