// The lists of the display's file pop-up for one directory: the data files
// matching a filter of shell patterns, the plane-file templates that the
// numbered files of a plane series collapse into, and the subdirectories.
// Read from the directory itself, or from the output of a directory script.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vl {

struct DirListing {
    std::vector<std::string> files;      // bare names
    std::vector<std::string> dirs;       // "." and ".." included
    std::vector<std::string> templates;  // "template zFirst count"
};

// Gives non-zero to stop reading the directory.
using DirAbortTest = std::function<int()>;

// The script form when the script name is set and not "None" (any case),
// else the directory form. 0 on success.
int getDirList(const char *dirName, const char *patterns, DirListing *listing, int zWidth, int aWidth, int sortFlag,
               const char *scriptName, const DirAbortTest &abortTest, int verbose);
int getDirListS(const char *dirName, const char *patterns, DirListing *listing, const char *scriptName, int verbose);
int getDirListP(const char *dirName, const char *patterns, DirListing *listing, int zWidth, int aWidth, int sortFlag,
                const DirAbortTest &abortTest);

// Shell patterns as regular expressions, one converted word per pattern
// word joined by blanks; gives the number of words.
int sh2regex(const char *patterns, std::string *converted);
int sh2regex2(const char *word, std::string *expression);

// Turns a numbered name into a plane-file template in place; 1 when it did.
int name2fmt(std::string *name, int zWidth, int aWidth, int *zNumber, int *aNumber);

// Counts a name into the template's entry: 0 counted, 1 no entry yet.
int updateFmt(std::vector<std::string> *templates, const std::string &fmt, int zNumber);

}  // namespace vl
