#include "shell/vecargs.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/cmndargs.h"
#include "core/qcast.h"
#include "shell/systcl.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

float *handleAddress(const char *text) {
    void *address = nullptr;
    int type = 0, size = 0;
    if (!text || parsePtrName(text, &address, &type, &size) != 0) return nullptr;
    return static_cast<float *>(address);
}

float *flagHandle(const Words &w, const char *flag) {
    const char *text = nullptr;
    if (!ptrArgD(w.argc(), w.cargv(), flag, &text)) return nullptr;
    return handleAddress(text);
}

int firstFlagMode(const Words &w, std::span<const FlagMode> table, int otherwise) {
    for (const FlagMode &m : table)
        if (flagLoc(w.argc(), w.cargv(), m.flag)) return m.mode;
    return otherwise;
}

int typeByName(const char *name) {
    for (const KeywordList *row = ptrNameList; row->name; row++)
        if (strcasecmp(row->name, name) == 0) return static_cast<int>(row->value);
    fprintf(stderr, "Pointer Error: bad type %s.\n", name);
    return -1;
}

float *adoptFloats(TalliedBuffer<float> &block) {
    const int64_t bytes = block.size() * static_cast<int64_t>(sizeof(float));
    const char *tag = block.tag();
    float *address = block.detach();
    if (address) adoptScriptBlock(address, bytes, tag);
    return address;
}

std::vector<float> floatTokens(const char *text) {
    std::vector<float> values;
    const char *at = text ? text : "";
    while (*at) {
        while (*at && isspace(static_cast<unsigned char>(*at))) at++;
        if (!*at) break;
        values.push_back(static_cast<float>(atof(at)));
        while (*at && !isspace(static_cast<unsigned char>(*at))) at++;
    }
    return values;
}

bool floatHandle(char *text, const void *address) { return buildPtrName(text, address, typeFloat) == 0; }

Series readSeries(const Words &w) {
    Series s;
    intArgD(w.argc(), w.cargv(), "-eCount", &s.eCount);
    s.vJump = s.eCount;
    nmrIntArgD(w.argc(), w.cargv(), "-eJump", &s.eJump);
    nmrIntArgD(w.argc(), w.cargv(), "-vCount", &s.vCount);
    nmrIntArgD(w.argc(), w.cargv(), "-vJump", &s.vJump);
    return s;
}

}  // namespace vl::shell
