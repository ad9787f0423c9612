#include "tools/shared/planename.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vl {

namespace {

// Parses one conversion starting at the '%' at tmpl[pos]; on success stores
// the conversion text without length modifiers and moves pos past it.
bool parseConversion(const char *tmpl, size_t &pos, std::string &spec)
{
    size_t p = pos + 1;
    spec = "%";
    while (tmpl[p] && std::strchr("-+ 0#", tmpl[p])) spec += tmpl[p++];
    while (tmpl[p] >= '0' && tmpl[p] <= '9') spec += tmpl[p++];
    if (tmpl[p] == '.') {
        spec += tmpl[p++];
        while (tmpl[p] >= '0' && tmpl[p] <= '9') spec += tmpl[p++];
    }
    // Length modifiers change nothing for an int value; they are dropped.
    while (tmpl[p] && std::strchr("hlqjzt", tmpl[p])) p++;
    if (!tmpl[p] || !std::strchr("diouxX", tmpl[p])) return false;
    spec += tmpl[p++];
    if (spec.size() > 32) return false;
    pos = p;
    return true;
}

// Walks the template; with `fill` off it only checks the conversions.
int expand(std::string &out, const char *tmpl, bool fill, const int *numbers, int count)
{
    out.clear();
    if (!tmpl) return 1;
    int used = 0;
    size_t len = std::strlen(tmpl);
    for (size_t pos = 0; pos < len;) {
        if (tmpl[pos] != '%' || pos + 1 == len) {
            out += tmpl[pos++];
            continue;
        }
        if (tmpl[pos + 1] == '%') {
            out += '%';
            pos += 2;
            continue;
        }
        std::string spec;
        if (!parseConversion(tmpl, pos, spec)) return 1;
        if (fill) {
            if (used >= count) return 1;
            char piece[128];
            std::snprintf(piece, sizeof piece, spec.c_str(), numbers[used]);
            out += piece;
        }
        used++;
    }
    return 0;
}

}  // namespace

int formatPlaneName(char *dest, const char *tmpl, const int *numbers, int count)
{
    std::string name;
    dest[0] = '\0';
    if (expand(name, tmpl, true, numbers, count)) return 1;
    if (name.size() >= PLANE_NAME_SIZE) return 1;
    std::memcpy(dest, name.c_str(), name.size() + 1);
    return 0;
}

int formatPlaneName2(char *dest, const char *tmpl, int first, int second)
{
    const int numbers[2] = {first, second};
    return formatPlaneName(dest, tmpl, numbers, 2);
}

int checkPlaneTemplate(const char *tmpl)
{
    std::string unused;
    return expand(unused, tmpl, false, nullptr, 0);
}

}  // namespace vl
