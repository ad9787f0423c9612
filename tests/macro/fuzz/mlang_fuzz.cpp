// Fuzzer of the macro language's compiler and machine (clang's libFuzzer),
// built only with -DVL_FUZZ=ON:
//
//   cmake -S . -B build-fuzz -G Ninja -DVL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
//   cmake --build build-fuzz --target mlang_fuzz
//   build-fuzz/tests/macro/mlang_fuzz -close_fd_mask=3 -dict=tests/macro/fuzz/mlang.dict \
//       -max_total_time=600 corpus tests/macro/fuzz/seeds
//
// The first byte chooses the mode: interpreted, or compiled and run twice.
// Every input gets an interpreter of its own, held (by this harness only) to
// a budget of executed opcodes per run and a size per array, so that a
// fuzzed input can neither loop for ever nor ask for more memory than the
// fuzzer allows.
#include <cstdint>
#include <cstdio>

#include "macro/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static FILE *out = std::fopen("/dev/null", "w");
    if (size == 0) return 0;
    vl::mlang::Machine m;
    m.setLimits(50000, 1 << 16);
    m.startM(0, nullptr);
    const char *text = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<int64_t>(size - 1);
    if (data[0] & 1) {
        m.compileMACBuff(text, length, out);
        m.execMACProg();
        m.execMACProg();
    } else {
        m.execMACBuff(text, length, out);
    }
    return 0;
}
