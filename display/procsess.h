// Processing the active 1D slice through a child process: the session over
// two pipes in status-byte stream form, the "recvSlice" command that hands
// the display a finished 1D, and the display's one runner for outside
// commands.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumvars.h"
#include "display/slice.h"

namespace vl::lumsket {

// The display's slice table; slot 0 is the active slice.
struct SliceTable {
    std::array<SliceRecord, MAX_SLICES> list;
    int count = 0;
};

// What a session needs of the drawing side. Each hook may be left empty
// (nothing is drawn), which is how the session runs without a window.
struct ProcHooks {
    std::function<void(const std::string &)> notice;  // modal error notice
    std::function<void(int undraw)> drawSliceList;
    std::function<void()> clear2DAxis;
    std::function<void()> draw2DAxis;
    std::function<void()> showFocusBox;
    std::function<void()> phasingOff;           // phaseFlag 0, "Phasing:" Off
    std::function<int(int axis)> psSliceList;   // re-applies the axis's phase
    std::function<int(SliceRecord &)> draw1DS;  // screen points; their count
    std::function<void(int)> mouseOff;
};

// The drawing area and 1D placement that a new slice takes.
struct SliceGeometry {
    int dataXMin = 0, dataXMax = 0, dataYMin = 0, dataYMax = 0;
    float yAxisOffset = 0, yOffsetInc = 0.1f;
};

class ProcessingSession {
public:
    ProcessingSession(DisplayVars &vars, ViewState &view, SliceTable &slices, SliceGeometry &geometry,
                      ProcHooks hooks = {});
    ~ProcessingSession();
    ProcessingSession(const ProcessingSession &) = delete;
    ProcessingSession &operator=(const ProcessingSession &) = delete;

    int procActiveSlice(int mode);
    int procPipeOpen(int mode);
    int updateProcHeader();
    int sendProcHeader();
    int recvProcHeader();
    int sendProcData();
    int recvProcData();
    int sendProcEnd();
    int procPipeClose();
    int recvSlice(int argc, char **argv);
    int workAlloc(int count);

    // The pipeline command field's text and the pipeline program.
    std::string nmrVal;
    std::string pipelineName = "vorlund";

    std::array<float, 512> fdataX{};
    std::vector<float> work1, work2;
    int procPID = -1, procInUnit = -1, procOutUnit = -1, headerSent = 0;
    int axisLoc = 0, currentSize = 0, currentQuad = 1;

private:
    void notice(const std::string &text) const;
    void verboseLine(const char *text) const;
    float sliceScale(float minVal, float maxVal, int vertical) const;
    void drawPoints(SliceRecord &slice) const;
    // fdataX made the header of a one-vector stream with status bytes, of
    // the quad state given.
    void sessionHeader(int quad);

    DisplayVars &vars_;
    ViewState &view_;
    SliceTable &slices_;
    SliceGeometry &geometry_;
    ProcHooks hooks_;
    FILE *procInStream_ = nullptr, *procOutStream_ = nullptr;
};

// Runs an outside command in the mode of vars.useSysCall (1 system, 2 print
// for a reading csh, 3 fork); wait 0 puts a system command in the
// background. 0, or 1 after "Error executing system command.".
int doSysCall(const DisplayVars &vars, const char *command, int wait,
              const std::function<void(const std::string &)> &notice = {});
// Reaps forked commands that have ended (the notifier's child-wait duty).
int reapSysCalls();

// Makes a generated script executable by its owner. 0, or 1.
int execPerm(const DisplayVars &vars, const char *path);

}  // namespace vl::lumsket
