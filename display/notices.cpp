// Message services before the toolkit's notices are wired: every message
// goes to standard error and a question is answered "no", so nothing that
// asks first goes ahead unasked.
#include "display/notices.h"

#include <cstdio>

namespace vl::lumsket {

int getOkay(const std::string &text, const std::string &, const std::string &) {
    fprintf(stderr, "%s\n", text.c_str());
    return 0;
}

int showError(const std::string &text) {
    fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

int showNotice(const std::string &text) { return showNotice2(text, 0); }

int showNotice2(const std::string &text, int modal) {
    fprintf(stderr, "%s\n", text.c_str());
    return modal ? 1 : 0;
}

int printNotice(const std::string &text) { return showNotice2(text, 0); }

}  // namespace vl::lumsket
