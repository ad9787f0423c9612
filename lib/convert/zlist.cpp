/*
 * Builds lists of plane file names from a name template or from a text file with one name per
 * line. getZCount finds how many planes there are, by counting lines or by reading the header of
 * an existing plane. getZList makes plain names, and getZListN makes items that also carry their Z
 * and A indexes. Each list goes back through its own free function with the arguments it was made
 * with, because the block sizes are worked out again from them.
 */
#include "convert/zlist.h"

#include <cstdio>
#include <cstring>

#include "convert/planename.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/stralloc.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"

namespace vl {

namespace {

constexpr const char *LIST_TAG = "get";

int entryCount(int zSize, int aSize, int dimCount) {
    int zCount = zSize > 0 ? zSize : 1;
    // The A size counts only from four dimensions on, and one spare entry is added: zSize 8 and
    // aSize 4 give 33 entries for dimCount 4, but 9 for dimCount 3.
    int aCount = (aSize > 0 && dimCount >= 4) ? aSize : 1;
    return zCount * aCount + 1;
}

char *dupName(const char *name) { return strDup2(LIST_TAG, name); }

void freeName(char *name) {
    if (name) unAlloc64(LIST_TAG, name, std::strlen(name) + 1);
}

}  // namespace

int getZListN(const char *tmpl, int zSize, int aSize, int dimCount, ZListItem ***list) {
    int zCount = zSize > 0 ? zSize : 1;
    int aCount = (aSize > 0 && dimCount >= 4) ? aSize : 1;
    int entries = entryCount(zSize, aSize, dimCount);

    // The list is handed over before it is filled, so after a failure the caller still holds what
    // was allocated and can pass it to freeZListN.
    auto **items = static_cast<ZListItem **>(voidMallocNull64(LIST_TAG, sizeof(ZListItem *) * entries));
    *list = items;
    if (!items) {
        std::fprintf(stderr, "GetZListN Error Allocating List.\n");
        return 1;
    }
    for (int i = 0; i < entries; i++) {
        items[i] = static_cast<ZListItem *>(voidMallocNull64(LIST_TAG, sizeof(ZListItem)));
        if (!items[i]) {
            std::fprintf(stderr, "GetZListN Error Allocating List Item.\n");
            return 1;
        }
    }

    int fields = getFmtCount(tmpl);
    char name[PLANE_NAME_SIZE];
    for (int a = 0; a < aCount; a++) {
        for (int z = 0; z < zCount; z++) {
            int status = 0;
            if (fields == 1) {
                // In 4D data a single field numbers the A planes, so the entries for all Z of one
                // A increment name the same file.
                int plane = dimCount == 4 ? a + 1 : z + 1;
                status = planeName(name, sizeof name, tmpl, plane, 0);
            } else if (fields == 2) {
                status = planeName(name, sizeof name, tmpl, a + 1, z + 1);
            } else if (std::strlen(tmpl) < PLANE_NAME_SIZE) {
                // With neither one nor two fields the template itself is the name, shared by every
                // entry; the length test leaves room for the terminating null.
                std::strcpy(name, tmpl);
            } else {
                status = 1;
            }
            if (status) {
                std::fprintf(stderr, "GetZListN Error: bad file name template %s\n", tmpl);
                return 1;
            }
            // Z varies fastest: with zCount 8, a = 1 and z = 2 fill entry 10.
            ZListItem *item = items[a * zCount + z];
            item->name = dupName(name);
            if (!item->name) {
                std::fprintf(stderr, "GetZListN Error Allocating Filename.\n");
                return 1;
            }
            item->zIndex = z;
            item->aIndex = a;
        }
    }
    return 0;
}

int freeZListN(int zSize, int aSize, int dimCount, ZListItem **list) {
    if (!list) return 0;
    int entries = entryCount(zSize, aSize, dimCount);
    for (int i = 0; i < entries && list[i]; i++) {
        freeName(list[i]->name);
        unAlloc64(LIST_TAG, list[i], sizeof(ZListItem));
    }
    unAlloc64(LIST_TAG, list, sizeof(ZListItem *) * entries);
    return 0;
}

int getZList(const char *source, int isTemplate, int count, int zSize, int aSize, char ***names) {
    *names = nullptr;
    if (!isTemplate) {
        int lines = 0, status = 0;
        char **list = rdText(source, &lines, &status);
        if (!list) {
            std::fprintf(stderr, "GetZList Error allocating memory.\n");
            return 1;
        }
        if (lines != count) {
            std::fprintf(stderr, "GetZList Error: List Size Mismatch.\n");
            freeText(list);
            return 1;
        }
        *names = list;
        // A non-zero status from rdText is passed on with the list already handed over, so the
        // caller has to free it in that case too.
        return status;
    }

    if (count < 0) count = 0;
    auto **list = static_cast<char **>(voidMallocNull64(LIST_TAG, sizeof(char *) * (count + 1)));
    if (!list) {
        std::fprintf(stderr, "GetZList Error allocating memory.\n");
        return 1;
    }
    *names = list;
    bool twoFields = getFmtCount(source) == 2;
    char name[PLANE_NAME_SIZE];
    int n = 0;
    for (int a = 1; a <= aSize && n < count; a++) {
        for (int z = 1; z <= zSize && n < count; z++) {
            // With one field the planes are numbered straight through: zSize 8, a = 2 and z = 3
            // give plane 11.
            int status = twoFields ? planeName(name, sizeof name, source, a, z)
                                   : planeName(name, sizeof name, source, (a - 1) * zSize + z, 0);
            if (status) {
                std::fprintf(stderr, "GetZList Error: bad file name template %s\n", source);
                return 1;
            }
            if (!(list[n++] = dupName(name))) return 1;
        }
    }
    return 0;
}

int freeZList(char **names, int isTemplate, int count) {
    if (!names) return 0;
    // The two kinds of list are allocated differently, so isTemplate must match the getZList call.
    if (!isTemplate) {
        freeText(names);
        return 0;
    }
    for (int i = 0; i < count && names[i]; i++) freeName(names[i]);
    unAlloc64(LIST_TAG, names, sizeof(char *) * (count + 1));
    return 0;
}

int getZCount(const char *source, int isTemplate, int *planeCount, int *zCount, int *aCount, int wideSearch) {
    if (!isTemplate) {
        int lines = 0;
        if (cntText(source, &lines)) {
            std::fprintf(stderr, "GetZCnt Error in file %s\n", source);
            return 1;
        }
        *planeCount = *zCount = lines;
        *aCount = 1;
        return 0;
    }

    bool twoFields = getFmtCount(source) == 2;
    // A wide search with one field tries the numbers 1 to 32768 (128 * 256); without it only the
    // first name is tried.
    int aTries = wideSearch ? 128 : 1;
    int zTries = wideSearch ? 256 : 1;
    char name[PLANE_NAME_SIZE];
    for (int a = 1; a <= aTries; a++) {
        for (int z = 1; z <= zTries; z++) {
            int status = twoFields ? planeName(name, sizeof name, source, a, z)
                                   : planeName(name, sizeof name, source, (a - 1) * zTries + z, 0);
            if (status) {
                std::fprintf(stderr, "GetZCnt Error: bad file name template %s\n", source);
                return 1;
            }
            // The first file found settles the counts, and no other plane is looked at.
            if (!fileExists(name)) continue;

            float hdr[FDATASIZE];
            if (rdFDATA(name, hdr)) {
                std::fprintf(stderr, "GetZCnt Error, file %s\n", name);
                return 1;
            }
            fixfdata(hdr);
            *zCount = getParmI(hdr, NDSIZE, 3);
            *aCount = getParmI(hdr, NDSIZE, 4);
            // A size of zero or below counts as 1, so an absent axis does not bring the plane
            // count to zero.
            if (*zCount <= 0) *zCount = 1;
            if (*aCount <= 0) *aCount = 1;
            *planeCount = *zCount * *aCount;
            return 0;
        }
    }
    std::fprintf(stderr, "GetZCnt Error: no input files found.\n");
    return 1;
}

int showZList(char **names, int count) {
    std::fprintf(stderr, "\n");
    // A null list or a null name ends the output early, so a partly filled list can be shown.
    for (int i = 0; i < count && names && names[i]; i++) std::fprintf(stderr, "%5d. %s\n", i + 1, names[i]);
    std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace vl
