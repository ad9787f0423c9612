// Plane-file name lists: the files of a Z-by-A plane series, one entry per
// plane, and plain arrays of plane-file names.
#pragma once

namespace vl {

// One plane of a series: the file that holds it and the plane's place.
struct ZListItem {
    char *name;  // owned by the item; null in the closing entry
    int zIndex;  // 0-based plane within its A block
    int aIndex;  // 0-based A block
};

// Builds the plane list of a Z-by-A series from a template (entry
// a * zCount + z, Z fastest, closed by an item with a null name); 0 or 1.
// A partial list left by a failure is released by freeZListN.
int getZListN(const char *tmpl, int zSize, int aSize, int dimCount, ZListItem ***list);

// Releases a list built by getZListN with the same size arguments; 0.
int freeZListN(int zSize, int aSize, int dimCount, ZListItem **list);

// Builds a null-ended array of `count` names from a template, or reads it
// from a list file (one name per line); 0, or 1 (the list reader may give -1).
int getZList(const char *source, int isTemplate, int count, int zSize, int aSize, char ***names);

// Releases an array from getZList made with the same `isTemplate` and `count`; 0.
int freeZList(char **names, int isTemplate, int count);

// Finds the plane counts of an existing series, from a list file or from the
// header of the first existing plane file of a template; 0 or 1.
int getZCount(const char *source, int isTemplate, int *planeCount, int *zCount, int *aCount, int wideSearch);

// Prints a name array on standard error; 0.
int showZList(char **names, int count);

}  // namespace vl
