// quastrel: JEOL Delta data files of one to four dimensions to a Vorlund
// stream, data file or plane series, with the acquisition parameters taken
// from the file; also describes a file (-info, -wexmoran, -showTCL).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/convframe.h"
#include "convert/convopen.h"
#include "convert/convrun.h"
#include "convert/dmxfilter.h"
#include "convert/planename.h"
#include "core/bswap.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/version.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/parsehdr.h"
#include "format/testsize.h"
#include "tools/quastrel/deltaconv.h"
#include "tools/quastrel/deltaitems.h"
#include "tools/quastrel/deltaparm.h"
#include "tools/quastrel/deltaread.h"
#include "tools/quastrel/smx.h"

using namespace vl;

namespace {

constexpr const char *TAG = "delta";

// Command-line settings that stay with this driver; those that the header and filter steps also
// need go into DeltaRun.
struct Options {
    std::string inName;
    bool zf = true, tty = false, noIn = false;
    bool wexmoran = false, showParm = false, showRuler = false, showTCL = false, info = false;
    int skip = -1;
    int inWordSize = 0;  // 0: from the file
    int outWordSize = 4;
    std::vector<int> smx;  // submatrix edges, one per axis when given
};

void printQuastrelHelp() {
    printBanner();
    std::fprintf(stderr, "quastrel: JEOL Delta to Vorlund Automated Conversion Version  %s.\n", VORLUND_VERSION);
    const char *lines[] = {
        " -in  inName       Delta jdf Input.\n",
        " -out outTemplate  Vorlund Output File or Template;\n",
        "                   Template Required for 3D and 4D.\n",
        " -ov               Force Overwrite.\n",
        " -nodir            Suppress Directory Creation.\n",
        " -nofs             Suppress File Size Check.\n",
        "Special Digital Filter Parameters:\n",
        " -df               Perform DF Adjustment During Conversion.\n",
        " -nodf             Perform DF Adjustment During Processing.\n",
        " -realOnly         All-Real Output Only, No DF Adjustment.\n",
        " -dfVal  df [Auto] DF Adjustment Value, Points.\n",
        " -trVal  tr [Auto] TR Adjustment Value, Fraction.\n",
        " -skip   sV [-1]   Points to Skip in Head Correction.\n",
        "                    (Use -1 for No Correction)\n",
        " -zf               Temporary Zero Fill for Speed.\n",
        "                    (Default)\n",
        " -nozf             No Temporary Zero Fill.\n",
        "Informational Output:\n",
        " -wexmoran          Show Delta Header Info.\n",
        " -showParm         Show Delta Parameter Info.\n",
        " -showRuler        Show Delta Ruler Info.\n",
        " -verb             Show Conversion Status.\n",
        " -all              Show All Info Above.\n",
        " -info             Show Info Only, No Conversion.\n",
        " -showTCL          Show TCL Conversion Text.\n",
        "General Conversion Arguments:\n",
        " -nohdr            Ignore General Header Arguments:\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
    // The general header flags are left to parseHdr, called with -help as its only argument;
    // scratch gives it a header to work on and is then dropped.
    const char *helpArgv[] = {"quastrel", "-help"};
    float scratch[FDATASIZE];
    parseHdr(2, helpArgv, scratch);
}

// A pair of switches: the negating flag wins whatever the order.
bool pairFlag(int argc, char **argv, const char *on, const char *off, bool value) {
    // With neither flag given, the caller's default stands.
    if (flagLoc(argc, argv, on)) value = true;
    if (flagLoc(argc, argv, off)) value = false;
    return value;
}

// Reads the flags after the frame's; 0, or 1 after a message.
int readOptions(ConverterRun &cr, Options &o, DeltaRun &run) {
    const int argc = cr.argc;
    char **argv = cr.argv;
    const char *name = nullptr;
    if (ptrArgD(argc, argv, "-in", &name)) o.inName = name;

    bool verbose = cr.verbose != 0;
    // -all presets the switches before the pairs are read, so "-all -noverb" shows the file's
    // details without the conversion status.
    if (flagLoc(argc, argv, "-all")) verbose = o.wexmoran = o.showParm = o.showRuler = true;
    run.verbose = pairFlag(argc, argv, "-verb", "-noverb", verbose);
    cr.verbose = run.verbose ? 1 : 0;
    o.wexmoran = pairFlag(argc, argv, "-wexmoran", "-nowexmoran", o.wexmoran);
    o.showParm = pairFlag(argc, argv, "-showParm", "-noshowParm", o.showParm);
    o.showRuler = pairFlag(argc, argv, "-showRuler", "-noshowRuler", o.showRuler);
    o.showTCL = pairFlag(argc, argv, "-showTCL", "-noshowTCL", false);
    o.info = pairFlag(argc, argv, "-info", "-noinfo", false);
    cr.overwrite = pairFlag(argc, argv, "-ov", "-noov", cr.overwrite != 0) ? 1 : 0;
    run.noHdr = !pairFlag(argc, argv, "-hdr", "-nohdr", true);
    o.tty = pairFlag(argc, argv, "-tty", "-notty", false);
    o.zf = pairFlag(argc, argv, "-zf", "-nozf", true);
    run.dfOn = pairFlag(argc, argv, "-df", "-nodf", false);
    const bool noRealOnly = flagLoc(argc, argv, "-norealOnly") != 0;
    run.realOnly = flagLoc(argc, argv, "-realOnly") && !noRealOnly;
    // Real-only output takes no delay correction, so -realOnly overrides -df.
    if (run.realOnly) run.dfOn = false;
    o.noIn = flagLoc(argc, argv, "-noIn") != 0;
    flagLoc(argc, argv, "-noOut");

    char text[1024] = "";
    // The watch covers the two text arguments read next; if either is refused, the run ends
    // instead of going on with "Auto".
    const ArgRefusalWatch refusals;
    if (strArgD(argc, argv, "-dfVal", text)) run.dfValText = text;
    text[0] = '\0';
    if (strArgD(argc, argv, "-trVal", text)) run.trValText = text;
    if (refusals.refused()) return 1;
    intArgD(argc, argv, "-skip", &o.skip);
    intArgD(argc, argv, "-inws", &o.inWordSize);
    intArgD(argc, argv, "-outws", &o.outWordSize);

    // Numbers are taken up to the next flag, so their count is open here; setEdges compares it
    // with the number of axes. A position of 0 means that the flag is absent.
    if (int loc = flagLoc(argc, argv, "-smx")) {
        for (int i = loc + 1; i < argc && !isFlag(argv[i]); i++) {
            getNthArg(argc, argv, i);
            o.smx.push_back(std::atoi(argv[i]));
        }
    }

    if (o.inName.size() > 1023) {
        std::fprintf(stderr, "Delta Error: input name is longer than 1023 characters.\n");
        return 1;
    }
    if (o.outWordSize != 4) {
        std::fprintf(stderr, "Delta Error: output word size %d; only 4-byte floats are written.\n", o.outWordSize);
        return 1;
    }
    if (o.inWordSize != 0 && o.inWordSize != 4 && o.inWordSize != 8) {
        std::fprintf(stderr, "Delta Error: input word size %d; 4-byte and 8-byte floats are read.\n", o.inWordSize);
        return 1;
    }
    // Settled from the output name before the header is built, because deltaSetFDATA chooses the
    // file count and the pipe flag by it.
    run.isTemplate = isZFmt(cr.outName.c_str()) || isAZFmt(cr.outName.c_str());
    return 0;
}

// Sizes of the file header, checked in 64 bits before anything is allocated
// for them; 0, or 1 after a message.
int readSizes(DeltaRun &run, DeltaLayout &layout) {
    const DeltaFileHeader &f = run.file;
    const int64_t dims = f.i(DH_DataDimensionNumber);
    if (dims < 1 || dims > 4) {
        std::fprintf(stderr, "Delta Error: %lld dimensions; 1 to 4 can be converted.\n", static_cast<long long>(dims));
        return 1;
    }
    run.dimCount = static_cast<int>(dims);
    int complexAxes = 0;
    for (int k = 0; k < run.dimCount; k++) {
        const int64_t points = f.i(DH_DataPoints, k);
        // Both offsets count from 0 and are inclusive: 0 to 1023 gives an outSize of 1024. The
        // submatrix limits count from 1, so they become 1 and 1024.
        const int64_t first = f.i(DH_DataOffsetStart, k), last = f.i(DH_DataOffsetStop, k);
        // The header's sizes count an axis in int, complex axes in words of
        // two and time axes doubled for their transform: half the int range.
        if (points < 1 || points > INT32_MAX / 2 || first < 0 || last < first || last >= points) {
            std::fprintf(stderr, "Delta Error: bad size on axis %d: %lld points, data from %lld to %lld.\n", k + 1,
                         static_cast<long long>(points), static_cast<long long>(first), static_cast<long long>(last));
            return 1;
        }
        run.inSize[k] = static_cast<int>(points);
        run.outSize[k] = static_cast<int>(last - first + 1);
        layout.smxX1[k] = static_cast<int>(first + 1);
        layout.smxXN[k] = static_cast<int>(last + 1);
        const int64_t type = f.i(DH_DataAxisType, k);
        // Type 4 makes only the X axis complex; on a later axis it leaves a quadSize of 1.
        const bool complex = type == 3 || type == 5 || (k == 0 && type == 4);
        run.quadSize[k] = complex ? 2 : 1;
        if (complex) complexAxes++;
        // Checked at each axis, since four sizes that each pass the limit above can still multiply
        // past 64 bits.
        if (__builtin_mul_overflow(layout.totalInSize, points, &layout.totalInSize) ||
            __builtin_mul_overflow(layout.totalOutSize, int64_t{run.outSize[k]}, &layout.totalOutSize)) {
            std::fprintf(stderr, "Delta Error: data sizes overflow.\n");
            return 1;
        }
    }
    // Each complex axis doubles the channels: with X and Y complex, the file holds 4 blocks of
    // totalInSize words.
    layout.channelCount = 1 << complexAxes;
    int64_t bytes = 0;
    // Eight bytes is the widest word accepted, so if this product fits, so does the byte count of
    // the same words at 4 or 8 bytes.
    if (__builtin_mul_overflow(layout.totalInSize, int64_t{8} * layout.channelCount, &bytes)) {
        std::fprintf(stderr, "Delta Error: data sizes overflow.\n");
        return 1;
    }
    return 0;
}

// -inws comes first, then the header's type code, and last an estimate from the section length.
int wordSizeIn(const DeltaRun &run, const DeltaLayout &layout, const Options &o) {
    if (o.inWordSize) return o.inWordSize;
    switch (run.file.i(DH_DataType)) {
    case 0: return 8;
    case 1: return 4;
    default: break;
    }
    // Dividing the section length by the words gives bytes per word, with some slack for extra or
    // missing bytes: 18432 bytes for 1024 points in 2 channels give 9, taken as 8. A quotient
    // outside both ranges is returned unchanged, and openInput refuses it.
    const int64_t w = layout.totalInSize ? run.file.i(DH_DataLength) / layout.totalInSize / layout.channelCount : 0;
    if (w >= 3 && w <= 5) return 4;
    if (w >= 7 && w <= 9) return 8;
    return static_cast<int>(w);
}

// Submatrix edges by the data format, or from -smx; 0 or 1.
int setEdges(const DeltaRun &run, DeltaLayout &layout, const Options &o) {
    // One edge applies to every axis, and an unlisted format gets 1.
    int edge = 1;
    switch (run.file.i(DH_DataFormat)) {
    case 1:
    case 3:
    case 4: edge = 8; break;
    case 2: edge = 32; break;
    case 5:
    case 6:
    case 12:
    case 13:
    case 14: edge = 4; break;
    case 7:
    case 8: edge = 2; break;
    default: break;
    }
    for (int k = 0; k < run.dimCount; k++) layout.smxEdge[k] = edge;
    if (o.smx.empty()) return 0;
    // A list from -smx replaces the edges of the whole data set, so a list of the wrong length is
    // refused, not completed from the format.
    if (static_cast<int>(o.smx.size()) != run.dimCount) {
        std::fprintf(stderr, "Delta Error Extracting -smx Arguments.\n");
        return 1;
    }
    for (int k = 0; k < run.dimCount; k++) layout.smxEdge[k] = o.smx[k];
    return 0;
}

// The parameter section: its header and records, each stored and shown.
int readParameters(DeltaInput &in, DeltaRun &run, const Options &o, bool bigEndian) {
    const DeltaFileHeader &f = run.file;
    TalliedBuffer<unsigned char> section;
    int status = getDeltaBuff(in, section, "Parameter", f.i(DH_ParamLength), f.i(DH_ParamStart), 0);
    if (status) return status;
    const int64_t length = f.i(DH_ParamLength);
    // A section too short for its own header is not an error; the parameters keep their defaults.
    // The test has to come before the header items are decoded from the buffer.
    if (length < DELTA_PARM_HDR_BYTES) return 0;

    std::array<DeltaItemValue, DPH_COUNT> head;
    for (int k = 0; k < DPH_COUNT; k++) {
        const DeltaHdrItem &item = deltaParmHdrList1_1[k];
        getDeltaHdrItem(item, head[k], section.get() + item.byteOffset, bigEndian);
    }
    const int64_t size = head[DPH_ParamSize].ints[0];
    const int64_t records = head[DPH_HighIndex].ints[0] - head[DPH_LowIndex].ints[0];
    // The record size is the step between records and the divisor below, so a size under the
    // minimum ends the reading here. The conversion goes on without parameters.
    if (records > 0 && size < DELTA_PARM_RECORD_MIN) {
        std::fprintf(stderr, "Delta Warning: parameter records of %lld bytes are not read.\n",
                     static_cast<long long>(size));
        return 0;
    }
    // The count is limited to whole records that lie in the section: 40 records of 64 bytes with
    // 2000 bytes after the header give 31.
    const int64_t fit = records > 0 ? std::min(records, (length - DELTA_PARM_HDR_BYTES) / size) : 0;
    if (fit < records)
        std::fprintf(stderr, "Delta Warning: only %lld of %lld parameter records lie in the section.\n",
                     static_cast<long long>(fit), static_cast<long long>(records));
    DeltaParmRecord rec;
    for (int64_t r = 0; r < fit; r++) {
        decodeDeltaParm(section.get() + DELTA_PARM_HDR_BYTES + r * size, bigEndian, rec);
        if (o.showParm) showDeltaParm(stderr, rec);
        // The result is not needed, as a record with an unknown name is simply passed over.
        storeDeltaParm(run.parms, rec, run.verbose);
    }
    if (o.showParm && fit > 0) std::fprintf(stderr, "\n");
    return 0;
}

// The lists (rulers), read as one region from the current position.
int readLists(DeltaInput &in, const DeltaRun &run, const Options &o) {
    const DeltaFileHeader &f = run.file;
    // Both ends begin at the current position, so with no lists the length is 0 and nothing is
    // read. From byte 5000, lists of 800 bytes at 5200 and 6000 give one region from 5000 to 6800,
    // gaps included.
    int64_t lo = in.consumed, hi = in.consumed;
    for (int i = 0; i < DELTA_MAX_DIM; i++) {
        const int64_t start = f.i(DH_ListStart, i), length = f.i(DH_ListLength, i);
        // A start of 0 marks an axis without a list; byte 0 belongs to the file header.
        if (start == 0) continue;
        lo = std::min(lo, start);
        hi = std::max(hi, start + length);
    }
    TalliedBuffer<unsigned char> region;
    int status = getDeltaBuff(in, region, "List", hi - lo, lo, 0);
    if (status || !o.showRuler) return status;
    for (int i = 0; i < DELTA_MAX_DIM; i++) {
        const int64_t start = f.i(DH_ListStart, i), length = f.i(DH_ListLength, i);
        if (length == 0) continue;
        const int64_t count = length / 8;
        // The list's place inside the region. Its 8-byte values are shown only when they lie
        // wholly within the bytes read; otherwise just their count is printed.
        const int64_t at = start - lo;
        if (count > 0 && at >= 0 && at + 8 * count <= region.size())
            showDeltaRuler(stderr, region.get() + at, static_cast<int>(count), i + 1, 1);
        else
            std::fprintf(stderr, "Ruler%d %lld:\n", i + 1, static_cast<long long>(count));
    }
    return 0;
}

void showSizes(const DeltaRun &run, const DeltaLayout &layout, int wsIn, int64_t bufferBytes) {
    std::fprintf(stderr, "WordSizeIn 1:             %d\n", wsIn);
    std::fprintf(stderr, "WordSizeOut 1:            %d\n", 4);
    std::fprintf(stderr, "ChannelSizeIn 1:          %lld\n", static_cast<long long>(layout.totalInSize));
    std::fprintf(stderr, "ChannelSizeOut 1:         %lld\n", static_cast<long long>(layout.totalOutSize));
    std::fprintf(stderr, "Channels 1:               %d\n", layout.channelCount);
    std::fprintf(stderr, "DataBufferSize 1:         %lld\n", static_cast<long long>(bufferBytes));
    const struct {
        const char *label;
        // Each label is a format with room for the slot count, and each row prints that many
        // values, unused axes included.
        const int *values;
    } rows[] = {{"InSize %d:                ", run.inSize},
                {"OutSize %d:               ", run.outSize},
                {"QuadSize %d:              ", run.quadSize},
                {"SMXSize %d:               ", layout.smxEdge}};
    for (const auto &row : rows) {
        std::fprintf(stderr, row.label, DELTA_MAX_DIM);
        for (int k = 0; k < DELTA_MAX_DIM; k++) std::fprintf(stderr, " %d", row.values[k]);
        std::fprintf(stderr, "\n");
    }
}

// Reads the data section into `buffer`, puts it in the machine's byte order
// and packs 8-byte words to floats; 0 or the read's status.
int readData(DeltaInput &in, const DeltaRun &run, const DeltaLayout &layout, int wsIn, bool bigEndian,
             int64_t bufferBytes, TalliedBuffer<unsigned char> &buffer, bool show) {
    const int64_t length = run.file.i(DH_DataLength);
    if (run.verbose) std::fprintf(stderr, "Reading Data: %lld bytes.\n", static_cast<long long>(length));
    // The extra bytes bring the buffer to bufferBytes, which leaves zeroed room after the data for
    // the later steps. openInput has made bufferBytes larger than length.
    int status = getDeltaBuff(in, buffer, "Data", length, run.file.i(DH_DataStart), bufferBytes - length);
    if (status) return status;
    const int64_t words = layout.channelCount * layout.totalInSize;
    // Swapping comes before the packing, while each word still has its width from the file.
    if (bigEndian) byteSwapN_64(buffer.get(), wsIn * words, wsIn);
    float *floats = reinterpret_cast<float *>(buffer.get());
    if (wsIn == 8) {
        // Packing forward in place works because float i lands at byte 4i, never past double i at
        // byte 8i. Only values already read are overwritten; going backward would destroy doubles
        // still to be read.
        for (int64_t i = 0; i < words; i++) {
            double d;
            std::memcpy(&d, buffer.get() + 8 * i, 8);
            floats[i] = static_cast<float>(d);
        }
    }
    if (show) {
        // Starting from the first value, not 0, gives the true minimum when no value is at or
        // below 0.
        float lo = words ? floats[0] : 0.0f, hi = lo;
        for (int64_t i = 0; i < words; i++) {
            lo = std::min(lo, floats[i]);
            hi = std::max(hi, floats[i]);
        }
        std::fprintf(stderr, "MinVal 1:                % e\n", lo);
        std::fprintf(stderr, "MaxVal 1:                % e\n\n", hi);
    }
    return 0;
}

ConverterStyle deltaStyle() {
    ConverterStyle s;
    s.name = "Delta";
    s.macroStem = "delta_";
    s.opener = PlaneOpener::PlaneNumber;
    s.helpIsError = false;
    s.helpWithoutArguments = false;
    s.namesCommand = true;
    return s;
}

// Supplies the steps that runConverter calls, with members carrying state between them.
// parseOptions fills o_ and run_; openInput adds the layout, word size, parameters and filter;
// buildHeader turns these into plane sizes; readBlock then hands out slices of buffer_. Each step
// relies on values settled by the earlier ones, so their order matters.
class DeltaFormat : public ConverterFormat {
public:
    DeltaFormat() : ConverterFormat(deltaStyle()) {}
    // Covers runs that end before finish(). Closing twice does no harm, because deltaCloseInput
    // resets the descriptor.
    ~DeltaFormat() override {
        deltaCloseInput(in_);
        deltaDFFree();
    }

    void printHelp(const char *) override { printQuastrelHelp(); }

    int parseOptions(ConverterRun &cr) override {
        deltaDFNull();
        return readOptions(cr, o_, run_);
    }

    // Reads the file up to its data: header, history, parameters and lists,
    // with every size checked before anything is allocated for it.
    int openInput(ConverterRun &run) override {
        if (refuseDirectoryInput(run, o_.inName)) return 1;
        // A mismatch between the item table and the fixed header size only warns; reading goes on
        // with the fixed size.
        if (deltaHdrByteTally() != DELTA_HDR_BYTES) {
            std::fprintf(stderr, "Delta Warning: Header Byte Tally Error:\n");
            std::fprintf(stderr, "Expected Bytes: %d Tally: %d\n", DELTA_HDR_BYTES, deltaHdrByteTally());
        }
        if (int status = deltaOpenInput(in_, o_.inName.c_str())) {
            std::fprintf(stderr, "Delta Error Opening Delta Input: %s\n", o_.inName.c_str());
            return status;
        }
        // Without a name, input is expected from a pipe or redirection; a terminal is accepted
        // only with -tty.
        if (o_.inName.empty() && !o_.tty && isatty(0)) {
            std::fprintf(stderr, "Delta Error: input from a terminal:\n");
            std::fprintf(stderr, " Check for missing input argument.\n");
            std::fprintf(stderr, " Check for trailing  spaces  after\n");
            std::fprintf(stderr, " any \"\\\" line-continuations.\n");
            return 1;
        }
        {
            // The inner block releases the raw bytes as soon as they are decoded.
            TalliedBuffer<unsigned char> head;
            if (int status = getDeltaBuff(in_, head, "Header", DELTA_HDR_BYTES, 0, 0)) return status;
            decodeDeltaHeader(head.get(), run_.file);
        }
        const DeltaFileHeader &f = run_.file;
        // Only code 1 means little-endian; with a different code the numbers are taken as
        // big-endian.
        bigEndian_ = f.i(DH_Endian) != 1;
        if (readSizes(run_, layout_)) return 1;

        // Needs readSizes first, since the estimate divides by the totals and channel count found
        // there.
        wsIn_ = wordSizeIn(run_, layout_, o_);
        if (wsIn_ != 4 && wsIn_ != 8) {
            std::fprintf(stderr, "Delta Error: data words of %d bytes; 4-byte and 8-byte floats are read.\n", wsIn_);
            return 1;
        }
        const int64_t dataLength = f.i(DH_DataLength);
        // The stored size counts here, not the acquired one, because unused points also occupy the
        // section. For 1024 x 256 points in 4 channels of 8-byte words, 8388608 bytes are needed.
        // With -noIn the data are not read, so their length does not matter.
        if (!o_.noIn && dataLength < layout_.totalInSize * layout_.channelCount * wsIn_) {
            std::fprintf(stderr, "Delta Error: data section of %lld bytes cannot hold %d channel(s) of %lld words.\n",
                         static_cast<long long>(dataLength), layout_.channelCount,
                         static_cast<long long>(layout_.totalInSize));
            return 1;
        }
        if (setEdges(run_, layout_, o_)) return 1;
        // This geometry is built only to test the edges and is then dropped, so edges that do not
        // fit end the run before the data are read.
        SmxGeometry geometry;
        if (int code = smxInit(geometry, run_.outSize, nullptr, nullptr, run_.inSize, layout_.smxX1, layout_.smxXN,
                               layout_.smxEdge, 4, run_.dimCount)) {
            std::fprintf(stderr, "Delta Error: submatrix edges do not fit the stored data (code %d).\n", code);
            return 1;
        }

        // Starting values for setFilter below, which works out dfFinalSize and, with the
        // correction on, lets deltaDFInit change dfSize.
        run_.dfSize = run_.dfFinalSize = run_.outSize[0];
        if (o_.wexmoran) showDeltaHeader(stderr, f);
        {
            TalliedBuffer<unsigned char> history;
            // The longer of the two lengths is used so that reading gets past the whole history.
            // The content is not kept.
            const int64_t historyBytes = std::max(f.i(DH_HistoryUsed), f.i(DH_HistoryLength));
            if (int status = getDeltaBuff(in_, history, "History", historyBytes, DELTA_HDR_BYTES, 0)) return status;
        }
        // Has to come before setFilter, which takes the delay and transition values from these
        // parameters.
        if (int status = readParameters(in_, run_, o_, bigEndian_)) return status;
        if (int status = readLists(in_, run_, o_)) return status;

        // The data and a work area of the same size, in one buffer of whole
        // 2048-byte blocks with at least 1024 bytes to spare.
        const int64_t used = std::max(dataLength, 2 * layout_.totalInSize * layout_.channelCount * 4);
        // Twice the float size is needed because the second half is the work area. Adding 1024 and
        // rounding up turns 1000000 bytes into 489 blocks, or 1001472 bytes, which leaves 1472 to
        // spare.
        bufferBytes_ = (used + 1024 + 2047) / 2048 * 2048;
        if (o_.wexmoran) showSizes(run_, layout_, wsIn_, bufferBytes_);
        return setFilter();
    }

    // The header comes from the file, then from the command line.
    int buildHeader(ConverterRun &cr) override {
        initFDATA(cr.hdr);
        if (setOutputName(cr, cr.outName.c_str())) return 1;
        // Relies on the dfOn, dfVal and dfSize that setFilter settled in openInput, and fills the
        // macro list used next.
        deltaSetFDATA(cr.argc, cr.argv, cr.hdr, run_);
        if (!run_.macros.empty()) {
            std::vector<ReshuffleMacro> macros;
            for (const std::string &file : run_.macros) macros.push_back({file, false});
            if (buildReshuffle(cr, macros, cr.seriesFlag != 0, {}, cr.overwrite != 0)) return 1;
        }
        // With -info no data are written, so the Tcl text can go to standard output; otherwise it
        // goes to standard error and stays out of a data stream.
        if (o_.showTCL) deltaShowTCL(o_.info ? stdout : stderr, cr.hdr, run_);
        if (o_.info) {
            // An -info run stops at this step, so the arguments are checked here as well as in
            // completeHeader.
            checkArgs(cr.argc, cr.argv);
            cr.stop = true;
            return 0;
        }
        // This waits until the header is built, because deltaSetFDATA and deltaShowTCL need the
        // file's own quadSize. From here on each point counts as one word.
        if (run_.realOnly)
            for (int &quad : run_.quadSize) quad = 1;
        cr.dimCount = run_.dimCount;
        cr.xPoints = run_.dfSize;
        cr.wordsPerPoint = run_.quadSize[0];
        // X sizes count words, and the other axes count each half of a complex point as its own
        // row or plane: X of 1024 and Y of 128 complex points give an xSize of 2048 and a ySize of
        // 256.
        cr.xSize = cr.xPoints * cr.wordsPerPoint;
        cr.ySize = int64_t{run_.quadSize[1]} * run_.outSize[1];
        cr.zSize = int64_t{run_.quadSize[2]} * run_.outSize[2];
        cr.aSize = int64_t{run_.quadSize[3]} * run_.outSize[3];
        cr.planeCount = cr.zSize * cr.aSize;
        return 0;
    }

    int completeHeader(ConverterRun &cr) override {
        checkArgs(cr.argc, cr.argv);
        return 0;
    }
    // Nothing is left to do here, as buildHeader has already set up the reshuffling.
    int setReshuffle(ConverterRun &) override { return 0; }
    void setStorageFlags(ConverterRun &) override {}

    // The sections still to read must lie inside a named input.
    std::vector<InputNeed> inputNeeds(const ConverterRun &) const override {
        // Without reading the data, only the buffer of zeros has to fit.
        if (o_.noIn) return {{"", Size64(bufferBytes_)}};
        const DeltaFileHeader &f = run_.file;
        // The data, context and annotation sections are the ones still unread at this point, and
        // the furthest of their ends is what the input must reach.
        const Size64 ends[] = {Size64(f.i(DH_DataStart)) + f.i(DH_DataLength),
                               Size64(f.i(DH_ContextStart)) + f.i(DH_ContextLength),
                               Size64(f.i(DH_AnnoteStart)) + f.i(DH_AnnoteLength)};
        Size64 end = Size64(0);
        for (const Size64 &e : ends)
            if (!e.ok() || e.value() > end.value()) end = e;
        return {{o_.inName, end}};
    }

    int allocate(ConverterRun &) override {
        // Without the data the planes are written as zeros.
        if (o_.noIn && !buffer_.allocate(TAG, bufferBytes_)) {
            std::fprintf(stderr, "Delta Error Allocating Delta Data Buffer.\n");
            return 1;
        }
        // When the data are to be read, nothing is allocated here; getDeltaBuff sizes buffer_ in
        // readAll.
        return 0;
    }

    int readBlock(ConverterRun &cr, const PlanePos &pos, Block &block) override {
        // The whole section is read and reordered at the first plane, since submatrices scatter a
        // plane's points through the file. Later planes are only slices of the result, so plane 1
        // must be asked for first.
        if (pos.plane == 1 && !o_.noIn) {
            if (int status = readAll()) return status;
        }
        // The progress names the plane before its output opens, so a
        // pipeline's command line follows it.
        if (cr.verbose) {
            std::fprintf(stderr, "Plane %d of %lld\r", pos.plane, static_cast<long long>(cr.planeCount));
            std::fflush(stderr);
        }
        const int64_t vectors = cr.ySize;
        // Planes lie one after another at their acquired size: a complex X of 1000 points and 256
        // vectors puts them 512000 floats apart, so plane 3 starts at float 1024000.
        const int64_t planeStep = int64_t{run_.quadSize[0]} * run_.outSize[0] * vectors;
        float *start = reinterpret_cast<float *>(buffer_.get()) + (pos.plane - 1) * planeStep;
        if (run_.dfOn) deltaConvertDF(start, vectors, run_.outSize[0], run_.dfSize);
        // The size uses dfSize, not outSize, so it holds with the correction on or off; without it
        // the two are equal.
        block = {start, vectors * cr.wordsPerPoint * run_.dfSize, true};
        return 0;
    }

    void finish(ConverterRun &) override { deltaCloseInput(in_); }

private:
    // The delay, from the file or the command line, settled before the
    // correction is set up with it.
    int setFilter() {
        // Settles the delay first, as each later test and size depends on it.
        deltaSetDelay(run_);
        const DeltaFileHeader &f = run_.file;
        const int64_t xType = f.i(DH_DataAxisType, 0);
        // The correction applies only to an X axis of type 3, 4 or 5 in the time domain; otherwise
        // it is turned off even if -df was given.
        if (!(xType == 3 || xType == 4 || xType == 5) || !deltaIsTimeAxis(f, 0)) run_.dfOn = false;
        if (o_.wexmoran && run_.parms.dfVal != 0.0f) {
            std::fprintf(stderr, "\nDF Adjustment:           %7.4f\n", run_.parms.dfVal);
            std::fprintf(stderr, "DF Transition:           %11.4e\n\n", run_.parms.trVal);
        }
        // Planes of zeros have no delay to remove. The delay itself stays set and still reaches
        // the header.
        if (o_.noIn) run_.dfOn = false;
        // The fraction of the delay is dropped and two more points are given up: 1024 points with
        // a delay of 19.6 leave 1003. This is set even without the correction, because
        // deltaShowTCL prints it.
        run_.dfFinalSize = run_.outSize[0] - static_cast<int>(run_.parms.dfVal) - 2;
        if (!run_.dfOn) return 0;
        if (run_.dfFinalSize < 1) {
            std::fprintf(stderr, "Delta Error: a filter delay of %.4f points leaves no data in %d points.\n",
                         run_.parms.dfVal, run_.outSize[0]);
            return 1;
        }
        // Receives the address of dfSize so that it can change the written length, which the
        // header and the plane sizes then use. A nonzero status becomes 1.
        return deltaDFInit(run_.outSize[0], o_.skip, o_.zf ? 1 : 0, &run_.dfSize, run_.parms.dfVal) ? 1 : 0;
    }

    // The data section, reordered and interleaved, then the sections after it.
    int readAll() {
        const DeltaFileHeader &f = run_.file;
        if (int status = readData(in_, run_, layout_, wsIn_, bigEndian_, bufferBytes_, buffer_, o_.wexmoran))
            return status;
        float *data = reinterpret_cast<float *>(buffer_.get());
        // The buffer is at least twice the size of the data as floats, so each half can hold a
        // full copy. Its length is a multiple of 2048, which keeps the second half aligned for
        // floats.
        float *work = reinterpret_cast<float *>(buffer_.get() + bufferBytes_ / 2);
        deltaConvertSMX(run_, layout_, data, work, run_.verbose);
        deltaInterleaveRI(run_, layout_, data, work);
        TalliedBuffer<unsigned char> skipped;
        // The context and annotation are read only to be dropped, so that a program feeding a pipe
        // is not cut off while it writes them.
        if (int status = getDeltaBuff(in_, skipped, "Context", f.i(DH_ContextLength), f.i(DH_ContextStart), 0))
            return status;
        return getDeltaBuff(in_, skipped, "Annotation", f.i(DH_AnnoteLength), f.i(DH_AnnoteStart), 0);
    }

    Options o_;
    DeltaRun run_;
    DeltaLayout layout_;
    DeltaInput in_;
    bool bigEndian_ = true;
    int wsIn_ = 4;
    // Bytes of data and work area together, worked out in openInput and needed again by
    // inputNeeds, allocate and readAll.
    int64_t bufferBytes_ = 0;
    // Holds the whole data set after the first readBlock. The blocks handed out point into it, so
    // it must stay in place until the last plane is written.
    TalliedBuffer<unsigned char> buffer_;
};

}  // namespace

// The work happens in runConverter, which calls back into format; leaving main then closes an
// input still open and calls deltaDFFree.
int main(int argc, char **argv) {
    DeltaFormat format;
    return runConverter(argc, argv, format);
}
