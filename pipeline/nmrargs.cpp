// The flags common to every processing function, the general help, and the
// lookup of the function in the table.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/token.h"
#include "pipeline/nmraux.h"
#include "pipeline/uproc.h"

namespace vl {

namespace {

// Each text brings its own newline, because printTexts adds none. The help is split over three
// arrays since the -sto and -to lines between them hold a number that is known only at run time.
const char *const generalHelp[] = {
    "Optional Flags:\n",
    " -in   inName  Vorlund Format Input File Name.\n",
    " -out  outName Vorlund Format Output File Name.\n",
    " -ov           Force Overwrite of Existing Data.\n",
    " -nodir        Suppress Creation of Output Directory.\n",
    " -nofs         Suppress File Size Check.\n",
    " -tty          Suppress Check for I/O to TTY.\n",
    " -inPlace      Allows in-place processing.\n",
    " -none         Argument with No Effect (Also -NONE).\n",
    "Data Type Adjustment; Select Only One:\n",
    "Deleting Imaginary Data:\n",
    " -xi    Delete Imaginaries;\n",
    "        Complex Data Only.\n",
    " -dt    Delete Imaginaries;\n",
    "        Hypercomplex (Double Block) Only.\n",
    " -di    Delete Current Imaginaries;\n",
    "        Hypercomplex or Complex Data.\n",
    "Creating Empty Imaginary Data:\n",
    " -ai    Create Imaginaries;\n",
    "        Real Data Only.\n",
    " -ad    Create Hypercomplex Imaginaries;\n",
    "        Complex Data Only.\n",
    " -ac    Create Current Imaginaries;\n",
    "        Real or Complex Data.\n",
    "Processing or Pass-Through of a Selected Region:\n",
    " -select  Y1 YN ...  Specification of Region Limits.\n",
    " -outside            Process vectors outside region.\n",
    " -inside             Process vectors inside region;\n",
    "                     (Default).\n",
    "Report Modes:\n",
    " -verb        verboseLevel               [2]\n",
    " -inc         verboseIncrement          [16]\n",
    " -dbg         debugReportLevel           [0]\n",
    " -noSig       Suppress Signal Catching.\n",
    " -X11         X11 is available for reports.\n",
    " -checkArgs   Check for Unused Arguments (Default).\n",
    " -nocheckArgs No Checking for Unused Arguments.\n",
    "Help Text:\n",
    " -help    Prints help text; use the\n",
    "          -fn fnName switch for more.\n",
    " -allHelp Prints help text for all\n",
    "          functions (requires -help).\n",
    "Parallel Processing:\n",
    " -client  serverListName\n",
    " -server  portFileName\n",
    " -sID     serverID\n",
    " -inSock  inSocketPort\n",
    " -outSock outSocketPort\n",
    " -path    pathName          [$cwd]\n",
    " -smt     serverMaxTries    [-1]\n",
};

const char *const ioHelp[] = {
    "Header Control:\n",
    " -inHdr   inHdrName      Use Name or !cmnd.\n",
    " -outHdr  outHdrName     Use Name, !cmnd, or 'none'.\n",
    " -inSwap                 Byte Swap of Input  ON.\n",
    " -outSwap                Byte Swap of Output ON.\n",
    " -fdata   loc1 parm1...  Parameter/Value List.\n",
    " -title   tStr           Sets Title in Header.\n",
    "I/O Control:\n",
    " -noRd    Suppress Reading of Input.\n",
    " -noWr    Suppress Writing of Output.\n",
    " -buff    ioBuffCount       [0]\n",
    " -ibuff   inputBuffCount    [0]\n",
    " -obuff   outputBuffCount   [0]\n",
    " -mt      maxTries          [-1] (Currently Ignored).\n",
    "Override NMR_IO_TIMEOUT Environment Variable (See Below):\n",
};

const char *const envHelp[] = {
    "Override NMR_IO_SELECT Environment Variable (See Below):\n",
    " -ioSelect                       Use select() for Blocking I/O.\n",
    " -noioSelect                     Suppress use of select().\n",
    "I/O Environment Variables:\n",
    " NMR_AUTOSWAP     [0 or 1]  Auto-Byte Swap NMR Data.\n",
    " NMR_FSCHECK      [0 or 1]  Check File System for Sufficient Space.\n",
    " NMR_BLOCKING_WR  [0 or 1]  Perform All Writes in Blocking Mode.\n",
    " NMR_DEBUG_IO     [0 or 1]  Tally I/O Debug Information.\n",
    " NMR_IO_SELECT    [0 or 1]  Use select() System Call Between Retries.\n",
    " NMR_IO_TIMEOUT   [0]       Retry select() Timeout in usec.\n",
    "\n",
    "Processing Functions:\n",
};

// The array's length is taken from its type, so the lists need no null at the end. A plain pointer
// will not compile here.
template <size_t N>
void printTexts(const char *const (&lines)[N]) {
    for (const char *line : lines) fputs(line, stderr);
}

// The first blank-separated word of a names column or of a -fn value.
void firstWord(const char *text, char *out, size_t size) {
    // A null text, or one of blanks only, leaves the empty string stored here, since sscanf then
    // writes nothing. The width 1023 is fixed in the format and does not follow size, so the
    // buffer must hold at least NAME_BUFF_SIZE (1024) characters. A longer word is cut to 1023.
    out[0] = '\0';
    if (text) sscanf(text, "%1023s", out);
    out[size - 1] = '\0';
}

// Whole words are compared, with case: in "AB ABC" the name "ABC" is found, but "BC" and "ab" are
// not. An empty name matches no row, because a word of length 0 ends the loop before the
// comparison.
bool namesContain(const char *names, const char *name) {
    char word[NAME_BUFF_SIZE];
    for (const char *p = names; *p;) {
        while (*p == ' ') p++;
        size_t n = strcspn(p, " ");
        // Only blanks were left after the last word; without this stop, p would already be at the
        // end with nothing to compare.
        if (n == 0) break;
        // A word too long for the buffer is passed over, not cut, so a shortened form cannot match
        // by accident.
        if (n < sizeof word) {
            memcpy(word, p, n);
            word[n] = '\0';
            if (strcmp(word, name) == 0) return true;
        }
        p += n;
    }
    return false;
}

// One line per name and alias of every row.
void showShortList(const FuncInfo *table) {
    // The table ends at the row that has neither module nor names. Any row before it needs names
    // that are not null, since the inner loop reads them at once.
    char word[NAME_BUFF_SIZE];
    for (const FuncInfo *row = table; row->module || row->names; row++) {
        bool first = true;
        for (const char *p = row->names; *p;) {
            while (*p == ' ') p++;
            size_t n = strcspn(p, " ");
            if (n == 0) break;
            snprintf(word, sizeof word, "%.*s", static_cast<int>(n), p);
            // Only the first name of a row gets "-fn"; its aliases get three blanks, which keeps
            // the columns aligned and shows that they belong to the row above.
            fprintf(stderr, " %3s %-9s %-40s %-s\n", first ? "-fn" : "   ", word, row->summary, row->title);
            first = false;
            p += n;
        }
    }
}

// Every row with its own help, each module asked in CODE_ARGS with the
// current words, which hold -help.
void showLongList(const FuncInfo *table, DataInfo *d) {
    // The name is saved because the loop points d->fnName at the local rowName, which is gone
    // after the return. An exit added to the loop must restore it too.
    char *savedName = d->fnName;
    char rowName[NAME_BUFF_SIZE];
    for (const FuncInfo *row = table; row->module || row->names; row++) {
        fprintf(stderr, "--------------------------");
        fprintf(stderr, "--------------------------\n");
        fprintf(stderr, "%s: %s.\n", row->names, row->title);
        fprintf(stderr, "Arguments: %s\n", *row->summary ? row->summary : "None.");
        // A row with an empty summary has just printed "None." and its module is not called. For
        // the others the module's status is dropped: with -help it is 1 by the protocol, and
        // stopping there would end the list after one function.
        if (*row->summary && row->module) {
            fprintf(stderr, "Outline:\n\n");
            firstWord(row->names, rowName, sizeof rowName);
            d->fnName = rowName;
            d->sliceCode = CODE_ARGS;
            row->module(d);
        }
        fprintf(stderr, "\n");
    }
    d->fnName = savedName;
}

// Everything goes to standard error, as standard output is the default path of the data. With
// allHelp the modules read their words from d, not from the caller's argc and argv, so argCount
// and argList must be set beforehand.
void showGeneralHelp(const char *progName, bool allHelp, DataInfo *d) {
    printBanner();
    fprintf(stderr, "\n");
    fprintf(stderr, "NMR Stream Processing:\n");
    fprintf(stderr, "%s -fn fnName [fnArgs]", progName);
    fprintf(stderr, " < inFile > outFile\n");
    printTexts(generalHelp);
    fprintf(stderr, " -sto     serveruSecTimeOut [%d]\n", getDefTimeout());
    printTexts(ioHelp);
    fprintf(stderr, " -to      to                [%d]  Timeout in usec.\n", getDefTimeout());
    printTexts(envHelp);
    if (allHelp)
        showLongList(getFuncList(), d);
    else
        showShortList(getFuncList());
    showPluginInfo();
}

// The data-type adjustment flags exclude each other.
int readTypeFlags(int argc, char **argv, DataInfo *d) {
    // Pairing each flag with a pointer to its member lets one loop both set the fields and count
    // the flags. Giving -xi and -di makes the count 2 and the run stops; one flag or none passes.
    struct TypeFlag {
        const char *flag;
        int DataInfo::*field;
    };
    const TypeFlag flags[] = {{"-xi", &DataInfo::xiFlag}, {"-dt", &DataInfo::dtFlag}, {"-di", &DataInfo::diFlag},
                              {"-ai", &DataInfo::aiFlag}, {"-ad", &DataInfo::adFlag}, {"-ac", &DataInfo::acFlag}};
    int count = 0;
    for (const TypeFlag &f : flags) count += logArgD(argc, argv, f.flag, &(d->*f.field));
    if (count > 1) {
        fprintf(stderr, "Vorlund Error: Flags are exclusive:\n");
        fprintf(stderr, " -xi -dt -di -ai -ad -ac\n");
        return 1;
    }
    return 0;
}

// A name for one of the caller's buffers: 1 when stored, 0 when the flag is
// absent, -1 when the argument library refused the value (too long; it has
// said so). A refused name must stop the run: going on without it would
// read or write somewhere else than asked.
int nameArg(int argc, char **argv, const char *flag, char *buffer) {
    // A flag that strArgD did not take but that still has a word after it counts as refused. When
    // the flag is the last word, at + 1 equals argc and the result is 0, as if it were absent.
    if (strArgD(argc, argv, flag, buffer)) return 1;
    const int at = flagLoc(argc, argv, flag);
    return at > 0 && at + 1 < argc ? -1 : 0;
}

// A client or server exchanges blocks: both counts at least 1, then equal.
void balanceBuffers(DataInfo *d) {
    // Counts of 0 and 8 become 1 and 8 here, then 8 and 8. Raising them first means that two zeros
    // end as 1 and 1.
    if (d->inputBuffCount < 1) d->inputBuffCount = 1;
    if (d->outputBuffCount < 1) d->outputBuffCount = 1;
    const int larger = d->inputBuffCount > d->outputBuffCount ? d->inputBuffCount : d->outputBuffCount;
    d->inputBuffCount = d->outputBuffCount = larger;
}

}  // namespace

// Fills d and the caller's buffers from the common flags, finds the function's row and copies it
// to funcInfo, then lets the module read its own flags. The result is 0 only when the module gives
// 0; help also ends with 1. The caller must supply pathName with NAME_BUFF_SIZE characters and a
// d->msgBuff of that size.
int getparams(int argc, char **argv, FuncInfo *funcInfo, DataInfo *d, char *pathName, char *portFileName,
              char *serverListName, int *fsCheck, int *ttyOK) {
    // These buffers belong to the instance's records, so the name pointers set in d below stay
    // valid after this function returns.
    NameBuffers &names = nameBuffers(d);
    // This is the name looked up when none of -fn, -y, -z and -a is given.
    char wanted[NAME_BUFF_SIZE] = "NULL";
    *fsCheck = 1;
    *ttyOK = 0;
    pathName[0] = portFileName[0] = serverListName[0] = '\0';

    const bool help = flagLoc(argc, argv, "-help") != 0;
    if (help) d->quietFlag = 1;
    const bool allHelp = flagLoc(argc, argv, "-allHelp") != 0;

    // Only -fn leads past this point: "-fn name -help" goes on to the module, which prints its own
    // text, while "-y -help" still gives the general help.
    if (help && !flagLoc(argc, argv, "-fn")) {
        showGeneralHelp(argv[0], allHelp, d);
        return 1;
    }

    // The value is optional: "-verb 5" gives 5, while "-verb -ov" or a final "-verb" gives 2.
    // Testing the next word first keeps a flag from being read as the number.
    if (int at = flagLoc(argc, argv, "-verb")) {
        if (at + 1 >= argc || isFlag(argv[at + 1]))
            d->verboseLevel = 2;
        else
            intArgD(argc, argv, "-verb", &d->verboseLevel);
    }
    notLogArgD(argc, argv, "-noverb", &d->verboseLevel);
    intArgD(argc, argv, "-dbg", &d->debugLevel);
    intArgD(argc, argv, "-inc", &d->verboseIncrement);

    for (int i = 1; i < argc; i++)
        if (argv[i] && strcasecmp(argv[i], "-none") == 0) getNthArg(argc, argv, i);

    int stdBuff = 0;
    if (intArgD(argc, argv, "-stdinBuff", &stdBuff)) setStdBufIn(stdBuff);
    if (intArgD(argc, argv, "-stdoutBuff", &stdBuff)) setStdBufOut(stdBuff);

    // Inside is the default, and as -inside is tested last it wins over -outside. Without -select
    // both are ignored and the mode stays 0.
    if (flagLoc(argc, argv, "-select")) {
        d->selectMode = 1;
        if (flagLoc(argc, argv, "-outside")) d->selectMode = 2;
        if (flagLoc(argc, argv, "-inside")) d->selectMode = 1;
    }

    logArgD(argc, argv, "-inPlace", &d->inPlace);
    logArgD(argc, argv, "-X11", &d->x11Flag);
    logArgD(argc, argv, "-ov", &d->overwrite);
    notLogArgD(argc, argv, "-nodir", &d->makeDir);
    notLogArgD(argc, argv, "-nofs", fsCheck);
    logArgD(argc, argv, "-tty", ttyOK);
    // Working in place means writing over an existing file, so -inPlace needs no -ov beside it.
    if (d->inPlace) d->overwrite = 1;

    // Both names are read before either result is checked, so two refused names are both reported.
    // Absent names leave the pointers in d null, which the comparison below tests.
    const int inGiven = nameArg(argc, argv, "-in", names.inName);
    const int outGiven = nameArg(argc, argv, "-out", names.outName);
    if (inGiven < 0 || outGiven < 0) return 1;
    if (inGiven) d->inName = names.inName;
    if (outGiven) d->outName = names.outName;
    // Two spellings of one file are in-place work too: opened as a new
    // output, the file would be emptied before it is read.
    if (d->inName && d->outName && (strcmp(d->inName, d->outName) == 0 || sameFile(d->inName, d->outName)))
        d->inPlace = 1;

    d->inHdrName = ptrArg(argc, argv, "-inHdr");
    d->outHdrName = ptrArg(argc, argv, "-outHdr");

    if (readTypeFlags(argc, argv, d)) return 1;

    intArgD(argc, argv, "-mt", &d->maxTries);
    intArgD(argc, argv, "-to", &d->ioTimeout);
    intArgD(argc, argv, "-delay", &d->exitDelay);
    intArgD(argc, argv, "-smt", &d->serverMaxTries);
    intArgD(argc, argv, "-sto", &d->serverTimeout);
    // The common count comes first so that the single ones can override it: "-buff 8 -obuff 2"
    // gives 8 and 2, which a client or server later evens out to 8 and 8.
    int buffCount = 0;
    if (intArgD(argc, argv, "-buff", &buffCount)) d->inputBuffCount = d->outputBuffCount = buffCount;
    intArgD(argc, argv, "-ibuff", &d->inputBuffCount);
    intArgD(argc, argv, "-obuff", &d->outputBuffCount);

    logArgD(argc, argv, "-inSwap", &d->inSwap);
    logArgD(argc, argv, "-outSwap", &d->outSwap);
    notLogArgD(argc, argv, "-noWr", &d->writeFlag);
    notLogArgD(argc, argv, "-noRd", &d->readFlag);
    if (flagLoc(argc, argv, "-ioSelect")) setIOSelect(1);
    if (flagLoc(argc, argv, "-noioSelect")) setIOSelect(0);

    // The first flag present decides, so -fn beats -y, then -z, then -a. The last three are short
    // forms of function names.
    if (flagLoc(argc, argv, "-fn"))
        firstWord(ptrArg(argc, argv, "-fn"), wanted, sizeof wanted);
    else if (flagLoc(argc, argv, "-y"))
        strcpy(wanted, "TP");
    else if (flagLoc(argc, argv, "-z"))
        strcpy(wanted, "ZTP");
    else if (flagLoc(argc, argv, "-a"))
        strcpy(wanted, "ATP");
    // This must precede the search, because namesContain compares with case.
    raiseStr(wanted);

    const FuncInfo *found = nullptr;
    // The first matching row wins, so a name listed in two rows reaches only the earlier one.
    for (const FuncInfo *row = getFuncList(); row->module || row->names; row++)
        if (namesContain(row->names, wanted)) {
            found = row;
            break;
        }
    if (!found) {
        snprintf(d->msgBuff, NAME_BUFF_SIZE, "Vorlund Error, unknown function %s.", wanted);
        showInfo(d);
        return 1;
    }
    // The word the user gave is kept, not the row's first name, so a module that serves several
    // aliases can tell which was asked for.
    memcpy(names.fnName, wanted, sizeof wanted);
    d->fnName = names.fnName;
    *funcInfo = *found;

    // The working directory is the default and must be stored before -path, which replaces it. A
    // directory name that does not fit the buffer makes getcwd fail and ends the run.
    if (!getcwd(pathName, NAME_BUFF_SIZE)) {
        fprintf(stderr, "Vorlund Error extracting working dir.\n");
        return 1;
    }
    if (nameArg(argc, argv, "-path", pathName) < 0) return 1;

    // One port is enough for socket mode; the other stays -1. The zero counts replace whatever the
    // buffer flags set.
    if (intArgD(argc, argv, "-inSock", &d->inSocketPort)) {
        d->serverMode = 3;
        d->inputBuffCount = d->outputBuffCount = 0;
    }
    if (intArgD(argc, argv, "-outSock", &d->outSocketPort)) {
        d->serverMode = 3;
        d->inputBuffCount = d->outputBuffCount = 0;
    }
    // These come after the socket flags, so their mode replaces 3 and balanceBuffers lifts the
    // zero counts to 1. With both given, the server mode is set last and stays.
    const int clientGiven = nameArg(argc, argv, "-client", serverListName);
    const int serverGiven = nameArg(argc, argv, "-server", portFileName);
    if (clientGiven < 0 || serverGiven < 0) return 1;
    if (clientGiven) {
        d->serverMode = 1;
        balanceBuffers(d);
    }
    if (serverGiven) {
        intArgD(argc, argv, "-sID", &d->serverID);
        d->serverMode = 2;
        balanceBuffers(d);
        // A server is started with the client's other words, -verb among them, so its reports
        // follow -dbg instead.
        d->verboseLevel = d->debugLevel;
    }

    // A row may have names without a module, as the search accepts it; such a function cannot run.
    if (!funcInfo->module) return 1;
    // The module goes last because it may rely on the common fields, such as quietFlag and fnName,
    // being set.
    d->sliceCode = CODE_ARGS;
    return funcInfo->module(d);
}

}  // namespace vl
