// halcinet: raw four-byte binary words (integers or floats) to a Vorlund
// stream, data file or plane series.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bin2fid.h"
#include "convert/convframe.h"
#include "convert/convopen.h"
#include "convert/convrun.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "wordformat.h"

using namespace vl;

namespace {

constexpr const char *NAME = "Halcinet";
constexpr const char *TAG = "bin";

// The bytes of the first input that hold, in their last word, where the
// data of a -lambda file begin.
constexpr int LAMBDA_HEADER = 84;

// Reverses the bytes of each word of each row, leaving the pads alone so
// that rows after an odd pad are still reversed word by word.
void swapRows(uint8_t *buffer, int64_t bytes, int64_t rowBytes, int64_t rowStep) {
    // The last row may come without its pad, so its length is cut to what is left. With 8-byte
    // rows, a step of 9 and 17 bytes in all, rows start at 0 and 9 and both have 8 bytes to
    // reverse.
    for (int64_t start = 0; start < bytes; start += rowStep) {
        int64_t n = rowBytes < bytes - start ? rowBytes : bytes - start;
        uint8_t *p = buffer + start;
        for (int64_t i = 0; i + 4 <= n; i += 4) {
            std::swap(p[i], p[i + 3]);
            std::swap(p[i + 1], p[i + 2]);
        }
    }
}

// One input of the run: its descriptor and how its failures are reported.
struct Input {
    std::string name;
    // 0 also stands for an input that is not open, and closeInputs leaves it alone.
    int fd = 0;

    // An empty name means standard input, which is what stays when the command line names no file.
    bool isStdin() const { return name.empty(); }

    // Reads exactly `bytes` bytes; returns 0 or the failing read's status.
    // A short read that zero fill covers (`padded`) is no error to report.
    int read(uint8_t *buffer, int64_t bytes, bool offset, bool padded) const {
        // A zero byte offset, or a plane with nothing to read, succeeds without touching the
        // descriptor.
        if (bytes <= 0) return 0;
        if (dataReadCB(fd, buffer, bytes, 0, 0) == 0) return 0;
        // The status still tells readBlock to skip the read that would follow, but no message is
        // printed.
        if (padded) return 1;
        if (!isStdin()) {
            std::fprintf(stderr, "%s Error Reading File.\n", NAME);
            return 1;
        }
        std::fprintf(stderr, offset ? "%s Error Reading Stream.\n" : "%s Error Reading Input Stream.\n", NAME);
        return -1;
    }
};

ConverterStyle binaryStyle() {
    ConverterStyle s;
    s.name = NAME;
    s.macroStem = "bin_";
    s.setsZeroFill = true;
    s.opener = PlaneOpener::PlaneNumber;
    s.seriesBounds = true;
    return s;
}

// Holds the options, buffers and per-plane work for raw binary input, called through the
// ConverterFormat interface. parseOptions settles the inputs, the pad and interleaving, and
// openInput settles the byte offset. inputNeeds, allocate and readBlock compute from those values,
// so they must come later.
class BinaryFormat : public ConverterFormat {
public:
    BinaryFormat() : ConverterFormat(binaryStyle()) {}

    void printHelp(const char *prog) override {
        vl::printHelp(prog);
        printHeaderHelp(prog);
    }

    int parseOptions(ConverterRun &run) override {
        const int argc = run.argc;
        char **argv = run.argv;
        int inLoc = flagLoc(argc, argv, "-in");
        if (inLoc) {
            const char *first = getNthArg(argc, argv, inLoc + 1);
            if (!first || std::strlen(first) > 1023) return 1;
            inputs_[0].name = first;
            // The second name is optional, so argv is looked at directly first: the end of the
            // line or another flag here simply leaves one input.
            const char *second = inLoc + 2 < argc ? argv[inLoc + 2] : nullptr;
            if (second && !isFlag(second)) {
                getNthArg(argc, argv, inLoc + 2);
                if (std::strlen(second) > 1023) return 1;
                inputs_[1].name = second;
                inputCount_ = 2;
            }
        }
        // Two names turn interleaving on by themselves. -noil is tested last, so it wins over both
        // the names and -il.
        interleave_ = inputCount_ == 2;
        if (flagLoc(argc, argv, "-il")) interleave_ = true;
        if (flagLoc(argc, argv, "-noil")) interleave_ = false;

        int noIn = 0, noOut = 0;
        logArgD(argc, argv, "-noIn", &noIn);
        logArgD(argc, argv, "-noOut", &noOut);
        noIn_ = noIn != 0;
        run.headerOnly = noOut != 0;
        fltArgD(argc, argv, "-bad", &badLimit_);
        // Only the magnitude counts, and 0 leaves the test in readBlock switched off.
        if (badLimit_ < 0) badLimit_ = -badLimit_;

        f_ = readWordFormat(argc, argv);
        // A negative pad counts as none, so the row step can't fall below the size of the words.
        bytePad_ = f_.bytePad > 0 ? f_.bytePad : 0;
        // This comes before the check below, so that a run without input is not refused for
        // lacking a second one.
        if (noIn_) interleave_ = false;
        if (interleave_ && inputCount_ == 1 && inputs_[0].isStdin()) {
            std::fprintf(stderr, "%s Error: interleaving needs a second input besides standard input.\n", NAME);
            return 1;
        }
        // With -il and a single named file, the second input keeps its empty name and is therefore
        // standard input.
        if (interleave_) inputCount_ = 2;
        return 0;
    }

    // A negative offset in f_ counts as 0, except in lambda mode, where it makes the first input's
    // header supply the offset. An offset of 0 or more is used as it stands and the header is not
    // read. Without input nothing is opened and the descriptors stay 0.
    int openInput(ConverterRun &) override {
        byteOffset_ = f_.byteOffset > 0 ? f_.byteOffset : 0;
        if (noIn_) return 0;
        for (int i = 0; i < inputCount_; i++) {
            if (binOpen(inputs_[i].name.c_str(), &inputs_[i].fd)) {
                std::fprintf(stderr, "%s Error Opening Input File %s.\n", NAME, inputs_[i].name.c_str());
                return 1;
            }
        }
        return f_.lambda && f_.byteOffset < 0 ? readLambdaOffset() : 0;
    }

    int setReshuffle(ConverterRun &run) override {
        return setSpecialModes(run, run.headerOnly, run.dimCount >= 3, run.overwrite != 0);
    }

    void setStorageFlags(ConverterRun &run) override {
        // A 3D run without a series is marked as one file with the pipe flag set. In the other
        // cases the file count is the number of planes and the flag is 0.
        const bool planeFiles = run.dimCount < 3 || run.seriesFlag;
        setParm(run.hdr, FDFILECOUNT, 0, planeFiles ? static_cast<float>(run.planeCount) : 1.0f);
        setParm(run.hdr, FDPIPEFLAG, 0, planeFiles ? 0.0f : 1.0f);
    }

    // Gives the bytes that the run takes from each input. With rows of 16 bytes, a pad of 2, 2
    // rows per input and 3 planes, the body is 18 * 2 * 3 = 108 bytes, less the final pad 106. Any
    // header already read and the byte offset are added to that.
    std::vector<InputNeed> inputNeeds(const ConverterRun &run) const override {
        // The last row of the last plane may lack its pad.
        Size64 body = Size64(rowStep(run)) * rowsPerInput(run) * run.planeCount;
        // The comparison keeps a body shorter than one pad, such as an empty one, from going below
        // zero.
        if (body.ok() && body.value() >= bytePad_) body = body - bytePad_;
        const Size64 consumed = Size64(lambdaRead_ ? LAMBDA_HEADER : 0) + byteOffset_ + body;
        // Without input (or with zero fill for what is missing) the counts
        // must still fit, since the buffers are sized by them.
        if (noIn_) return {{"", consumed}};
        std::vector<InputNeed> needs;
        for (int i = 0; i < inputCount_; i++)
            needs.push_back({inputs_[i].name, f_.padFlag && consumed.ok() ? Size64(0) : consumed});
        return needs;
    }

    int allocate(ConverterRun &run) override {
        const Size64 rowWords = Size64(run.xPoints) * run.wordsPerPoint;
        // The pad is rounded up to whole words, so a pad of 5 bytes counts as 2 words per row.
        const Size64 planeWords = (rowWords + (bytePad_ + 3) / 4) * run.ySize;
        // The offset has its own share because readBlock reads the skipped bytes into this same
        // buffer before the first plane.
        const Size64 inBytes = Size64(4) * (Size64(byteOffset_) + bytePad_ + planeWords);
        // The second input supplies only half of the rows, and the merged plane is built in
        // inBuf_, so half a plane is enough. The extra word makes up for the division rounding
        // down.
        const Size64 auxBytes = Size64(4) * (Size64(byteOffset_) + bytePad_ + Size64(planeWords.value() / 2) + 1);
        if (!inBytes.ok() || !inBuf_.allocate(TAG, inBytes.value())) {
            std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
            return 1;
        }
        // Pads are dropped in the conversion, so output rows are sized by their words alone.
        if (!outBuf_.allocate(TAG, (rowWords * run.ySize).value() + 512)) {
            std::fprintf(stderr, "%s Error allocating output memory.\n", NAME);
            return 1;
        }
        if (interleave_) {
            if (!auxBytes.ok() || !auxBuf_.allocate(TAG, auxBytes.value())) {
                std::fprintf(stderr, "%s Error allocating aux memory.\n", NAME);
                return 1;
            }
            if (run.ySize < 2 || run.ySize % 2) {
                std::fprintf(stderr, "%s Warning: interleaved 2D input requires\n", NAME);
                std::fprintf(stderr, "an even number of points for the output YSIZE.\n");
            }
        }
        return 0;
    }

    void printSummary(const ConverterRun &run) override {
        std::fprintf(stderr, "\nBinary --> Vorlund Conversion.\n");
        if (noIn_)
            std::fprintf(stderr, "Input File: NULL");
        else if (inputCount_ == 2)
            std::fprintf(stderr, "Input Files: %s and %s", inputName(0), inputName(1));
        else if (inputs_[0].isStdin())
            std::fprintf(stderr, "Input File: Standard Input.");
        else
            std::fprintf(stderr, "Input File: %s", inputs_[0].name.c_str());
        std::fprintf(stderr, " Byte Offset: %d.\n", byteOffset_);

        if (run.outTemplate.empty())
            std::fprintf(stderr, "Output File: Standard Output.\n");
        else
            std::fprintf(stderr, run.seriesFlag ? "Output Template: %s\n" : "Output File: %s\n", run.outName.c_str());
        if (run.headerOnly) std::fprintf(stderr, "Output Header Data Only.\n");

        std::fprintf(stderr, "%dD Sizes: ", run.dimCount);
        const int64_t sizes[4] = {run.xPoints, run.ySize, run.zSize, run.aSize};
        for (int d = 1; d <= run.dimCount && d <= 4; d++) {
            const bool complex = getParmI(run.hdr, NDQUADFLAG, d) == 0;
            // xPoints counts complex points, so 512 of them are shown as 1024 Real+Imag. Only the
            // first dimension is doubled.
            const int64_t size = d == 1 && complex ? 2 * sizes[0] : sizes[d - 1];
            std::fprintf(stderr, complex ? "(%lld Real+Imag)" : "(%lld Real)", static_cast<long long>(size));
        }
        std::fprintf(stderr, " Swap: %s\n\n", f_.swapFlag ? "Yes" : "No");
    }

    // Reads one plane from each input in use, puts its words in machine byte order, merges the
    // inputs if asked, then converts the result to floats. Planes must be asked for in order from
    // 1, since the inputs are read straight through without seeking.
    int readBlock(ConverterRun &run, const PlanePos &pos, Block &block) override {
        const int64_t readBytes = rowStep(run) * rowsPerInput(run);
        // The last plane is read without its final pad, which the input may not have. With a step
        // of 18 and 2 rows, 36 bytes are read for each plane but the last, and 34 for that one.
        const int64_t toRead = readBytes - (pos.plane == run.planeCount ? bytePad_ : 0);
        for (int i = 0; i < (interleave_ ? 2 : 1); i++) {
            uint8_t *buffer = i == 0 ? inBuf_.get() : auxBuf_.get();
            if (noIn_) {
                std::memset(buffer, 0, readBytes);
                continue;
            }
            // Clearing first keeps the previous plane from showing through where a short read
            // leaves the buffer untouched.
            if (f_.padFlag) std::memset(buffer, 0, readBytes);
            int status = 0;
            // The offset bytes are read and then overwritten by the plane, so skipping them also
            // works on a pipe.
            if (pos.plane == 1) status = inputs_[i].read(buffer, byteOffset_, true, f_.padFlag);
            if (!status) status = inputs_[i].read(buffer, toRead, false, f_.padFlag);
            // With zero fill a failed read is not an error, and the plane goes on with what the
            // buffer holds.
            if (status && !f_.padFlag) return status;
            // This must come before the conversion, which takes the words as the machine's own
            // integers or floats.
            if (f_.swapFlag) swapRows(buffer, toRead, 4 * run.xPoints * run.wordsPerPoint, rowStep(run));
        }
        // Rows move together with their pads, so the merged plane keeps the row step that bin2fid
        // works out from bytePad_.
        if (interleave_ && run.ySize >= 2) bin2il(inBuf_.get(), auxBuf_.get(), rowStep(run), run.ySize / 2);

        const int64_t planeFloats = run.xPoints * run.wordsPerPoint * run.ySize;
        bin2fid(inBuf_.get(), outBuf_.get(), run.xPoints, run.ySize, run.wordsPerPoint, bytePad_, f_.riFlag ? 1 : 2,
                f_.negFlag, f_.intFlag, &run.minValue, &run.maxValue);
        if (badLimit_ != 0.0f) badCount_ += fixBadPts(outBuf_.get(), planeFloats, badLimit_);
        // The block points into outBuf_, which the next call overwrites, so it must be used before
        // then.
        block = {outBuf_.get(), planeFloats, true};
        return 0;
    }

    void showProgress(const ConverterRun &run, const PlanePos &pos, const Block &) override {
        if (!run.verbose) return;
        // The carriage return lets each plane's message replace the one before it on the same
        // terminal line.
        std::fprintf(stderr, "Plane %d of %lld\r", pos.plane, static_cast<long long>(run.planeCount));
        std::fflush(stderr);
    }

    void finish(ConverterRun &run) override {
        if (run.verbose) {
            if (badCount_ > 0) std::fprintf(stderr, "Found %d bad points.\n", badCount_);
            std::fflush(stderr);
        }
        closeInputs();
    }

    // A run that stops early closes its inputs too.
    ~BinaryFormat() override { closeInputs(); }

private:
    // Resetting each descriptor to 0 makes a second call do nothing, which matters because both
    // finish and the destructor come here.
    void closeInputs() {
        for (int i = 0; i < inputCount_; i++) {
            if (inputs_[i].fd != 0) dataClose(inputs_[i].fd);
            inputs_[i].fd = 0;
        }
    }

    // The first input's own header says where its data begin.
    int readLambdaOffset() {
        // The 84 bytes make 21 words, and the last of them, at byte 80, is the start of the data
        // counted from the beginning of the file.
        int32_t words[LAMBDA_HEADER / 4];
        if (dataReadCB(inputs_[0].fd, words, sizeof words, 0, 0)) {
            std::fprintf(stderr, "%s Error determining byte offset.\n", NAME);
            return 1;
        }
        // The whole header is passed as a single row without a pad.
        if (f_.swapFlag) swapRows(reinterpret_cast<uint8_t *>(words), sizeof words, sizeof words, sizeof words);
        const int32_t start = words[LAMBDA_HEADER / 4 - 1];
        // A start inside the header is refused, since those bytes have already been read and the
        // input is not rewound.
        if (start < LAMBDA_HEADER) {
            std::fprintf(stderr, "%s Error: bad byte offset %d.\n", NAME, start);
            return 1;
        }
        // Only the distance still to be skipped is kept: a start of 212 gives an offset of 128.
        byteOffset_ = start - LAMBDA_HEADER;
        // Tells inputNeeds to count the header bytes, which byteOffset_ no longer includes.
        lambdaRead_ = true;
        return 0;
    }

    // Bytes from one input row to the next, pad included. Reading, swapping and merging all use
    // it, and it must agree with the input step in convertRows.
    int64_t rowStep(const ConverterRun &run) const { return 4 * run.xPoints * run.wordsPerPoint + bytePad_; }
    // When interleaving, an output plane of 6 rows takes 3 from each input.
    int64_t rowsPerInput(const ConverterRun &run) const { return interleave_ ? run.ySize / 2 : run.ySize; }
    const char *inputName(int i) const { return inputs_[i].isStdin() ? "stdin" : inputs_[i].name.c_str(); }

    WordFormat f_;
    Input inputs_[2];
    int inputCount_ = 1;
    bool interleave_ = false;
    bool noIn_ = false;
    float badLimit_ = 0.0f;
    // Bytes to skip ahead of the first plane, counted from after the header if one was read.
    int byteOffset_ = 0;
    int bytePad_ = 0;
    bool lambdaRead_ = false;
    int badCount_ = 0;
    // inBuf_ holds a full raw plane, merged when interleaving; auxBuf_ is allocated only for the
    // second input's rows.
    TalliedBuffer<uint8_t> inBuf_, auxBuf_;
    TalliedBuffer<float> outBuf_;
};

}  // namespace

int main(int argc, char **argv) {
    BinaryFormat format;
    return runConverter(argc, argv, format);
}
