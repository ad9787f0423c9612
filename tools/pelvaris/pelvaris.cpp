// pelvaris: Bruker serial data (fid and ser files of 3-, 4- or 8-byte words)
// to a Vorlund stream, data file or plane series, with the digital
// oversampling filter's delay either recorded for processing or corrected
// during conversion.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/convframe.h"
#include "convert/convopen.h"
#include "convert/convrun.h"
#include "convert/dmxfilter.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/namelist.h"
#include "core/version.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "ser2fid.h"

using namespace vl;

namespace {

constexpr const char *NAME = "Pelvaris";
constexpr const char *TAG = "bruk";

// The values index the formats table in printSummary, so a new format needs a name there too.
enum Format { AMX = 1, DMX = 2, AM = 3 };

// Acquisition-mode names for the digital filter.
constexpr KeywordList dspList[] = {
    {"States", 1}, {"States-TPPI", 1},    {"Complex", 1},  {"Sim", 1},           {"Simultaneous", 1},
    {"DQD", 3},    {"Real", 0},           {"TPPI", 0},     {"Seq", 2},           {"Sequential", 2},
    {"Bruk", 2},   {"Bruker", 2},         {"States-N", 1}, {"States-TPPI-N", 1}, {"Complex-N", 1},
    {"Sim-N", 1},  {"Simultaneous-N", 1}, {"DQD-N", 3},    {"Real-N", 0},        {"TPPI-N", 0},
    {"Seq-N", 2},  {"Sequential-N", 2},   {"Bruk-N", 2},   {"Bruker-N", 2},      {nullptr, 0}};

struct Options {
    std::string inName;
    // Megabytes shared by the input and output buffers; 0 or less sets no limit, and a whole plane
    // becomes one block.
    int memMB = 4;
    int extFlag = 0;
    Format format = AMX;
    int i2fFlag = 1;
    // Nonzero reads the first byte of a word as the most significant.
    int swapFlag = 0;
    int wordSize = 4;
    int byteOffset = 0;
    // Points beyond this magnitude are set to zero; 0 turns the clipping off.
    float threshold = 8e6f;
    int aqMode = 1;
    float grpdly = 0.0f;
    int decim = 0;
    // Kept apart from the value, because decim is also 0 when the flag is absent.
    bool decimGiven = false;
    int dspfvs = 10;
    float endScale = 1.0f;
    // Handed to dmxInit, so it has an effect with -DMX alone.
    int skip = 4;
    int zfFlag = 1;
};

void printHelp(const char *prog) {
    printBanner();
    std::fprintf(stderr, "Pelvaris: Bruker to Vorlund Conversion.\n");
    std::fprintf(stderr, "%s hdrFlags < brukSER > pipeFile\n", prog);
    const char *lines[] = {
        "General Flags:\n",
        " -in  inName     Input Bruker Serial File, Default stdin.\n",
        " -out outName    Output File or Template, Default stdout.\n",
        " -mem MB         Memory for One Block of Rows [4, 0 for Templates].\n",
        " -ov             Overwrite Existing Output.\n",
        " -ext / -noext   Keep Only the Valid Points of Each Row.\n",
        " -nodir          Suppress Directory Creation.\n",
        " -nofs           Suppress File Size Check.\n",
        " -verb           Verbose Mode.\n",
        " -nocheckArgs    Skip Checking for Unused Arguments.\n",
        "Bruker Format Flags (Use Only One):\n",
        " -AMX            AMX/DMX Data, Group Delay Left to Processing (Default).\n",
        " -DMX            Correct the Digital Filter During Conversion.\n",
        " -AM             AM Data, 3-Byte Words.\n",
        "Data Type Options:\n",
        " -i2f / -noi2f   Integer or Float Words [-i2f].\n",
        " -i2r / -noi2r   Force Integer or Float Words.\n",
        " -ws  bytes      Word Size: 3, 4 or 8 [4].\n",
        " -bo  bytes      Byte Offset at Start of Input [0].\n",
        " -bad threshold  Clip Points Beyond +/- Threshold, 0.0 for None [8e6].\n",
        "Byte-Swap Options:\n",
        " -swap / -noaswap  Big-Endian Words.\n",
        " -noswap / -aswap  Little-Endian Words (Default).\n",
        "Bruker Digital Filter Parameters from 'acqus':\n",
        " -aq_mod mode    Acquisition Mode (AQ_mod), Keyword or Number [1].\n",
        " -grpdly points  Group Delay (GRPDLY) [0.0].\n",
        " -decim  value   Decimation (DECIM), Required with -DMX.\n",
        " -dspfvs value   Firmware Version (DSPFVS) [10, 11 for DQD].\n",
        " -c      scale   First and Last Point Scale [1.0].\n",
        " -skip   points  Points Skipped in Head Correction, -1 for None [4].\n",
        " -zf / -nozf     Power-of-Two Transform Size [-zf].\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
    printHeaderHelp(prog);

    const char *notes[] = {
        "Notes:\n",
        " 1. Use -xN for the Total Real+Imag Words of Each Row in the File,\n",
        "    and -xT for the Valid Complex Points of Each Row.\n",
        " 2. The -DMX flag will perform an adjustment for digital oversampling\n",
        "    during conversion. It will reduce the size of the directly detected\n",
        "    dimension by about ~70 points. It implies the -ext flag.\n",
        " 3. Rows of the Serial File are Padded to Whole Blocks;\n",
        "    Use -xN for the Padded Size and -xT with -ext to Remove the Padding.\n",
        " 4. For 3D data, use an output template with one integer field\n",
        "    (such as fid/test%03d.fid).\n",
        " 5. For 4D data, use an output template with two integer fields\n",
        "    (such as fid/test%03d%03d.fid).\n",
    };
    // fputs is needed here: the template examples contain %03d, which a printf call would try to
    // expand.
    for (const char *line : notes) std::fputs(line, stderr);
}

// An acquisition mode by name or number; false when the text is neither.
bool lookupAqMode(const char *text, int *mode) {
    // A number is taken as it stands, without a check against the table, and loses its fraction:
    // "2.7" gives 2.
    if (isNumber(text)) {
        *mode = static_cast<int>(std::atof(text));
        return true;
    }
    // The row with a null name ends the table, so it must stay last. Names match in any letter
    // case, and *mode is left alone when nothing matches, which the -xMODE lookup in readOptions
    // depends on.
    for (const KeywordList *row = dspList; row->name; row++) {
        if (strcasecmp(row->name, text) == 0) {
            *mode = static_cast<int>(row->value);
            return true;
        }
    }
    return false;
}

// Reads Pelvaris's own flags; 0, or 1 after a message.
int readOptions(ConverterRun &run, Options &o) {
    // The order of the steps below matters: defaults that depend on other options are set after
    // those options are read and before the flag that overrides them.
    const int argc = run.argc;
    char **argv = run.argv;
    char inName[1024] = "";
    // A -in flag whose value cannot be read is an error, while an empty name leaves standard input
    // as the source.
    if (flagLoc(argc, argv, "-in") && !strArgD(argc, argv, "-in", inName)) return 1;
    if (inName[0]) o.inName = inName;
    const char *outName = run.outName.c_str();
    // Template output defaults to whole planes in memory. The -mem flag is read afterwards, so it
    // overrides either default.
    o.memMB = (isZFmt(outName) || isAZFmt(outName)) ? 0 : 4;
    intArgD(argc, argv, "-mem", &o.memMB);
    if (flagLoc(argc, argv, "-nocheckArgs")) run.checkArgs = false;

    // AMX is the default already, so its flag changes nothing here. If both others are given, -AM
    // wins because it is tested last.
    flagLoc(argc, argv, "-AMX");
    if (flagLoc(argc, argv, "-DMX")) o.format = DMX;
    if (flagLoc(argc, argv, "-AM")) o.format = AM;

    int ext = flagLoc(argc, argv, "-ext") != 0, noExt = flagLoc(argc, argv, "-noext") != 0;
    // -noext wins over both -ext and the extraction that -DMX implies.
    o.extFlag = !noExt && (ext || o.format == DMX);

    int i2r = flagLoc(argc, argv, "-i2r") != 0, noI2r = flagLoc(argc, argv, "-noi2r") != 0;
    int noI2f = flagLoc(argc, argv, "-noi2f") != 0;
    flagLoc(argc, argv, "-i2f");
    // -noi2r wins over the rest, then -i2r, then -noi2f. With none of them the words are integers.
    o.i2fFlag = (i2r || !noI2f) && !noI2r;

    int swap = flagLoc(argc, argv, "-swap") != 0, noASwap = flagLoc(argc, argv, "-noaswap") != 0;
    int noSwap = flagLoc(argc, argv, "-noswap") != 0;
    flagLoc(argc, argv, "-aswap");
    // -noswap wins over the other two. -noaswap turns swapping on, in spite of its name.
    o.swapFlag = (swap || noASwap) && !noSwap;

    intArgD(argc, argv, "-ws", &o.wordSize);
    // Set after -ws is read, so that AM data keeps 3-byte words whatever that flag says.
    if (o.format == AM) o.wordSize = 3;
    intArgD(argc, argv, "-bo", &o.byteOffset);
    fltArgD(argc, argv, "-bad", &o.threshold);
    // The sign is dropped because badClip applies the value on both sides of zero.
    if (o.threshold < 0) o.threshold = -o.threshold;

    // -xMODE is a header flag too, whose other modes leave the filter's
    // mode alone; -aq_mod names the filter's mode only.
    const char *mode = nullptr;
    if (ptrArgD(argc, argv, "-xMODE", &mode)) lookupAqMode(mode, &o.aqMode);
    // Read after -xMODE, so -aq_mod wins when both are given. Here an unknown name is an error,
    // whereas the line above ignores it.
    if (ptrArgD(argc, argv, "-aq_mod", &mode) && !lookupAqMode(mode, &o.aqMode)) {
        std::fprintf(stderr, "%s Error: unknown acquisition mode %s\n", NAME, mode);
        return 1;
    }
    fltArgD(argc, argv, "-grpdly", &o.grpdly);
    o.decimGiven = intArgD(argc, argv, "-decim", &o.decim) != 0;
    // The default follows the filter mode, so it has to come after both mode flags and before
    // -dspfvs.
    o.dspfvs = o.aqMode == 3 ? 11 : 10;
    intArgD(argc, argv, "-dspfvs", &o.dspfvs);
    fltArgD(argc, argv, "-c", &o.endScale);
    intArgD(argc, argv, "-skip", &o.skip);
    if (flagLoc(argc, argv, "-nozf")) o.zfFlag = 0;
    flagLoc(argc, argv, "-zf");

    if (o.format == DMX && !o.decimGiven) {
        std::fprintf(stderr, "%s Error: missing DMX -decim value.\n", NAME);
        return 1;
    }
    // ser2fid2D reads any size other than 8 or 4 as 3-byte words, so a wrong size has to be
    // stopped here.
    if (o.wordSize != 3 && o.wordSize != 4 && o.wordSize != 8) {
        std::fprintf(stderr, "%s Error: word size %d is not 3, 4 or 8.\n", NAME, o.wordSize);
        return 1;
    }
    if (o.byteOffset < 0) o.byteOffset = 0;
    return 0;
}

// Reads exactly `bytes` bytes: one request from a file, the retrying read
// from standard input; 0, or the failing read's status after `what`.
int readInput(int fd, bool isFile, uint8_t *buffer, int64_t bytes, const char *what) {
    // The usual case without -bo: a request for no bytes succeeds without touching the input.
    if (bytes <= 0) return 0;
    if (isFile) {
        if (dataReadC(fd, buffer, bytes) == 0) return 0;
        std::fprintf(stderr, "%s Error %s.\n", NAME, what);
        return 1;
    }
    if (dataReadCB(fd, buffer, bytes, 0, 0) == 0) return 0;
    std::fprintf(stderr, "%s Error %s (Pipe).\n", NAME, what);
    // A failed pipe read gives -1 and a failed file read 1. readBlock passes either on unchanged.
    return -1;
}

ConverterStyle brukerStyle() {
    ConverterStyle s;
    s.name = NAME;
    s.macroStem = "bruk_";
    s.opener = PlaneOpener::ZAIndex;
    return s;
}

// The Bruker side of a conversion, driven by runConverter through the overrides. The steps hand
// data on through the members: parseOptions fills o_, openInput sets inFd_, adjustHeader settles
// validSize_, allocate sizes the blocks and buffers, and readBlock uses them all. Changing the
// order would leave readBlock with the members' defaults.
class BrukerFormat : public ConverterFormat {
public:
    BrukerFormat() : ConverterFormat(brukerStyle()) {
        dmxNull();
        initDataIO();
    }
    ~BrukerFormat() override {
        dmxFree();
        // A run that stops early closes its input too.
        if (inFd_ != 0) dataClose(inFd_);
    }

    // The leading :: selects the free function; without it this member would be the one found by
    // name.
    void printHelp(const char *prog) override { ::printHelp(prog); }

    int parseOptions(ConverterRun &run) override { return readOptions(run, o_); }

    int openInput(ConverterRun &run) override {
        if (refuseDirectoryInput(run, o_.inName)) return 1;
        if (brukOpen(o_.inName.c_str(), &inFd_)) {
            std::fprintf(stderr, "%s Error Opening Input.\n", NAME);
            return 1;
        }
        return 0;
    }

    int setReshuffle(ConverterRun &run) override {
        return setSpecialModes(run, false, run.seriesFlag && run.dimCount >= 3, run.overwrite != 0);
    }

    void setStorageFlags(ConverterRun &run) override {
        float *hdr = run.hdr;
        if (run.seriesFlag) {
            setParm(hdr, FDPIPEFLAG, 0, 0.0f);
            // A 4D series with fmtCount 1 is marked as cubes and counts aSize files. Other series
            // count one file per plane.
            const bool cubes = run.dimCount == 4 && run.fmtCount == 1;
            setParm(hdr, FDCUBEFLAG, 0, cubes ? 1.0f : 0.0f);
            setParm(hdr, FDFILECOUNT, 0, static_cast<float>(cubes ? run.aSize : run.planeCount));
        } else {
            // Output that is not a series counts as a single file, and the pipe flag is set from
            // three dimensions up.
            setParm(hdr, FDPIPEFLAG, 0, run.dimCount >= 3 ? 1.0f : 0.0f);
            setParm(hdr, FDCUBEFLAG, 0, 0.0f);
            setParm(hdr, FDFILECOUNT, 0, 1.0f);
        }
    }

    // The digital-filter settings and the extraction size.
    int adjustHeader(ConverterRun &run) override {
        float *hdr = run.hdr;
        // The valid points of a row come from the header here, and the result is what readBlock
        // later cuts each row to.
        validSize_ = getParmI(hdr, NDAPOD, 1);
        // A valid size beyond the row would announce more points than each
        // row holds.
        if (validSize_ < 1 || validSize_ > run.xPoints) validSize_ = run.xPoints;

        if (o_.format == DMX) {
            // dmx2fid2D takes each row as a real half followed by an imaginary half, so real data
            // has no layout it could work on.
            if (run.quadType != 0) {
                std::fprintf(stderr, "%s Error: DMX conversion must be complex.\n", NAME);
                return 1;
            }
            int keep = 0;
            if (dmxInit(run.xPoints, validSize_, o_.skip, o_.zfFlag, o_.decim, o_.dspfvs, o_.grpdly, o_.endScale,
                        o_.aqMode, &keep)) {
                std::fprintf(stderr, "%s Error Initializing DMX conversion.\n", NAME);
                return 1;
            }
            // dmxInit reports in keep how many points remain usable. With none left there is
            // nothing to write, so the run stops before any output size is set from it.
            if (keep < 1) {
                std::fprintf(stderr, "%s Error: digital filter delay leaves no data in %lld points.\n", NAME,
                             static_cast<long long>(validSize_));
                return 1;
            }
            // A negative delay would announce more points than a row holds.
            if (keep > validSize_) keep = validSize_;
            // The header and validSize_ must agree: with 512 valid points and keep = 440, both
            // become 440.
            setParm(hdr, NDAPOD, 1, static_cast<float>(keep));
            validSize_ = keep;
        } else if (o_.decim != 0) {
            // For AMX and AM the points are not corrected; the delay is recorded in the header
            // instead. Without a decimation value there is nothing to work it out from, and the
            // header's filter fields stay as they were.
            float delay = 0.0f;
            getDMXVal(o_.aqMode, o_.decim, o_.dspfvs, &delay, o_.grpdly);
            setParm(hdr, FDDMXVAL, 0, delay);
            setParm(hdr, FDDMXFLAG, 0, 0.0f);
        }
        // Comes last because the DMX branch may have lowered validSize_. With -noext the row size
        // stays whole even though NDAPOD may be smaller.
        if (o_.extFlag) setParm(hdr, NDSIZE, 1, static_cast<float>(validSize_));
        return 0;
    }

    std::vector<InputNeed> inputNeeds(const ConverterRun &run) const override {
        // Size64 is applied before multiplying, so large data sets do not overflow int. Two planes
        // of 128 rows with 1024 complex 4-byte points need 256 * 1024 * 2 * 4 = 2097152 bytes,
        // plus the offset.
        const Size64 rows = Size64(run.planeCount) * run.ySize;
        return {{o_.inName, Size64(o_.byteOffset) + rows * run.xPoints * run.wordsPerPoint * o_.wordSize}};
    }

    int allocate(ConverterRun &run) override {
        const int64_t rowWords = run.xPoints * run.wordsPerPoint;
        chunkRows_ = run.ySize;
        if (o_.memMB > 0) {
            // Each word costs wordSize bytes of input and 4 bytes of output. With 4 MB and 4-byte
            // words that is 4194304 / 8 + 1024 = 525312 words, or 256 rows of 2048 words.
            int64_t fit = (static_cast<int64_t>(o_.memMB) * 1048576 / (o_.wordSize + 4) + 1024) / rowWords;
            if (fit < chunkRows_) chunkRows_ = fit;
        }
        // A row larger than the budget is still read whole. With 0 rows per block, readBlock would
        // never advance.
        if (chunkRows_ < 1) chunkRows_ = 1;

        // The byteOffset term makes room for the leading bytes, which readBlock reads into this
        // same buffer before the first row.
        if (!inBuf_.allocate(TAG, o_.wordSize * (4 * static_cast<int64_t>(o_.byteOffset) + rowWords * chunkRows_))) {
            std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
            return 1;
        }
        // The size is a count of floats, one for each input word, so wordSize does not appear.
        if (!outBuf_.allocate(TAG, 4 * static_cast<int64_t>(o_.byteOffset) + rowWords * chunkRows_)) {
            std::fprintf(stderr, "%s Error allocating output memory.\n", NAME);
            return 1;
        }
        return 0;
    }

    void printSummary(const ConverterRun &run) override {
        static const char *formats[] = {"", "AMX", "DMX", "AM"};
        std::fprintf(stderr, "\nBruker %s --> Vorlund Conversion.\n", formats[o_.format]);
        if (o_.inName.empty())
            std::fprintf(stderr, "Input File: Standard Input.\n");
        else
            std::fprintf(stderr, "Input File: %s\n", o_.inName.c_str());
        if (!run.outTemplate.empty())
            std::fprintf(stderr, run.seriesFlag ? "Output Template: %s\n" : "Output File: %s\n",
                         run.outTemplate.c_str());
        else if (!run.childCmd.empty())
            std::fprintf(stderr, "Output Macro: %s\n", run.macroPath.c_str());
        else
            std::fprintf(stderr, "Output File: Standard Output.\n");

        std::fprintf(stderr, "%dD Sizes: ", run.dimCount);
        const int64_t sizes[4] = {run.xPoints, run.ySize, run.zSize, run.aSize};
        for (int d = 1; d <= run.dimCount && d <= 4; d++) {
            const bool complex = getParmI(run.hdr, NDQUADFLAG, d) == 0;
            // The first dimension is held in complex points, so its size is doubled to count
            // words: 512 complex points print as 1024 Real+Imag. The other sizes print as they
            // are.
            const int64_t size = d == 1 && complex ? 2 * sizes[0] : sizes[d - 1];
            std::fprintf(stderr, "(%lld %s)", static_cast<long long>(size), complex ? "Real+Imag" : "Real");
        }
        std::fprintf(stderr, "\nByte Swap Mode: %s\n\n", o_.swapFlag ? "ON" : "OFF");
        std::fflush(stderr);
    }

    // Converts the next rows of the current plane, at most chunkRows_ of them, and marks the block
    // that ends the plane. With 300 rows per plane and chunkRows_ = 128, three calls deliver 128,
    // 128 and 44 rows.
    int readBlock(ConverterRun &run, const PlanePos &, Block &block) override {
        const bool isFile = !o_.inName.empty();
        // The leading bytes are read and dropped instead of being sought past, which works for a
        // pipe as well. The flag limits this to the first block, since later planes follow without
        // a gap.
        if (!offsetSkipped_) {
            offsetSkipped_ = true;
            if (int status = readInput(inFd_, isFile, inBuf_.get(), o_.byteOffset, "Positioning Input")) return status;
        }
        // Nothing left means that the previous plane is complete, or that this is the first call,
        // so a new plane begins.
        if (rowsLeft_ == 0) rowsLeft_ = run.ySize;
        const int n = static_cast<int>(rowsLeft_ < chunkRows_ ? rowsLeft_ : chunkRows_);
        const int64_t rowWords = run.xPoints * run.wordsPerPoint;
        if (int status = readInput(inFd_, isFile, inBuf_.get(), n * rowWords * o_.wordSize, "Reading Input"))
            return status;

        float *data = outBuf_.get();
        // Clipping happens inside this call, so the threshold applies to the values as stored,
        // before any filter correction.
        ser2fid2D(inBuf_.get(), data, run.xPoints, n, run.wordsPerPoint, run.quadType, o_.threshold, o_.wordSize,
                  o_.swapFlag, o_.i2fFlag, run.verbose);
        // Must run before the extraction below: it steps through rows of full length, which xExt2D
        // closes up.
        if (o_.format == DMX) dmx2fid2D(data, run.xPoints, n);
        int64_t floats = n * rowWords;
        if (o_.extFlag && validSize_ < run.xPoints) {
            // The real and imaginary halves of a complex row are cut as separate runs. Two rows of
            // 512 complex points kept to 440 make 4 runs, or 1760 floats.
            xExt2D(data, run.xPoints, validSize_, n * run.wordsPerPoint);
            floats = n * run.wordsPerPoint * validSize_;
        }
        rowsLeft_ -= n;
        rowsDone_ += n;
        // The block points into outBuf_, which the next call overwrites, so its data must be used
        // before then.
        block = {data, floats, rowsLeft_ == 0};
        return 0;
    }

    void showProgress(const ConverterRun &run, const PlanePos &, const Block &) override {
        if (!run.verbose) return;
        // The carriage return keeps the count on one line. rowsDone_ runs on across planes, to
        // match the total of planeCount * ySize.
        std::fprintf(stderr, "Slice %lld of %lld\r", static_cast<long long>(rowsDone_),
                     static_cast<long long>(run.planeCount * run.ySize));
        std::fflush(stderr);
    }

    void finish(ConverterRun &run) override {
        // The default threshold lies within the range of today's 32-bit
        // words: genuine points may have been zeroed, so say so.
        if (const int zeroed = badClipTotal())
            std::fprintf(stderr,
                         "Pelvaris Notice: %d point%s beyond +/- %g set to zero as bad points; "
                         "use -bad 0 to keep every point.\n",
                         zeroed, zeroed == 1 ? "" : "s", static_cast<double>(o_.threshold));
        if (inFd_ != 0) dataClose(inFd_);
        // Keeps the destructor from closing the same descriptor again.
        inFd_ = 0;
        if (getIODebugFlag()) showDebugIO(run.argc, run.argv);
    }

private:
    Options o_;
    // 0 means standard input, or nothing opened yet; neither is closed by this class.
    int inFd_ = 0;
    // Points kept of each row, from 1 to xPoints once adjustHeader has succeeded.
    int64_t validSize_ = 0;
    // Upper limit of rows in one block; the last block of a plane may hold fewer.
    int64_t chunkRows_ = 1;
    // Rows of the current plane still to be read; 0 makes the next readBlock start a new plane.
    int64_t rowsLeft_ = 0;
    int64_t rowsDone_ = 0;
    bool offsetSkipped_ = false;
    TalliedBuffer<uint8_t> inBuf_;
    TalliedBuffer<float> outBuf_;
};

}  // namespace

// The format object outlives the run, so its destructor can close an input that an early return
// left open.
int main(int argc, char **argv) {
    BrukerFormat format;
    return runConverter(argc, argv, format);
}
