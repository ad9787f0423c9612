// A stage of the pipeline run in-process on a stream made from the fuzzer's
// bytes: the header as the driver reads, checks and repairs it, the
// function's header update, the buffers and the vector loop, writing to
// /dev/null. The stream's words are the only input; the function and its
// flags come from a fixed list. Then the unit conversions and plane names
// that take text from the command line, on the same header.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/hdrcheck.h"
#include "format/nmrio.h"
#include "format/specunit.h"
#include "pipeline/nmraux.h"
#include "pipeline/vorlundio.h"

using namespace vl;

namespace {

// Command lines of the stages tried. The transposes hold a whole plane,
// cube or data set by design; they run on headers whose block is small.
const char *const STAGES[] = {"-fn NULL",
                              "-fn FT",
                              "-fn FT -real",
                              "-fn FT -auto",
                              "-fn RFT",
                              "-fn HT",
                              "-fn ZF -zf 2 -auto",
                              "-fn ZF -size 100",
                              "-fn WFT -di",
                              "-fn NULL -di",
                              "-fn NULL -dt",
                              "-fn NULL -xi",
                              "-fn NULL -ad",
                              "-fn NULL -ac",
                              "-fn PS -p0 30 -di",
                              "-fn EXT -x1 2 -xn 5",
                              "-fn TP",
                              "-fn TP -hyper",
                              "-fn ZTP",
                              "-fn ATP",
                              "-fn NULL -select 1 2",
                              "-fn REV",
                              "-fn APOD -qName SP -q1 0.5"};
constexpr int64_t SMALL_BLOCK = int64_t{1} << 22;

int noShutdown(int status) { return status; }

int memoryFile(const std::vector<uint8_t> &bytes) {
    const int fd = memfd_create("stream", 0);
    if (fd < 0) std::abort();
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// What the check promises the readers that trust it.
void checkPromises(const float *hdr) {
    float h[FDATASIZE];
    std::memcpy(h, hdr, sizeof h);
    fixfdata(h);
    const int dims = getParmI(h, FDDIMCOUNT, 0);
    if (dims < 1 || dims > 4) std::abort();
    const float x = getParm(h, NDSIZE, 1);
    if (!(x >= 1 && x <= MAX_VECTOR_POINTS)) std::abort();
    for (int d = 1; d <= 4; d++)
        if (getDim(h, d) == 0) std::abort();
}

void runStage(const std::string &stage, const std::vector<uint8_t> &stream) {
    std::vector<std::string> words = {"vorlund"};
    for (size_t at = 0; at < stage.size();) {
        const size_t end = stage.find(' ', at);
        words.push_back(stage.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? stage.size() : end + 1;
    }
    words.push_back("-nocheckArgs");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    FuncInfo funcInfo;
    DataInfo d;
    float fdata[512] = {}, inputHeader[512] = {};
    char path[NAME_BUFF_SIZE] = "", port[NAME_BUFF_SIZE] = "", servers[NAME_BUFF_SIZE] = "";
    initNMRAux(argc, argv.data(), &funcInfo, &d, noShutdown);
    initArgs(argc, argv.data(), 4);
    int fsCheck = 1, ttyOK = 1;
    if (initInfo(argc, argv.data(), fdata, &funcInfo, &d) == 0 &&
        getparams(argc, argv.data(), &funcInfo, &d, path, port, servers, &fsCheck, &ttyOK) == 0) {
        d.inUnit = memoryFile(stream);
        d.outUnit = open("/dev/null", O_WRONLY);
        d.outName = "/dev/null";  // closed with the record; never removed (not created here)
        if (getHeader(inputHeader, fdata, &d, 0) == 0) {
            const int64_t block = int64_t{d.xSize} * d.ySize * d.zSize * d.aSize * d.quadState;
            const bool transpose = stage.find("TP") != std::string::npos;
            if ((!transpose || block <= SMALL_BLOCK) && updateHeader(&funcInfo, &d) == 0 && allocSlice(&d) == 0 &&
                putHeader(inputHeader, fdata, &d, 0) == 0 && procStream(&d, &funcInfo) == 0)
                flushSlice(&d);
        }
        if (d.inUnit > 0) close(d.inUnit);
        d.inUnit = 0;
    }
    freeSlice(&funcInfo, &d);
    forgetNMRAux(&d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const size_t stage = in.ConsumeIntegralInRange<size_t>(0, std::size(STAGES) - 1);
    const std::string unitText = in.ConsumeRandomLengthString(24);
    const std::string nameTemplate = in.ConsumeRandomLengthString(40);
    std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();

    // The header words as given: every reader's check.
    std::vector<uint8_t> padded = stream;
    padded.resize(std::max<size_t>(padded.size(), 2048));
    float hdr[FDATASIZE];
    std::memcpy(hdr, padded.data(), sizeof hdr);
    if (!isNullHdr(hdr) && checkHdrWords(hdr, "Fuzz") == 0) {
        checkPromises(hdr);
        float h[FDATASIZE];
        std::memcpy(h, hdr, sizeof h);
        fixfdata(h);
        for (int dim = 1; dim <= 4; dim++)
            for (int mode = 0; mode <= 2; mode++) spec2rPnt2(h, dim, unitText.c_str(), mode);
        spec2iPnt(h, 1, unitText.c_str());
    }
    char name[1024];
    planeName(name, sizeof name, nameTemplate.c_str(), 7, 3);

    runStage(STAGES[stage], stream);
    return 0;
}
