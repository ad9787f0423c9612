// Processing scripts from the processing panel's settings: the temporary
// csh scripts that have the suite's script generators write the FT script
// (and, for non-uniformly sampled data, the NUS reconstruction script), the
// names of their results, running them in a terminal window, loading their
// results and projections for viewing, and the state that the panel's
// buttons show.
//
// The windows are the toolkit's: they bind their items to the values kept
// here and fill the hooks; a hook left empty is skipped, so everything here
// also runs without windows.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "display/lumdata.h"
#include "display/lumvars.h"
#include "display/procparm.h"

namespace vl::lumsket {

// The time-domain data set that the panel processes: its header and sizes.
struct FidView {
    const float *hdr = nullptr;
    int dimCount = 0;
    int ySize = 1, zSize = 1, aSize = 1;
};

// Items of the panel and of its settings window that are not parameter-file
// settings: the "Output:" field and the FID, resampled FID, mask and NUS
// schedule names. An empty optional is an item not built.
struct ScriptItems {
    TextItem outVal, fidVal, nusFidVal, maskVal, schedVal;
};

// What the panel's buttons show: true for the ready colour.
struct ScriptButtons {
    bool update = false;   // "Update Script"
    bool scripts = false;  // "Edit FT", "Edit NUS", "Execute FT", "Execute NUS"
    bool showFT = false;   // "Show FT" and the FT projections
    bool showNUS = false;  // "Show NUS" and the NUS projections
    bool showFID = false;  // "Show FID" and "Show Mask", resampling mode only
    bool strips = false;   // "Strips"
};

struct ScriptHooks {
    // A question with "Continue" and "Cancel": 1 for Continue.
    std::function<int(const std::string &text)> okay;
    // Reads the data named by vars.fileName in vars.dirName: 0, or a status.
    std::function<int()> readData;
    std::function<void()> drawDisp;
    std::function<void(const ScriptButtons &)> showButtons;
    // Per axis X, Y, Z, A: the LP items shown in the ready colour.
    std::function<void(const std::array<bool, 4> &)> showLPState;
    // Shows a script in the processing macro window; text is null when the
    // alternative editor is in use (it then opens the file itself).
    std::function<int(const std::string &name, const std::string *text)> showMacro;
    // The command panel's P0 and P1 value fields, none before they exist.
    std::function<std::optional<std::pair<std::string, std::string>>()> phaseFields;
    // The command panel's first-contour-level field.
    std::function<std::string()> firstHiText;
    std::function<void(const std::string &name)> updateZPlaneLoc;
    // The settings window shown or hidden; the file choosers of the "..."
    // buttons (1 FID, 2 mask, 3 schedule, 5 resampled FID) and the
    // parameter-file choosers (write false for reading).
    std::function<void(bool shown)> showSettings;
    std::function<void(int key)> fileChooser;
    std::function<void(bool write)> parmChooser;
};

// The sibling scripts that the generated scripts call, by their names.
struct SiblingScripts {
    static std::string ftGenerator(int dimCount);  // writes an FT script's lines
    static std::string projection(int dimCount);
    static std::string reconstruction(int mode, int dimCount);
    static constexpr const char *converter = "cmd2script";  // appends one command to a script
    static constexpr const char *resampling = "nusresample";
    static constexpr const char *strips = "stripplot";
};

class ProcScripts {
public:
    ProcScripts(DisplayVars &vars, ViewState &view, ProcPanel &panel, ScriptHooks hooks = {});

    FidView fid;
    ScriptItems items;
    std::string ftScriptName = "nmr_ft.com", nusScriptName = "nmr_nus.com";
    std::string ftOutName = "None", nusOutName = "None";
    std::string tmpScriptName = "tmp.com";
    int scriptNeedsUpdateFlag = 1, ftExecDoneFlag = 0, nusExecDoneFlag = 0;

    // The notify procedure of the panel's and settings window's buttons.
    int extra_butt_parse(const std::string &label, int key);

    int updateAutoProcScript();
    int getProcReconMode() const;
    int getProcNUSZFFlag() const;
    int execAutoProcFTScript();
    int execAutoProcNUSScript();
    int execStripScript();
    int editAutoProcScript(const std::string &name);
    int readAutoProcResult(const std::string &name) { return readAutoProcResult2(name, 0, 0); }
    int readAutoProcResult2(const std::string &name, int updateZ, int phase);
    int updateAutoProcPhase(int axis);
    int updateAutoProcLPState();
    int updateAutoProcOutNames();
    int showScriptUpdateStatus();

    // The temporary scripts that write the FT and NUS scripts into the
    // files named (the NUS one for a reconstruction mode 0 to 7).
    std::string ftTmpScript(const std::string &ftScript) const;
    std::string nusTmpScript(const std::string &nusScript, int mode) const;
    // The data that a "Show" button of a projection loads ("XY" ... "ZA").
    std::string projectionName(const std::string &plane, bool nus) const;
    ScriptButtons buttonStates() const;

private:
    bool hasPanel() const;
    void notice(const std::string &text) const;
    void errorNotice(const std::string &text) const;
    int okay(const std::string &text) const;
    int runScript(const std::string &script, const char *question, const char *failure, int &doneFlag);
    std::string auxWords() const;
    std::string resampleLine(const std::string &out) const;
    std::string exchangeFlag() const;

    DisplayVars &vars_;
    ViewState &view_;
    ProcPanel &panel_;
    ScriptHooks hooks_;
};

// The display's data reading for a loaded result: the one call into the
// display core's reading, kept here so that it changes in one place.
int readDisplayData(DisplayVars &vars, ViewState &view);

}  // namespace vl::lumsket
