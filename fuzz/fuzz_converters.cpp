// The converters run in-process on an input file and a command line made
// from the fuzzer's bytes: the file's own headers (Varian, JEOL Delta) and
// the size flags of the command line are what the converters must check
// before they allocate, loop or write. The command line holds only size,
// mode and header-word flags with numbers, and fixed names for the input
// and the output in a private directory: nothing that names a command or
// another file.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int halcinetMain(int argc, char **argv);
int pelvarisMain(int argc, char **argv);
int gruvelinMain(int argc, char **argv);
int quastrelMain(int argc, char **argv);

namespace {

struct Converter {
    const char *name;
    int (*run)(int, char **);
};

const Converter CONVERTERS[] = {
    {"halcinet", halcinetMain}, {"pelvaris", pelvarisMain}, {"gruvelin", gruvelinMain}, {"quastrel", quastrelMain}};

const char *const NUMBER_FLAGS[] = {"-ndim", "-xN",   "-yN",  "-zN",  "-aN",   "-xT",    "-yT",     "-zT",     "-aT",
                                    "-ws",   "-bo",   "-bad", "-hw",  "-pw",   "-decim", "-dspfvs", "-grpdly", "-xSW",
                                    "-xOBS", "-xCAR", "-yFT", "-xP0", "-aq2D", "-xELB",  "-yELB"};
// Modes that convert directly; the reshuffling modes start other programs.
const char *const MODE_FLAGS[] = {"-xMODE", "-yMODE", "-zMODE", "-aMODE"};
const char *const MODES[] = {"Complex", "Real", "States", "States-TPPI", "TPPI", "Sequential", "Complex-N"};
const char *const WORD_FLAGS[] = {"-swap", "-noswap", "-i2f",   "-noi2f", "-i2r", "-noi2r", "-DMX",    "-AMX",
                                  "-AM",   "-ext",    "-short", "-long",  "-dsp", "-nohdr", "-noshuf", "-verb"};

const std::string &workDir() {
    static const std::string dir = [] {
        char name[] = "/tmp/vl_fuzz_convXXXXXX";
        if (!mkdtemp(name)) std::abort();
        return std::string(name);
    }();
    return dir;
}

int openDescriptors() {
    int count = 0;
    for (int fd = 0; fd < 1024; fd++) count += fcntl(fd, F_GETFD) != -1;
    return count;
}

std::string number(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return std::to_string(in.ConsumeIntegralInRange<int>(-4, 4100));
    case 1: return std::to_string(in.ConsumeIntegral<int64_t>());
    case 2: return std::to_string(in.ConsumeFloatingPoint<double>());
    default: return std::to_string(in.ConsumeIntegralInRange<int>(0, 64));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    const Converter &conv = CONVERTERS[in.ConsumeIntegralInRange<size_t>(0, std::size(CONVERTERS) - 1)];
    const std::string inName = workDir() + "/in", outName = workDir() + "/out.fid";

    std::vector<std::string> words = {conv.name, "-in", inName, "-out", outName, "-ov", "-nofs", "-nodir"};
    const int flags = in.ConsumeIntegralInRange(0, 14);
    for (int i = 0; i < flags; i++) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            words.push_back(NUMBER_FLAGS[in.ConsumeIntegralInRange<size_t>(0, std::size(NUMBER_FLAGS) - 1)]);
            words.push_back(number(in));
            break;
        case 1:
            words.push_back(MODE_FLAGS[in.ConsumeIntegralInRange<size_t>(0, std::size(MODE_FLAGS) - 1)]);
            words.push_back(MODES[in.ConsumeIntegralInRange<size_t>(0, std::size(MODES) - 1)]);
            break;
        case 2: words.push_back(WORD_FLAGS[in.ConsumeIntegralInRange<size_t>(0, std::size(WORD_FLAGS) - 1)]); break;
        default:
            words.push_back("-fdata");
            words.push_back(std::to_string(in.ConsumeIntegralInRange(1, 512)));
            words.push_back(number(in));
            break;
        }
    }

    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    FILE *f = std::fopen(inName.c_str(), "wb");
    if (!f) std::abort();
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Run with -close_fd_mask=3: the converters' messages are not the
    // fuzzer's business, its reports still come through.
    const int before = openDescriptors();
    conv.run(static_cast<int>(words.size()), argv.data());
    // A run ends with what it opened closed: a converter is a process of its
    // own, but the same code runs for every plane and every input.
    if (openDescriptors() != before) {
        std::fprintf(stderr, "%s left %d descriptors open\n", conv.name, openDescriptors() - before);
        std::abort();
    }
    unlink(outName.c_str());
    return 0;
}
