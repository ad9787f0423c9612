// Stands in for a plug-in program: writes its argument words, one per line,
// to the file that VL_ARGV_ECHO_OUT names.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const char *path = std::getenv("VL_ARGV_ECHO_OUT");
    FILE *out = path ? std::fopen(path, "w") : nullptr;
    if (!out) return 2;
    for (int i = 0; i < argc; i++) std::fprintf(out, "%s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : 2;
}
