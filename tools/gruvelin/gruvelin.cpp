// gruvelin: Varian FID files of one to four dimensions to a Vorlund stream,
// data file or plane series; the sizes and modes come from the header
// flags (checked against the Varian file header's FID size), the word size
// and type from the Varian file header, the nesting of the FIDs from the
// acquisition-order code.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/convframe.h"
#include "convert/convopen.h"
#include "convert/convrun.h"
#include "convert/varian.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "core/version.h"
#include "format/buildhdr.h"
#include "format/fdatap.h"

using namespace vl;

namespace {

constexpr const char *NAME = "Gruvelin";
constexpr const char *TAG = "var";
// About this many bytes of widened records are read and converted at a time.
constexpr int64_t CHUNK_BYTES = 1 << 20;

// Handed to the base class when VarianFormat is constructed. setReshuffle spells out the same var_
// stem in its own file names, so the two belong together.
ConverterStyle varianStyle() {
    ConverterStyle s;
    s.name = NAME;
    s.macroStem = "var_";
    s.sequentialX = false;
    s.opener = PlaneOpener::PlaneNumber;
    s.seriesBounds = true;
    return s;
}

void printFlagHelp(const char *prog) {
    printBanner();
    std::fprintf(stderr, "Gruvelin: Varian to Vorlund Conversion.\n");
    std::fprintf(stderr, "%s hdrFlags < varData > pipeFile\n", prog);
    const char *lines[] = {
        "General Flags:\n",
        " -in  inName       Varian Input (Required for 4D Data).\n",
        " -out outTemplate  Vorlund Output File or Template.\n",
        "                   Template Required for 3D and 4D.\n",
        " -nofs             No File Size Check.\n",
        " -nodir            Suppress Creation of Directory.\n",
        " -shuf             Use Shuffling Macros (Default).\n",
        " -noshuf           Suppress Shuffling Macros.\n",
        " -verb             Verbose Mode On.\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
    printVarianSwapHelp();
    const char *headerLines[] = {
        "Varian Header Flags:\n",
        " -hdr              Use Varian Header Data (Default).\n",
        " -nohdr            Don't Use Varian Header.\n",
        " -hw    hSize [8]  Header Size in Four-Byte Words.\n",
        " -pw    pSize [7]  Pad Size in Four-Byte Words.\n",
        " -info             Show Header Info on stdout,\n",
        "                   Don't Convert Data.\n",
        " -tcl              Show Header Info in TCL Format.\n",
        "Options Set Via Varian Header:\n",
        " -i2r              Convert Integer to Real.\n",
        " -noi2r            No Integer to Real Conversion.\n",
        " -short            Input is Two-Byte Data.\n",
        " -long             Input is Four-Byte Data.\n",
        " -dsp              Input is floating-point DSP data;\n",
        "                    (Same as -noi2r).\n",
    };
    for (const char *line : headerLines) std::fputs(line, stderr);
}

void printOrderHelp() {
    const char *lines[] = {
        "Special Varian Format Flags:\n",
        " -sign              Use Sign Adjustment (Default).\n",
        " -nosign            Suppress Sign Adjustment.\n",
        " -aqORD  aqOrd  [0] Acquisition Order Code:\n",
        "     0 = 2D d2,phase\n",
        "     0 = 3D d3,d2,phase2,phase\n",
        "     0 = 4D d4,d3,d2,phase3,phase2,phase\n",
        "     1 = 3D d3,d2,phase,phase2\n",
        "     1 = 4D d4,d3,d2,phase,phase2,phase3\n",
        "     2 = 4D d3,d2,d4,phase3,phase2,phase\n",
        "\n",
        "Notes:\n",
        " 1. Output names for 3D data can be either single\n",
        "    files (such as test.fid) or 2D series templates\n",
        "    (such as fid/test%03d.fid).\n",
        "\n",
        " 2. Output names for 4D data can be either single\n",
        "    files (such as test.fid) or 3D cube templates\n",
        "    (such as fid/test%03d.fid) or 2D series templates\n",
        "    (such as fid/test%03d%03d.fid).\n",
        " 3. In the case of 4D data, an explicit input file must\n",
        "    be specified, input cannot be from a pipe.\n",
        "\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

// The seven lines of the header report, plain or as Tcl commands.
void printReport(FILE *out, const VarianHeader &h, bool tcl) {
    // The same format strings serve both forms: a FID size of 1024 is shown as "FIDSize:" and the
    // number, or as a Tcl "set FIDSize" command without the colon.
    const char *set = tcl ? "set " : "";
    const char *colon = tcl ? "" : ":";
    std::fprintf(out, "%sLengthType%s %s\n", set, colon, h.isLong() ? "long" : "short");
    std::fprintf(out, "%sWordType%s   %s\n", set, colon, h.isFloat() ? "float" : "int");
    std::fprintf(out, "%sQuadType%s   %s\n", set, colon, h.isComplex() ? "complex" : "real");
    std::fprintf(out, "%sWordSize%s   %d\n", set, colon, h.wordSize);
    std::fprintf(out, "%sFIDSize%s    %d\n", set, colon, h.fidSize);
    std::fprintf(out, "%sFIDCount%s   %d\n", set, colon, h.fidCount);
    std::fprintf(out, "%sExpCount%s   %d\n", set, colon, h.expCount);
}

// The later flag of each pair wins: on when `on` is given, off when `off` is.
void applyPair(int argc, char **argv, const char *on, const char *off, bool &value) {
    if (flagLoc(argc, argv, on)) value = true;
    // Tested second, so the off form takes effect when both are given, wherever they stand on the
    // command line. With neither flag the value keeps the default that the caller put in.
    if (flagLoc(argc, argv, off)) value = false;
}

// The Varian side of a conversion. parseOptions puts the flags into layout_, openInput replaces
// the word size and type by those of the file header, and adjustHeader adds the sizes and
// component counts. allocate and readBlock work from the finished layout, so they have to come
// after these.
class VarianFormat : public ConverterFormat {
public:
    VarianFormat() : ConverterFormat(varianStyle()) {}

    void printHelp(const char *prog) override {
        printFlagHelp(prog);
        printHeaderHelp(prog);
        printOrderHelp();
    }

    // Starts from defaults and lets flags override them; where several flags touch one setting,
    // the order of the tests below decides and not the order on the command line. Returns 1 for
    // values that cannot be used.
    int parseOptions(ConverterRun &run) override {
        const int argc = run.argc;
        char **argv = run.argv;
        const char *name = nullptr;
        if (ptrArgD(argc, argv, "-in", &name)) inName_ = name;
        if (inName_.size() > 1023) return 1;

        applyPair(argc, argv, "-tcl", "-notcl", tcl_);
        bool sign = true, shuffle = true;
        applyPair(argc, argv, "-sign", "-nosign", sign);
        applyPair(argc, argv, "-shuf", "-noshuf", shuffle);
        layout_.sign = sign;
        shuffle_ = shuffle;
        int hw = 8, pw = 7;
        // A header size of 0 means that there is no header to read, though an explicit -hdr
        // further down turns reading on again.
        if (intArgD(argc, argv, "-hw", &hw) && hw == 0) useHeader_ = false;
        intArgD(argc, argv, "-pw", &pw);
        if (int loc = flagLoc(argc, argv, "-info")) {
            info_ = true;
            // openInput prints the report only in verbose mode, so it is switched on here; a
            // -noverb, looked at further down, still switches it off.
            run.verbose = 1;
            // The word after -info is an output file unless it is itself a flag: "-info out.txt"
            // writes to out.txt, while "-info -tcl" leaves infoName_ empty and the report goes to
            // stdout.
            const char *next = loc + 1 < argc ? argv[loc + 1] : nullptr;
            if (next && !isFlag(next)) infoName_ = getNthArg(argc, argv, loc + 1);
        }
        // The -swap pair is tested after the -aswap pair and so overrides it: "-aswap -swap" ends
        // with swapping on.
        bool swap = true;
        if (flagLoc(argc, argv, "-aswap")) swap = false;
        if (flagLoc(argc, argv, "-noaswap")) swap = true;
        applyPair(argc, argv, "-swap", "-noswap", swap);
        layout_.swap = swap;
        applyPair(argc, argv, "-hdr", "-nohdr", useHeader_);
        // -dsp is only a default for the pair that follows, so -i2r given with it wins. Like the
        // word size below, this setting lasts only if no file header is read.
        bool i2r = true;
        if (flagLoc(argc, argv, "-dsp")) i2r = false;
        applyPair(argc, argv, "-i2r", "-noi2r", i2r);
        layout_.i2r = i2r;
        bool shortWords = false;
        applyPair(argc, argv, "-short", "-long", shortWords);
        layout_.wordSize = shortWords ? 2 : 4;
        bool overwrite = true;
        applyPair(argc, argv, "-ov", "-noov", overwrite);
        run.overwrite = overwrite ? 1 : 0;
        bool verbose = run.verbose != 0;
        applyPair(argc, argv, "-verb", "-noverb", verbose);
        run.verbose = verbose ? 1 : 0;
        intArgD(argc, argv, "-aqORD", &layout_.aqOrd);
        flagLoc(argc, argv, "-ne");

        if (hw < 0 || pw < 0) {
            std::fprintf(stderr, "%s Error: header and pad sizes must not be negative.\n", NAME);
            return 1;
        }
        if (layout_.aqOrd < 0 || layout_.aqOrd > 2) {
            std::fprintf(stderr, "%s Error: acquisition order code %d is not 0, 1 or 2.\n", NAME, layout_.aqOrd);
            return 1;
        }
        layout_.hdrWords = hw;
        layout_.padWords = pw;
        return 0;
    }

    // Opens the input, takes the file header off its front and lets it correct the layout. With
    // -info it reports the header and asks the run to stop.
    int openInput(ConverterRun &run) override {
        if (refuseDirectoryInput(run, inName_)) return 1;
        if (varOpen(inName_.c_str(), &fd_)) {
            std::fprintf(stderr, "%s Error Opening Input.\n", NAME);
            return 1;
        }
        // With no header the word size and type from the flags stand, and headerRead_ stays false,
        // which also skips the FID size check in adjustHeader.
        if (!useHeader_) return 0;
        // This is only a notice: the read below takes VARIAN_HDR_BYTES whatever -hw says.
        if (layout_.hdrWords != 8) std::fprintf(stderr, "%s Notice: bad internal header size.\n", NAME);
        unsigned char raw[VARIAN_HDR_BYTES];
        if (int status = dataReadCB(fd_, raw, sizeof raw, 0, 0)) {
            std::fprintf(stderr,
                         inName_.empty() ? "%s Error Reading Input Stream.\n" : "%s Error Reading Input File.\n", NAME);
            return status;
        }
        // Set only after a full read. It later tells inputNeeds and readBlock whether header bytes
        // lie before the data, and adjustHeader whether there is a FID size to compare.
        headerRead_ = true;
        readVarianHeader(raw, layout_.swap, header_);
        // Comes before the check of the word size, so the header of a file that cannot be
        // converted can still be shown.
        if (info_) {
            if (run.verbose) report();
            run.stop = true;
            return 0;
        }
        // Only 2-byte integers and 4-byte integers or floats are Varian words.
        if ((header_.wordSize != 2 && header_.wordSize != 4) || (header_.wordSize == 2 && header_.isFloat())) {
            std::fprintf(stderr, "%s Error: Varian words of %d bytes (%s) cannot be read.\n", NAME, header_.wordSize,
                         header_.isFloat() ? "float" : "int");
            return 1;
        }
        // The file's own header overrides -short, -long, -dsp and the -i2r pair; floating-point
        // words need no conversion from integer.
        layout_.wordSize = header_.wordSize;
        layout_.i2r = !header_.isFloat();
        if (run.verbose) {
            std::fprintf(stderr, "\nVarian Format: %s %s %s, %d Bytes per Point.\n",
                         header_.isLong() ? "Long" : "Short", header_.isFloat() ? "Floating-Point" : "Integer",
                         header_.isComplex() ? "Complex Data" : "Real Data", header_.wordSize);
            std::fprintf(stderr, "Varian Sizes:  %d Total Points per FID, %d FIDs, %d %s.\n", header_.fidSize,
                         header_.fidCount, header_.expCount, header_.expCount == 1 ? "Experiment" : "Experiments");
        }
        std::fflush(stderr);
        return 0;
    }

    // Collects one macro for each indirect axis whose quadrature code is 3 or 4 and, if there are
    // any, passes them to buildReshuffle; otherwise a 4D template goes through the series writer
    // and other output needs nothing.
    int setReshuffle(ConverterRun &run) override {
        if (run.dimCount >= 4 && inName_.empty()) {
            std::fprintf(stderr, "%s Error: 4D Data requires -in argument.\n", NAME);
            return 1;
        }
        static const char *axisLetters[] = {"Y", "Z", "A"};
        std::vector<ReshuffleMacro> macros;
        for (int dim = 2; dim <= 4; dim++) {
            const int code = getParmI(run.hdr, NDQUADFLAG, dim);
            if (code != 3 && code != 4) continue;
            // The code was read first and is then cleared to 0, which printSummary shows as
            // Real+Imag. This happens under -noshuf too, where no macro is made.
            setParm(run.hdr, NDQUADFLAG, dim, 0.0f);
            if (!shuffle_) continue;
            const std::string file = std::string("var_") + (code == 4 ? "rance" : "se") + axisLetters[dim - 2] + ".M";
            // Code 3 on Y gives var_seY.M and code 4 on Z gives var_ranceZ.M. The names are also
            // kept in macroFiles_ for the summary.
            macros.push_back({file, code == 3});
            macroFiles_.push_back(file);
        }
        const bool template_ = run.fmtCount > 0;
        if (!macros.empty()) return buildReshuffle(run, macros, template_, {}, run.overwrite != 0);
        // 4D templates always go to the series writer, which knows cubes
        // and planes.
        if (run.dimCount == 4 && template_ && !run.outTemplate.empty()) {
            Reshuffle writer;
            return storeThroughCommand(run, writer, true, {}, run.overwrite != 0);
        }
        return 0;
    }

    // Chooses the flags by the number of fields in the output template. Data of three or four
    // dimensions with no template is marked as a pipe stream. A 4D template such as test%03d.fid
    // gives one cube file per A point, so an aSize of 4 means 4 files, while test%03d%03d.fid
    // gives one file per plane.
    void setStorageFlags(ConverterRun &run) override {
        const int count = run.outTemplate.empty() ? 0 : run.fmtCount;
        float files = 1, pipe = 0, cube = 0;
        if (run.dimCount >= 3 && count == 0) {
            pipe = 1;
        } else if ((run.dimCount == 3 && count == 1) || (run.dimCount >= 3 && count == 2)) {
            files = static_cast<float>(run.planeCount);
        } else if (run.dimCount == 4 && count == 1) {
            files = static_cast<float>(run.aSize);
            cube = 1;
        }
        setParm(run.hdr, FDFILECOUNT, 0, files);
        setParm(run.hdr, FDPIPEFLAG, 0, pipe);
        setParm(run.hdr, FDCUBEFLAG, 0, cube);
    }

    int adjustHeader(ConverterRun &run) override {
        PlorimetTime(run.hdr);
        layout_.dimCount = run.dimCount;
        layout_.xPoints = run.xPoints;
        layout_.xQuad = run.wordsPerPoint;
        layout_.ySize = run.ySize;
        layout_.zSize = run.zSize;
        layout_.aSize = run.aSize;
        // An axis that the data lacks counts as one component, so the divisions and remainders by
        // these values stay valid and change nothing.
        layout_.yQuad = run.dimCount >= 2 ? getQuad(run.hdr, NDQUADFLAG, 2) : 1;
        layout_.zQuad = run.dimCount >= 3 ? getQuad(run.hdr, NDQUADFLAG, 3) : 1;
        layout_.aQuad = run.dimCount >= 4 ? getQuad(run.hdr, NDQUADFLAG, 4) : 1;
        if (headerRead_ && refuseFidSizeMismatch()) return 1;
        // Components come in whole pairs: a plane count or a Y size that
        // splits a pair has no defined last plane or vector.
        const bool yPairs = (layout_.yQuad == 2 && layout_.aqOrd != 1) ||
                            (layout_.xQuad == 2 && layout_.aqOrd == 1 && layout_.yQuad == 2);
        // In orders 0 and 2 a Y axis of two components needs an even size; in order 1 it does so
        // only when X has two as well. With a zQuad of 2, a zSize of 5 is refused.
        if ((yPairs && run.ySize % 2) || run.zSize % layout_.zQuad || run.aSize % layout_.aQuad) {
            std::fprintf(stderr, "%s Error: sizes %lld x %lld x %lld split a pair of quadrature components.\n", NAME,
                         static_cast<long long>(run.ySize), static_cast<long long>(run.zSize),
                         static_cast<long long>(run.aSize));
            return 1;
        }
        return 0;
    }

    // Works out how many bytes the input must hold, so that the need can be compared with the
    // file.
    std::vector<InputNeed> inputNeeds(const ConverterRun &run) const override {
        const Size64 header = Size64(run.dimCount == 4 ? 4 * layout_.hdrWords : (headerRead_ ? VARIAN_HDR_BYTES : 0));
        // The pad words count as four bytes each whatever the data's word size: 7 pad words and
        // 512 complex points of two-byte words make 28 + 2048 = 2076 bytes.
        const Size64 record = Size64(4) * layout_.padWords + Size64(layout_.wordSize) * run.xPoints * run.wordsPerPoint;
        const Size64 records = Size64(run.ySize) * run.zSize * run.aSize;
        // Once widened every word takes four bytes.
        const Size64 wide = Size64(4) * layout_.padWords + Size64(4) * run.xPoints * run.wordsPerPoint;
        // Computed for its ok() test alone: if the widened data has no valid size, the need is
        // given as -1 instead of a byte count.
        const Size64 group = wide * run.ySize * run.zSize * run.aSize;
        const Size64 file = group.ok() ? header + record * records : Size64(-1);
        return {{inName_, file}};
    }

    // Chooses between streaming and whole groups and gets the buffers for that way only; readBlock
    // follows the same streaming_ flag.
    int allocate(ConverterRun &run) override {
        // 2D and 3D data go a few vectors at a time: in the file's order when
        // Z is real, by position otherwise (the two Z components' records
        // alternate), which a pipe cannot do; those, and 4D data, go a whole
        // group at a time.
        streaming_ = run.dimCount <= 3 && (layout_.zQuad == 1 || !inName_.empty());
        if (streaming_) {
            const int64_t wide = 4 * layout_.padWords + 4 * layout_.words();
            // Rounded down to an even number so that each chunk starts on a pair of vectors, with
            // at least 2 and at most ySize. Records of 4124 widened bytes fit 254 times into
            // CHUNK_BYTES; a ySize of 128 then gives a single chunk of 128.
            chunkVectors_ = std::min<int64_t>(run.ySize, std::max<int64_t>(2, CHUNK_BYTES / wide / 2 * 2));
            // The record buffer has room for four-byte words even when the file holds two-byte
            // ones, since the records are widened. chunk_ takes the converted values without the
            // pad.
            if (!chunkRecords_.allocate(TAG, chunkVectors_ * wide) ||
                !chunk_.allocate(TAG, chunkVectors_ * layout_.words())) {
                std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
                return 1;
            }
            return 0;
        }
        if (!group_.allocate(TAG, layout_.groupBytes())) {
            std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
            return 1;
        }
        // Holds one converted plane at a time, while group_ keeps the records that several planes
        // are drawn from.
        if (!plane_.allocate(TAG, layout_.words() * run.ySize)) {
            std::fprintf(stderr, "%s Error allocating output memory.\n", NAME);
            return 1;
        }
        return 0;
    }

    // Goes to stderr because stdout may be carrying the converted data.
    void printSummary(const ConverterRun &run) override {
        std::fprintf(stderr, "\nVarian %s %s Format --> Vorlund Conversion.\n",
                     layout_.wordSize == 2 ? "Two-Byte" : "Four-Byte", layout_.i2r ? "Integer" : "Float");
        if (inName_.empty())
            std::fprintf(stderr, " Input Data:      Standard Input.\n");
        else
            std::fprintf(stderr, " Input File:      %s\n", inName_.c_str());
        if (run.outName.empty()) {
            std::fprintf(stderr, " Output Data:     Standard Output.\n");
        } else {
            const bool direct = !run.outTemplate.empty();
            const char *kind = !direct ? "Pipeline:" : (run.fmtCount > 0 ? "Template:" : "File:    ");
            std::fprintf(stderr, " Output %s %s\n", kind, run.outName.c_str());
        }
        if (!macroFiles_.empty()) {
            std::fprintf(stderr, " Output Macros:  ");
            for (const std::string &file : macroFiles_) std::fprintf(stderr, " %s", file.c_str());
            std::fprintf(stderr, "\n");
        }
        std::fprintf(stderr, " %dD Sizes:        ", run.dimCount);
        // X is counted in words and not in points, so 512 complex points appear as 1024.
        const int64_t sizes[4] = {run.xPoints * run.wordsPerPoint, run.ySize, run.zSize, run.aSize};
        for (int d = 1; d <= run.dimCount && d <= 4; d++)
            std::fprintf(stderr, getParmI(run.hdr, NDQUADFLAG, d) == 0 ? "(%lld Real+Imag)" : "(%lld Real)",
                         static_cast<long long>(sizes[d - 1]));
        std::fprintf(stderr, "\n\n");
        std::fflush(stderr);
    }

    // Delivers the next block of the plane at pos. When streaming, a plane may take several calls
    // with the same pos, until the block's last field is true; otherwise one call gives the whole
    // plane.
    int readBlock(ConverterRun &run, const PlanePos &pos, Block &block) override {
        // Splits the plane number, counted from 1, into a component and an index, both from 1 too:
        // with a zQuad of 2, plane 5 is component 1 of index 3 and plane 6 is component 2 of index
        // 3.
        const int zq = (pos.z - 1) % layout_.zQuad + 1, zIdx = (pos.z - 1) / layout_.zQuad + 1;
        const int aq = (pos.a - 1) % layout_.aQuad + 1, aIdx = (pos.a - 1) / layout_.aQuad + 1;
        if (streaming_) {
            const int64_t first = nextVector_, count = std::min(chunkVectors_, run.ySize - first);
            const int64_t dataStart = headerRead_ ? VARIAN_HDR_BYTES : 0;
            // Skips the file header and the groups before this one; both Z components share a
            // start, and zq tells the reader which records to take.
            const int64_t groupStart = dataStart + (zIdx - 1) * layout_.groupRecords() * layout_.recordBytes();
            if (int status =
                    varReadVectors(layout_, fd_, inName_.empty(), groupStart, zq, first, count, chunkRecords_.get())) {
                std::fprintf(stderr, "%s Error Reading Plane.\n", NAME);
                return status;
            }
            var2fidVectors(layout_, chunkRecords_.get(), chunk_.get(), zq, aq, first, count, &run.minValue,
                           &run.maxValue);
            // Back to 0 after the last chunk, so that the next plane starts at its first vector.
            // With a ySize of 300 and chunks of 254, the calls give 254 and then 46 vectors.
            nextVector_ = first + count < run.ySize ? first + count : 0;
            block = {chunk_.get(), layout_.words() * count, nextVector_ == 0};
            return 0;
        }
        // A group holds both Z components, so it is read at the first one and reused for the
        // second. The planes must therefore be asked for in order.
        if (zq == 1) {
            if (int status = varRead(layout_, fd_, inName_.empty(), zIdx, aIdx, aq, group_.get())) {
                std::fprintf(stderr, "%s Error Reading Plane.\n", NAME);
                return status;
            }
        }
        var2fid(layout_, group_.get(), plane_.get(), zq, aq, &run.minValue, &run.maxValue);
        block = {plane_.get(), layout_.words() * run.ySize, true};
        return 0;
    }

    void showProgress(const ConverterRun &run, const PlanePos &pos, const Block &) override {
        if (!run.verbose) return;
        // The carriage return lets each count overwrite the one before it on the terminal.
        std::fprintf(stderr, "Plane %d of %lld\r", pos.plane, static_cast<long long>(run.planeCount));
        std::fflush(stderr);
    }

    // The destructor closes the input as well, for runs that end early; closeInput clears fd_, so
    // the second call does nothing.
    void finish(ConverterRun &) override { closeInput(); }

    ~VarianFormat() override { closeInput(); }

private:
    // The FIDs are found by the size the flags give; one that the file's own
    // header contradicts would put every FID after the first in the wrong
    // place (or cut a 1D FID short). 1 after a message naming both.
    bool refuseFidSizeMismatch() const {
        // Both figures must agree, since the right number of words with the wrong word size would
        // still misplace the FIDs: 512 complex points of two-byte words make 1024 words and 2048
        // bytes.
        const int64_t words = layout_.words(), bytes = words * layout_.wordSize;
        if (words == header_.fidSize && bytes == header_.traceBytes) return false;
        std::fprintf(stderr,
                     "%s Error: -xN gives FIDs of %lld words (%lld bytes); the Varian file header of %s gives np %d, "
                     "ebytes %d, tbytes %d.\n",
                     NAME, static_cast<long long>(words), static_cast<long long>(bytes),
                     inName_.empty() ? "standard input" : inName_.c_str(), header_.fidSize, header_.wordSize,
                     header_.traceBytes);
        return true;
    }

    void closeInput() {
        // Descriptor 0 counts as nothing to close, which covers an input not yet opened and leaves
        // standard input alone.
        if (fd_ != 0) dataClose(fd_);
        fd_ = 0;
    }

    void report() {
        FILE *out = stdout;
        if (!infoName_.empty()) {
            out = std::fopen(infoName_.c_str(), "w");
            if (!out) {
                std::fprintf(stderr, "%s Error opening info output %s\n", NAME, infoName_.c_str());
                // A file that cannot be opened costs a message but not the report, which goes to
                // stdout instead; the close below then leaves stdout open.
                out = stdout;
            }
        }
        printReport(out, header_, tcl_);
        if (out != stdout) std::fclose(out);
    }

    std::string inName_, infoName_;
    bool info_ = false, tcl_ = false, useHeader_ = true, shuffle_ = true, headerRead_ = false;
    int fd_ = 0;
    // Filled by openInput; its values mean something only once headerRead_ is true.
    VarianHeader header_;
    VarianLayout layout_;
    std::vector<std::string> macroFiles_;
    // This and plane_ are allocated only when whole groups are read; the chunk buffers below serve
    // the streaming way.
    TalliedBuffer<unsigned char> group_;
    TalliedBuffer<float> plane_;
    // Streaming: the records and vectors of one chunk, and where the plane
    // has got to.
    bool streaming_ = false;
    // nextVector_ counts from 0 within the current plane and is kept between calls of readBlock; 0
    // means that a plane is about to start.
    int64_t chunkVectors_ = 0, nextVector_ = 0;
    TalliedBuffer<unsigned char> chunkRecords_;
    TalliedBuffer<float> chunk_;
};

}  // namespace

// runConverter drives the conversion through the overridden methods, and its result becomes the
// exit status. The format object outlives that call, so its destructor closes an input left open
// by a failure.
int main(int argc, char **argv) {
    VarianFormat format;
    return runConverter(argc, argv, format);
}
