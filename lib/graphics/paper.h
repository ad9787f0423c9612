// The paper size table of the page set-up.
#pragma once

namespace vl {

struct PaperType {
    const char *name;
    int code;
    float widthCm, heightCm;
    float widthIn, heightIn;
    int unit;  // 1 inches, 2 cm
};

const PaperType *getPaperByName(const char *name);
const PaperType *getPaperByCode(int code);
const PaperType *getPaperByLoc(int i);
int showPaperInfo();

}  // namespace vl
