/*
 * Turns the panel's settings into csh scripts, runs them and loads what they make into the
 * display. updateAutoProcScript() writes and runs a temporary script whose commands write the FT
 * script and, for NUS data, the reconstruction script; the exec methods run those, and
 * readAutoProcResult2() reads a result's header, picks the planes and redraws. extra_butt_parse()
 * drives these steps from button labels. ftOutName and nusOutName tie them together:
 * updateAutoProcOutNames() derives them, the script builders write them into the commands, and
 * loading and strip drawing read them back, so a name change needs a new build before a run. The
 * update and done flags carry progress between steps and decide the button colours.
 */
#include "display/procgen.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/inquire.h"
#include "display/genfile.h"
#include "display/notices.h"
#include "display/procscript.h"
#include "display/procsess.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

namespace vl::lumsket {

namespace {

// "None" in any letter case marks a name that is not set.
bool isNone(const std::string &text) { return strcasecmp(text.c_str(), "None") == 0; }

bool isAuto(const std::string &text) { return strcasecmp(text.c_str(), "Auto") == 0; }

// The fallback applies only to an item that was not built; a field that exists but is blank gives
// an empty string.
std::string textOf(const TextItem &item, const std::string &fallback) { return item ? *item : fallback; }

// The first file of a data set: a plane template filled with planes 1 and 1.
std::string firstFile(const std::string &name) {
    // A name without number formats is a single file and is used as it stands. "ft/test%03d.ft3"
    // becomes "ft/test001.ft3"; if filling fails, the template itself is returned and the caller's
    // header read reports the trouble.
    if (getFmtCount(name.c_str()) == 0) return name;
    char out[4096];
    return planeName(out, sizeof out, name.c_str(), 1, 1) == 0 ? std::string(out) : name;
}

// A name that the shell finds in the working directory when it has no
// directory part of its own.
std::string runnable(const std::string &name) {
    return shWord(name.find('/') == std::string::npos ? "./" + name : name);
}

// A generator that fails stops its temporary script, so that the script it
// was writing is not taken for a complete one.
constexpr const char *STOP_ON_FAILURE = "if ($status != 0) exit 1\n";

// A word that an echo in a csh script writes into another csh script.
std::string echoedWord(const std::string &text) { return cshWord(cshWord(text)); }

// The start of a temporary script that writes the script named (as a csh
// word): its first line.
std::string scriptHead(const std::string &out) { return "#!/bin/csh\n\necho '#\\!/bin/csh' >> " + out + "\n"; }

// The end of it: for 3D and 4D data the projection of the result into the
// directory given, then the script made runnable.
std::string scriptTail(const std::string &out, int dimCount, const std::string &result, const char *projDir) {
    std::string s;
    // 1D and 2D results get no projection step, only the chmod. The projection command is echoed,
    // not run, so it takes effect when the finished script runs; its result name therefore passes
    // through two shells and needs echoedWord().
    if (dimCount > 2)
        s += "echo >> " + out + "\necho " + SiblingScripts::projection(dimCount) + " -in " + echoedWord(result) +
             " -axis -outDir " + projDir + " >> " + out + "\n\necho >> " + out + "\n";
    return s + "chmod a+rx " + out + "\n";
}

// The pattern may hold one or two %s: printf ignores an argument that the pattern does not use, so
// b can stay empty. Text beyond 4199 bytes is cut off.
std::string format(const char *pattern, const std::string &a, const std::string &b = "") {
    char text[4200];
    snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

}  // namespace

std::string SiblingScripts::ftGenerator(int dimCount) { return "mkft" + std::to_string(dimCount) + "d"; }

std::string SiblingScripts::projection(int dimCount) { return "mkproj" + std::to_string(dimCount) + "d"; }

std::string SiblingScripts::reconstruction(int mode, int dimCount) {
    // Wendrix runs the IST script with -retain.
    static constexpr const char *METHODS[] = {"ist", "ist", "drevik", "hmsist", "nesta", "maxent", "mem", "ml"};
    // The clamp keeps the table index valid: mode -1 gives the first entry and 9 the last. Mode 2
    // with three dimensions gives "nusdrevik3d".
    const int m = std::clamp(mode, 0, 7);
    return std::string("nus") + METHODS[m] + std::to_string(dimCount) + "d";
}

// The variables, view and panel are held by reference, so they must outlive this object; the hooks
// are its own.
ProcScripts::ProcScripts(DisplayVars &vars, ViewState &view, ProcPanel &panel, ScriptHooks hooks)
    : vars_(vars), view_(view), panel_(panel), hooks_(std::move(hooks)) {}

// Methods that need the panel test this first and return 0 without acting, so a skipped call looks
// the same to the caller as a successful one.
bool ProcScripts::hasPanel() const { return vars_.extraPanelFlag && panel_.exists; }

void ProcScripts::notice(const std::string &text) const { showNotice(text); }

void ProcScripts::errorNotice(const std::string &text) const { showError(text); }

int ProcScripts::okay(const std::string &text) const {
    return hooks_.okay ? hooks_.okay(text) : getOkay(text, "Continue", "Cancel");
}

// Gives a method number from 0, or -1 for none. The two items count differently: nusRecon starts
// at 0, while extrap uses 0 for no extrapolation and so is shifted by one, making extrap 3 mode 2.
// For NUS data updateAutoProcScript() treats -1 as an error; for other data it just means that no
// method is added.
int ProcScripts::getProcReconMode() const {
    if (!panel_.exists) return -1;
    if (vars_.nusFlag) return panel_.nusRecon ? *panel_.nusRecon : -1;
    return panel_.extrap ? *panel_.extrap - 1 : -1;
}

// The extrap item has two uses: for NUS data it is read here as a zero-fill switch, for other data
// getProcReconMode() reads it as the choice of method.
int ProcScripts::getProcNUSZFFlag() const { return panel_.extrap.value_or(0); }

std::string ProcScripts::auxWords() const {
    const std::string aux = textOf(panel_.scriptAux, "");
    std::istringstream words(aux);
    std::string first, second;
    words >> first >> second;
    // Two words are read so that "None" counts as empty only when it stands alone; "None" followed
    // by anything else is passed on.
    if (first.empty() || (second.empty() && isNone(first))) return "";
    return cshWords(aux);
}

// For 3D data any nonzero setting swaps Y and Z; for 4D data 1 swaps Y and Z and 2 swaps Y and A.
// projectionName() relies on the same meanings, so the two must change together.
std::string ProcScripts::exchangeFlag() const {
    const int f = panel_.exchange.value_or(0);
    if (fid.dimCount == 3 && f != 0) return " -yz";
    if (fid.dimCount == 4 && f == 1) return " -yz";
    if (fid.dimCount == 4 && f == 2) return " -ya";
    return "";
}

// The temporary script only echoes this command into the script being built; the resampling itself
// happens when that script is run. This is why the file names are quoted for two shells.
std::string ProcScripts::resampleLine(const std::string &out) const {
    return std::string("echo ") + SiblingScripts::resampling + " -in " + echoedWord(vars_.fidName) + " -sample " +
           echoedWord(vars_.schedName) + " -out " + echoedWord(vars_.nusFIDName) + " -mask " +
           echoedWord(vars_.maskName) + " >> " + out + "\n\n";
}

// Names inside echoed lines are quoted twice with echoedWord(), but the generator's arguments only
// once with cshWord(), because the temporary script runs the generator itself.
std::string ProcScripts::ftTmpScript(const std::string &ftScript) const {
    const int n = fid.dimCount;
    const std::string out = cshWord(ftScript);
    const std::string in = vars_.resampleFlag ? vars_.nusFIDName : vars_.fidName;
    std::string s = scriptHead(out);
    if (vars_.resampleFlag) {
        s += "echo >> " + out + "\n\n";
        s += resampleLine(out);
    }
    s += SiblingScripts::ftGenerator(n);
    const std::string aux = auxWords();
    if (!aux.empty()) s += " " + aux;
    s += " -in " + cshWord(in) + " -out " + cshWord(ftOutName);
    // The resampled FID may not exist yet at this point, since its command has only been echoed
    // into the script, so the generator is also given the FID it comes from.
    if (vars_.resampleFlag) s += " -parent " + cshWord(vars_.fidName);
    if (vars_.pseudo3DFlag) s += " -pseudo3D";
    s += exchangeFlag();
    const std::string axisArgs = cshWords(axisProcParms(panel_, fid.hdr, n, 1, 0));
    if (!axisArgs.empty()) s += " " + axisArgs;
    if (!vars_.nusFlag) {
        static constexpr const char *EXTRAP[] = {" -nusZF -ist",    " -nusZF -ist -retain", " -nusZF -drevik",
                                                 " -nusZF -hmsIST", " -nusZF -nesta",       " -nusZF -maxent"};
        // Modes outside 0 to 5 add nothing, which also keeps the index inside the table. The
        // entries follow the order of reconstruction() and updateAutoProcOutNames(): extrap 1 is
        // mode 0 and adds " -nusZF -ist".
        const int mode = getProcReconMode();
        if (mode >= 0 && mode <= 5) s += EXTRAP[mode];
    }
    // The status test must directly follow the generator, because csh's $status holds the result
    // of the last command; an echo in between would replace it.
    s += " -append -list -noexec >> " + out + "\n" + STOP_ON_FAILURE + "\n";
    return s + scriptTail(out, n, ftOutName, "ftproj");
}

// Unlike the FT builder, this does not run a generator with its output redirected: the converter
// gets the target script's name and the whole reconstruction command as arguments. The mode should
// already be checked to lie in 0 to 7.
std::string ProcScripts::nusTmpScript(const std::string &nusScript, int mode) const {
    const int n = fid.dimCount;
    const std::string out = cshWord(nusScript);
    const std::string in = vars_.resampleFlag ? vars_.nusFIDName : vars_.fidName;
    const std::string mask = " -mask " + cshWord(vars_.maskName), sched = " -sample " + cshWord(vars_.schedName);
    const std::string result = " -out " + cshWord(nusOutName);
    std::string s = scriptHead(out);
    s += "echo                  >> " + out + "\n";
    if (vars_.resampleFlag) {
        s += resampleLine(out);
        s += "echo >> " + out + "\n\n";
    }
    s += std::string(SiblingScripts::converter) + " " + out + " -append " + SiblingScripts::reconstruction(mode, n);
    const std::string aux = auxWords();
    if (!aux.empty()) s += " " + aux;
    s += " -in " + cshWord(in);
    // The methods differ in how they learn which points were sampled: modes 2 and 3 take the
    // schedule, 4 and 5 both mask and schedule, the rest the mask. Modes 0 and 1 call the same
    // script, so -retain is what tells them apart.
    switch (mode) {
    case 0: s += mask + result; break;
    case 1: s += mask + result + " -retain"; break;
    case 2:
    case 3: s += sched + result; break;
    case 4:
    case 5: s += mask + sched + result; break;
    default: s += mask + result; break;
    }
    s += exchangeFlag();
    const std::string axisArgs = cshWords(axisProcParms(panel_, fid.hdr, n, 0, 1));
    if (!axisArgs.empty()) s += " " + axisArgs;
    if (getProcNUSZFFlag()) {
        s += " -nusZF";
    } else {
        // With zero filling off, each indirect axis that the data has also gets its own zf=0. 3D
        // data yields " -nonusZF -yNUSZF zf=0 -zNUSZF zf=0".
        s += " -nonusZF";
        if (n > 1) s += " -yNUSZF zf=0";
        if (n > 2) s += " -zNUSZF zf=0";
        if (n > 3) s += " -aNUSZF zf=0";
    }
    s += std::string("\n") + STOP_ON_FAILURE + "\n";
    return s + scriptTail(out, n, nusOutName, "nusproj");
}

// Deletes the old scripts, takes the names from the fields, builds the FT script and, for NUS
// data, the reconstruction script, then reports by looking for the files. Returns 1 for a missing
// FID name, a temporary script that cannot be written or an unknown mode; a generator that fails
// shows up only in the notice at the end.
int ProcScripts::updateAutoProcScript() {
    if (!hasPanel()) return 0;
    if (isNone(vars_.fidName)) {
        errorNotice("Error: No Input FID is specified.");
        return 1;
    }
    ftScriptName = textOf(panel_.ftScript, ftScriptName);
    nusScriptName = textOf(panel_.nusScript, nusScriptName);
    std::vector<std::string> old = {ftScriptName};
    if (vars_.nusFlag) old.push_back(nusScriptName);
    // The old scripts must go before the build: the file checks at the end take a script's
    // presence as proof that it was just made, and a leftover would pass for a new one.
    for (const std::string &name : old) {
        unlink(name.c_str());
        if (vars_.verbose)
            fprintf(stderr, "Attempted to Delete Script: %s Still Exists: %s\n", name.c_str(),
                    fileExists0(name.c_str()) ? "Yes" : "No");
    }
    // The output field names the final result, so for NUS data it sets the reconstruction's name
    // and leaves the FT name alone.
    if (items.outVal) (vars_.nusFlag ? nusOutName : ftOutName) = *items.outVal;
    if (items.nusFidVal) vars_.nusFIDName = *items.nusFidVal;
    if (items.schedVal) vars_.schedName = *items.schedVal;
    if (items.maskVal) vars_.maskName = *items.maskVal;

    // Each script is built under a fresh name by its temporary script and
    // renamed into place only when that ran to its end.
    auto build = [&](const std::string &script, auto makeText) {
        // The new file is closed at once because the temporary script appends to it by name. If it
        // cannot be created, 0 is returned here and the missing script is noticed by the checks
        // after the builds.
        PendingFile built(script);
        if (!built.ok() || built.close() != 0) return 0;
        // The text is made for the pending file's name, not the final one, so the commands in it
        // append to the file that commit() later renames.
        if (writeFileWhole(tmpScriptName, makeText(built.name())) != 0) {
            errorNotice("Error Opening Temporary Script.");
            return 1;
        }
        execPerm(vars_, tmpScriptName.c_str());
        // Without the commit the final name stays absent, which is how a failed run reaches the
        // file checks below.
        if (doSysCall(vars_, runnable(tmpScriptName).c_str(), 1, [this](const std::string &t) { errorNotice(t); }) == 0)
            built.commit();
        return 0;
    };
    if (build(ftScriptName, [this](const std::string &name) { return ftTmpScript(name); }) != 0) return 1;
    if (vars_.nusFlag) {
        const int mode = getProcReconMode();
        // Checked before the builder is called, since -1 comes back when no reconstruction item
        // was built.
        if (mode < 0 || mode > 7) {
            errorNotice("Error: Unknown Reconsruction Mode.");
            return 1;
        }
        if (build(nusScriptName, [this, mode](const std::string &name) { return nusTmpScript(name, mode); }) != 0)
            return 1;
    }
    if (vars_.verbose)
        fprintf(stderr, " Verbose Mode: Skipping Deletion of Temporary Script %s\n", tmpScriptName.c_str());
    else
        unlink(tmpScriptName.c_str());

    const bool ftMade = fileExists(ftScriptName.c_str());
    if (vars_.nusFlag) {
        if (ftMade && fileExists(nusScriptName.c_str()))
            notice(format("Created FT Script: %s NUS Script: %s", ftScriptName, nusScriptName) +
                   " Parameter Output: " + vars_.scriptParmName);
        else
            errorNotice(format("Error Creating FT Script %s and NUS Script %s", ftScriptName, nusScriptName));
    } else if (ftMade) {
        notice(format("Created FT Script: %s Parameter Output: %s", ftScriptName, vars_.scriptParmName));
    } else {
        errorNotice(format("Error Creating FT Script %s", ftScriptName));
    }
    // Results of an earlier run no longer belong to these scripts, so the done flags drop and the
    // buttons for the results lose their ready colour until the next run.
    scriptNeedsUpdateFlag = nusExecDoneFlag = ftExecDoneFlag = 0;
    showScriptUpdateStatus();
    return 0;
}

// Derives result names that reflect the method and options, so that runs with different settings
// tend to land in different places. Three or more dimensions give a directory of plane files,
// fewer give one file.
int ProcScripts::updateAutoProcOutNames() {
    if (!hasPanel()) return 0;
    // Chooses the digits of the plane number. One size above 511, or Y and Z or Z and A both above
    // 255, gives four: Y 300 with Z 300 uses %04d, Y 300 with Z 100 stays at %03d.
    const bool w4 = fid.ySize > 511 || fid.zSize > 511 || fid.aSize > 511 || (fid.ySize > 255 && fid.zSize > 255) ||
                    (fid.zSize > 255 && fid.aSize > 255);
    const std::string t = w4 ? "%04d" : "%03d";
    static constexpr const char *BASES[] = {"ist", "wendrix", "drevik", "hms_ist", "nesta", "maxent", "mem", "ml"};
    const int mode = getProcReconMode();
    std::string base = mode >= 0 && mode <= 7 ? BASES[mode] : vars_.nusFlag ? "nusft" : "ft";
    if (vars_.nusFlag && !getProcNUSZFFlag()) base += "_nonuszf";
    if (vars_.resampleFlag) {
        // Takes the schedule's name from its first underscore to the end, any extension included:
        // with "sched_b" the base "ist" becomes "ist_b". Without an underscore nothing is added.
        const size_t under = vars_.schedName.find('_');
        if (under != std::string::npos) base += vars_.schedName.substr(under);
    }
    int lp = 0;
    // Counts only the indirect axes that the data has; X, axis 0, is left out. Below, only whether
    // the count is above zero matters.
    const int lpAxes = fid.dimCount >= 4 ? 3 : fid.dimCount == 3 ? 2 : fid.dimCount == 2 ? 1 : 0;
    for (int axis = 1; axis <= lpAxes; axis++) lp += panel_.axis[static_cast<size_t>(axis)].lpFlag.value_or(0) != 0;

    std::string ext;
    // The pseudo-3D test comes before the plain 3D one so that such data gets .ft2 planes. An
    // extension left empty sends 2D and 1D data to the single-file names.
    if (fid.dimCount >= 4)
        ext = ".ft4";
    else if (vars_.pseudo3DFlag)
        ext = ".ft2";
    else if (fid.dimCount == 3)
        ext = ".ft3";
    if (!ext.empty()) {
        const std::string planes = "/test" + t + ext;
        // For 3D data with three-digit planes, NUS with mode 0 and zero filling gives
        // "ft/test%03d.ft3" and "ist/test%03d.ft3". Other data has one name: mode 2 with linear
        // prediction gives "dreviklp/test%03d.ft3", and no method gives "lp/" or "ft/".
        if (vars_.nusFlag) {
            ftOutName = "ft" + planes;
            nusOutName = base + planes;
        } else if (mode >= 0) {
            ftOutName = base + (lp > 0 ? "lp" : "") + planes;
        } else {
            ftOutName = (lp > 0 ? "lp" : "ft") + planes;
        }
    } else if (fid.dimCount == 2) {
        if (vars_.nusFlag) {
            ftOutName = "test.ft2";
            nusOutName = base + ".ft2";
        } else if (mode >= 0) {
            ftOutName = base + (lp > 0 ? "lp" : "") + ".ft2";
        } else {
            ftOutName = lp > 0 ? "lp.ft2" : "test.ft2";
        }
    } else {
        ftOutName = "test.ft1";
        if (vars_.nusFlag) nusOutName = base + ".ft1";
    }
    // updateAutoProcScript() reads this field back, so a name that the user types after this point
    // wins over the derived one.
    if (items.outVal) items.outVal = vars_.nusFlag ? nusOutName : ftOutName;
    return 0;
}

// Serves both scripts: question and failure are patterns with one %s for the script's name, and
// doneFlag refers to the FT or NUS done flag, which buttonStates() reads. A command that fails
// leaves the flag as it was.
int ProcScripts::runScript(const std::string &script, const char *question, const char *failure, int &doneFlag) {
    if (okay(format(question, script))) {
        const std::string command = vars_.execName + " " + shWord(script);
        if (doSysCall(vars_, command.c_str(), 1, [this](const std::string &t) { errorNotice(t); }) != 0) {
            errorNotice(format(failure, script));
            return 0;
        }
    }
    doneFlag = 1;
    showScriptUpdateStatus();
    return 0;
}

int ProcScripts::execAutoProcFTScript() {
    if (isNone(vars_.fidName)) {
        errorNotice("Error: No Input FID is specified.");
        return 1;
    }
    return runScript(ftScriptName, "Execute FT Script %s", "Error Executing FT Script %s", ftExecDoneFlag);
}

int ProcScripts::execAutoProcNUSScript() {
    return runScript(nusScriptName, "Execute NUS Script %s", "Error Executing NUS Script %s", nusExecDoneFlag);
}

int ProcScripts::execStripScript() {
    const std::string &out = vars_.nusFlag ? nusOutName : ftOutName;
    if (fid.dimCount != 3 || isNone(out)) return 0;
    char hi[64];
    // The field's text is turned into a number and printed again, so the command gets a plain
    // decimal: "2.5e4" becomes 25000.000000, and text that is not a number becomes 0.000000.
    snprintf(hi, sizeof hi, "%f", hooks_.firstHiText ? atof(hooks_.firstHiText().c_str()) : 0.0);
    std::string command = std::string(SiblingScripts::strips);
    const std::string options = textOf(panel_.stripArgs, "");
    if (!options.empty()) command += " " + cshWords(options);
    command += " -thisIn ";
    if (!vars_.nusFlag || vars_.resampleFlag)
        command += shWord(ftOutName) + " -projDir ftProj  -currentHi " + hi;
    else
        command += shWord(nusOutName) + " -projDir nusProj -currentHi " + hi + " -nus";
    if (vars_.verbose) fprintf(stderr, "Executing Strip Command: %s\n", command.c_str());
    // The command runs only after Continue; a Cancel ends the test early and so raises no error
    // notice.
    if (okay("Draw Strips") &&
        doSysCall(vars_, command.c_str(), 1, [this](const std::string &t) { errorNotice(t); }) != 0)
        errorNotice("Error Executing Strip Drawing: " + command);
    return 0;
}

int ProcScripts::editAutoProcScript(const std::string &name) {
    if (!fileExists(name.c_str())) {
        errorNotice("Error finding script " + name);
        return 1;
    }
    vars_.macroName = name;
    if (vars_.altTextFlag) {
        if (hooks_.showMacro) hooks_.showMacro(name, nullptr);
        return 0;
    }
    std::ifstream in(name);
    std::string text;
    // getline drops the line end and one is put back, so text whose last line had none gains one.
    for (std::string line; std::getline(in, line);) text += line + "\n";
    // Reaching the end of the file sets the eof and fail bits but not the bad bit, so the normal
    // end of the loop is not taken for an error.
    if (in.bad()) {
        errorNotice("Error reading script " + name);
        return 1;
    }
    if (hooks_.showMacro) return hooks_.showMacro(name, &text);
    return 0;
}

int readDisplayData(DisplayVars &vars, ViewState &view) { return set_up_data2(vars, view); }

// Loads a file or plane template: the header of its first file decides which planes to show, then
// the name is stored for the display and the data is read and drawn. A header that cannot be read
// returns 1 before any display state changes; otherwise the status of the data read is returned,
// after the redraw.
int ProcScripts::readAutoProcResult2(const std::string &name, int updateZ, int phase) {
    if (!hasPanel()) return 0;
    const std::string first = firstFile(name);
    std::array<float, 512> hdr{};
    if (rdFDATA(first.c_str(), hdr.data()) != 0) {
        errorNotice("Error Reading Header in Processed Data " + name);
        return 1;
    }
    // The clamp keeps an odd header value within the one to four dimensions handled below.
    const int d = std::clamp(static_cast<int>(getParm(hdr.data(), FDDIMCOUNT, 0)), 1, 4);
    const int pipe = getParmI(hdr.data(), FDPIPEFLAG, 0), cube = getParmI(hdr.data(), FDCUBEFLAG, 0);
    const int zSize = std::max(getParmI(hdr.data(), NDSIZE, 3), 1),
              aSize = std::max(getParmI(hdr.data(), NDSIZE, 4), 1);
    const int zFreq = getParmI(hdr.data(), NDFTFLAG, 3), aFreq = getParmI(hdr.data(), NDFTFLAG, 4);
    // Copies the X phases from the processed header into fields that still say "Auto"; values
    // typed by the user stay. The scripts are then marked for an update, whether or not a field
    // changed.
    if (phase) {
        const float p0 = getParm(hdr.data(), NDP0, 1), p1 = getParm(hdr.data(), NDP1, 1);
        char text[64];
        for (auto [item, value] : {std::pair{&panel_.axis[0].p0, p0}, std::pair{&panel_.axis[0].p1, p1}}) {
            if (!*item || !isAuto(**item)) continue;
            snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
            *item = text;
        }
        scriptNeedsUpdateFlag = 1;
    }
    // How many dimensions are viewed together: 3D data in separate plane files is shown as 2D, and
    // 4D data as 3 for a cube, 4 for a stream when the view is in pipe mode, otherwise 2.
    int shown = d;
    if (d == 3 && !pipe) shown = 2;
    if (d == 4) shown = cube ? 3 : view_.pipeFlag ? 4 : 2;
    // A transformed axis opens at its middle plane, size 64 at plane 32, while a time-domain axis
    // keeps the current plane. Size 1 gives 0 here, which the clamp below raises to 1.
    if (shown > 2 && zFreq) vars_.zPlane = zSize / 2;
    if (shown > 3 && aFreq) vars_.aPlane = aSize / 2;
    if (updateZ && shown == 3 && hooks_.updateZPlaneLoc) hooks_.updateZPlaneLoc(name);

    view_.currentPlane = (vars_.aPlane - 1) * zSize + vars_.zPlane;
    vars_.zPlane = std::clamp(vars_.zPlane, 1, zSize);
    vars_.aPlane = std::clamp(vars_.aPlane, 1, aSize);
    showScriptUpdateStatus();
    view_.newDataFile = 1;
    // Splits at the last slash and keeps the template, not its first file: "ft/test%03d.ft3" gives
    // directory "ft" and file "test%03d.ft3". A name without a slash belongs to ".".
    const size_t slash = name.rfind('/');
    vars_.dirName = slash == std::string::npos ? std::string(".") : name.substr(0, slash);
    vars_.fileName = slash == std::string::npos ? name : name.substr(slash + 1);
    view_.prevInName = "None";
    setFullName(vars_, view_);
    const int status = hooks_.readData ? hooks_.readData() : readDisplayData(vars_, view_);
    if (hooks_.drawDisp) hooks_.drawDisp();
    return status;
}

// Carries the phase set on the displayed data back to the P0 and P1 fields of the matching FID
// axis. The axis counts from 0 while header dimensions count from 1.
int ProcScripts::updateAutoProcPhase(int axis) {
    const auto fields = hooks_.phaseFields ? hooks_.phaseFields() : std::nullopt;
    if (!hasPanel() || axis < 0 || axis >= 4 || !fields || axis >= fid.dimCount) {
        if (vars_.verbose) fprintf(stderr, "Skipping updateAutoProcPhase\n");
        return 0;
    }
    scriptNeedsUpdateFlag = 1;
    showScriptUpdateStatus();
    float p0 = static_cast<float>(atof(fields->first.c_str())), p1 = static_cast<float>(atof(fields->second.c_str()));
    const float *hdr = view_.fdata.data();
    const int dim = axis + 1;
    const std::string label = getParmStr(hdr, NDLABEL, dim);
    const float x1 = getParm(hdr, NDX1, dim), xn = getParm(hdr, NDXN, dim), ftSize = getParm(hdr, NDFTSIZE, dim);
    // The displayed data may be a region, points x1 to xn, of the full transform, so the phase
    // line is extended over the full size. With x1 101, xn 201, size 401, P0 10 and P1 50, the
    // slope is 0.5 per point, giving P0 -40 and P1 200; at point 101 that is again 10. Equal
    // limits are excluded because they would divide by zero.
    if ((x1 != 0 || xn != 0) && x1 != xn && p1 != 0) {
        const float s = p1 / (xn - x1);
        p0 -= (x1 - 1) * s;
        p1 = (ftSize - 1) * s;
    }
    char t0[64], t1[64];
    // The displayed data already carries the header's phase, so the new correction is added to it:
    // 30 in the header and -40 from above give "-10.0".
    snprintf(t0, sizeof t0, "%.1f", static_cast<double>(p0 + getParm(hdr, NDP0, dim)));
    snprintf(t1, sizeof t1, "%.1f", static_cast<double>(p1 + getParm(hdr, NDP1, dim)));
    // Axes are matched by label, not by position, since their order in the processed data can
    // differ from the FID's. With no match in range the fields stay unchanged.
    const int fidAxis = fid.hdr ? getAxis(fid.hdr, label.c_str()) : 0;
    if (fidAxis >= 1 && fidAxis <= fid.dimCount) {
        AxisItems &items = panel_.axis[static_cast<size_t>(fidAxis - 1)];
        if (items.p0) items.p0 = t0;
        if (items.p1) items.p1 = t1;
        if (vars_.verbose) fprintf(stderr, "Updating updateAutoProcPhase dim %d %s\n", fidAxis, label.c_str());
    }
    return 0;
}

int ProcScripts::updateAutoProcLPState() {
    std::array<bool, 4> ready{};
    // Starts at Y, so the entry for X stays false.
    for (size_t axis = 1; axis < 4; axis++) ready[axis] = panel_.axis[axis].lpFlag.value_or(0) != 0;
    if (hooks_.showLPState) hooks_.showLPState(ready);
    return 0;
}

// The update button and the script buttons are opposites, so only one side is ready at a time.
// With resampling either finished script makes the strips ready; otherwise it takes the script
// that makes the final result.
ScriptButtons ProcScripts::buttonStates() const {
    ScriptButtons b;
    b.update = scriptNeedsUpdateFlag != 0;
    b.scripts = !b.update;
    b.showFT = ftExecDoneFlag != 0;
    b.showNUS = nusExecDoneFlag != 0;
    if (vars_.resampleFlag) {
        b.showFID = vars_.nusResampleValid != 0;
        b.strips = ftExecDoneFlag || nusExecDoneFlag;
    } else {
        b.strips = vars_.nusFlag ? nusExecDoneFlag != 0 : ftExecDoneFlag != 0;
    }
    return b;
}

int ProcScripts::showScriptUpdateStatus() {
    if (!hasPanel()) return 0;
    if (vars_.verbose)
        fprintf(stderr, scriptNeedsUpdateFlag ? "Setting Status: Script Needs Update.\n"
                                              : "Setting Status: Script Does Not Need Update.\n");
    if (hooks_.showButtons) hooks_.showButtons(buttonStates());
    return 0;
}

// Maps a plane as the user names it to the file written after the axis exchange: swap the letters,
// then put them back in X, Y, Z, A order. In 4D with exchange 2, Y and A trade places, so "YZ"
// becomes AZ and is read from projZA.dat, while "YA" keeps its name.
std::string ProcScripts::projectionName(const std::string &plane, bool nus) const {
    const std::string dir = nus ? "nusproj/" : "ftproj/";
    const std::string &whole = ftOutName;
    const int f = panel_.exchange.value_or(0);
    auto proj = [&](const char *p) { return dir + "proj" + p + ".dat"; };
    if (fid.dimCount == 3) {
        if (plane == "XY") return proj(f ? "XZ" : "XY");
        if (plane == "XZ") return proj(f ? "XY" : "XZ");
        if (plane == "YZ") return proj("YZ");
        return whole;
    }
    if (fid.dimCount == 4) {
        if (plane == "XY") return proj(f == 0 ? "XY" : f == 1 ? "XZ" : "XA");
        if (plane == "XZ") return proj(f == 0 || f == 2 ? "XZ" : "XY");
        if (plane == "XA") return proj(f == 0 || f == 1 ? "XA" : "XY");
        if (plane == "YZ") return proj(f == 0 || f == 1 ? "YZ" : "ZA");
        if (plane == "YA") return proj(f == 0 || f == 2 ? "YA" : "ZA");
        if (plane == "ZA") return proj(f == 0 ? "ZA" : f == 1 ? "YA" : "YZ");
    }
    return whole;
}

// Buttons are told apart by their label text, so changing a label in the panel means changing it
// here too; the key matters only for the "..." choosers. Returns 0 whatever the action's outcome.
int ProcScripts::extra_butt_parse(const std::string &label, int key) {
    if (vars_.debugFlag) fprintf(stderr, "Extra Button Key: %d Command: %s\n", key, label.c_str());
    if (label.empty()) return 0;
    // Planes 1 and 2 are kept and higher ones go back to 1, so a position chosen in a processed
    // result is not carried over to the FID or mask.
    auto resetPlanes = [this] {
        if (vars_.zPlane > 2) vars_.zPlane = 1;
        if (vars_.aPlane > 2) vars_.aPlane = 1;
    };
    auto is = [&label](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(), [&](const char *n) { return label == n; });
    };
    if (is({"Update Script", "Update"})) {
        updateAutoProcScript();
    } else if (is({"Edit Script", "Edit FT"})) {
        editAutoProcScript(ftScriptName);
    } else if (is({"Edit NUS"})) {
        editAutoProcScript(nusScriptName);
    } else if (is({"Execute Script", "Execute FT"})) {
        if (execAutoProcFTScript() == 0) {
            // Set before the load because loading refreshes the buttons, and "Show FID" takes its
            // colour from this flag in resampling mode. The load then also fills "Auto" phases
            // from the new header.
            vars_.nusResampleValid = 1;
            readAutoProcResult2(ftOutName, 1, 1);
        }
    } else if (is({"Execute NUS"})) {
        if (execAutoProcNUSScript() == 0) {
            vars_.nusResampleValid = 1;
            readAutoProcResult2(nusOutName, 1, 1);
        }
    } else if (is({"Settings ..."})) {
        if (hooks_.showSettings) hooks_.showSettings(true);
    } else if (is({"Read Parameters ...", "Save Parameters ..."})) {
        // The two labels share this branch, and the first letter tells saving from reading.
        const bool write = label[0] == 'S';
        if (write && isNone(vars_.scriptParmName)) vars_.scriptParmName = "procParm.txt";
        if (hooks_.parmChooser) hooks_.parmChooser(write);
    } else if (is({"Done"})) {
        if (hooks_.showSettings) hooks_.showSettings(false);
    } else if (is({"Show FID"})) {
        resetPlanes();
        readAutoProcResult(vars_.resampleFlag ? vars_.nusFIDName : vars_.fidName);
    } else if (is({"Show Mask"})) {
        resetPlanes();
        readAutoProcResult(vars_.maskName);
    } else if (is({"Show FT", "FT"})) {
        readAutoProcResult(ftOutName);
    } else if (is({"Show NUS", "NUS"})) {
        readAutoProcResult(nusOutName);
    } else if (is({"Strips"})) {
        execStripScript();
    } else if (is({"..."})) {
        if ((key >= 1 && key <= 3) || key == 5) {
            if (hooks_.fileChooser) hooks_.fileChooser(key);
        }
    } else {
        // The projection buttons: "Show XY" or "XY", "Show NUS XY" or "NUS XY".
        std::string plane = label.rfind("Show ", 0) == 0 ? label.substr(5) : label;
        const bool nus = plane.rfind("NUS ", 0) == 0;
        if (nus) plane = plane.substr(4);
        // The plane is checked against this list first, because projectionName() answers an
        // unknown one with the FT data's name instead of an error.
        static constexpr const char *PLANES[] = {"XY", "XZ", "XA", "YZ", "YA", "ZA"};
        if (std::find(std::begin(PLANES), std::end(PLANES), plane) != std::end(PLANES))
            readAutoProcResult(projectionName(plane, nus));
        else
            fprintf(stderr, "Unknown Extra Button. Key: %d Command: %s\n", key, label.c_str());
    }
    return 0;
}

}  // namespace vl::lumsket
