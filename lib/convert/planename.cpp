/*
 * Tests a one- or two-field template by a trial fill with 1 and 1, discarding the name.
 */
#include "convert/planename.h"

#include "format/nmrio.h"

namespace vl {

int checkPlaneTemplate(const char *tmpl) {
    const int fields = getFmtCount(tmpl);
    if (fields != 1 && fields != 2) return 0;
    char name[PLANE_NAME_SIZE];
    return planeName(name, sizeof name, tmpl, 1, 1) != 0 ? 1 : 0;
}

}  // namespace vl
