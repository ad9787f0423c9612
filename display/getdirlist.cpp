// Directory listing of the file pop-up.
#include "display/getdirlist.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/inquire.h"
#include "core/pipeopen.h"
#include "core/strmatch.h"

namespace vl {

namespace {

// Working texts are held to 1023 characters, script output lines to 1022.
constexpr size_t MAX_TEXT = 1023;
// The longest line that fits is 1022 characters and its newline, as fgets keeps the last place for
// the end mark. getDirListP takes the same size for its working directory buffer.
constexpr int LINE_BUFFER = 1024;
constexpr size_t MAX_FILES = 1024;

std::vector<std::string> wordsOf(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Takes off the newline that fgets leaves, along with the blanks at both ends; a line of blanks
// alone gives an empty text.
std::string trimmed(const char *line) {
    std::string text(line);
    size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// One line of the script's output; false at the end or for a line longer
// than the limit, which is refused rather than split.
bool readLine(FILE *in, std::string *line) {
    char buffer[LINE_BUFFER];
    if (!fgets(buffer, sizeof buffer, in)) return false;
    size_t n = strlen(buffer);
    // A full buffer with no newline at its end is taken as part of a longer line. The caller gets
    // the same false as at the end of the output, so an overlong entry counts as a missing one.
    if (n == sizeof buffer - 1 && buffer[n - 1] != '\n') return false;
    *line = trimmed(buffer);
    return true;
}

}  // namespace

int getDirList(const char *dirName, const char *patterns, DirListing *listing, int zWidth, int aWidth, int sortFlag,
               const char *scriptName, const DirAbortTest &abortTest, int verbose) {
    // The script form gets no widths, sort flag or abort test, and the directory form no verbose
    // flag.
    if (scriptName && *scriptName && strcasecmp(scriptName, "None") != 0)
        return getDirListS(dirName, patterns, listing, scriptName, verbose);
    return getDirListP(dirName, patterns, listing, zWidth, aWidth, sortFlag, abortTest);
}

// The script's first line must have six words, with the counts of files, directories and templates
// as the second, fourth and sixth. The entries follow in that order, one a line. After "F 2 D 1 T
// 0" the next two lines are files and the third is a directory.
int getDirListS(const char *dirName, const char *patterns, DirListing *listing, const char *scriptName, int verbose) {
    *listing = DirListing{};
    const std::string command = std::string(scriptName) + " -cd " + dirName + " -glob " + (patterns ? patterns : "");
    if (command.size() > MAX_TEXT) {
        fprintf(stderr, "DirListS Error: command too long.\n");
        return 1;
    }
    if (verbose) fprintf(stderr, "GetDirListS Using Command: %s\n", command.c_str());
    FILE *from = nullptr, *to = nullptr;
    int pid = pipeOpen(command.c_str(), &from, &to, 1, 1);
    if (pid <= 0) {
        fprintf(stderr, "DirListS Error Executing Command: %s\n", command.c_str());
        return 1;
    }

    // Filled apart from the caller's listing and moved there at the end, so that a failure half
    // way leaves the caller an empty listing and not a partial one.
    DirListing got;
    int status = 0;
    std::string line;
    std::vector<std::string> counts;
    if (readLine(from, &line)) counts = wordsOf(line);
    int fileCount = 0, dirCount = 0, templateCount = 0;
    if (counts.size() == 6) {
        fileCount = atoi(counts[1].c_str());
        dirCount = atoi(counts[3].c_str());
        templateCount = atoi(counts[5].c_str());
    }
    // atoi gives 0 for a word that is no number, so such a count passes as an empty section; a
    // negative one is refused.
    if (counts.size() != 6 || fileCount < 0 || dirCount < 0 || templateCount < 0) {
        fprintf(stderr, "DirListS Error Finding File List.\n");
        status = 1;
    } else {
        if (verbose)
            fprintf(stderr, "GetDirListS File Count: %d Dir Count: %d Format Count: %d\n", fileCount, dirCount + 2,
                    templateCount);
        // The script's own directories are added behind these two, which its count leaves out;
        // hence the 2 added in the message above.
        got.dirs = {".", ".."};
        struct Section {
            std::vector<std::string> *list;
            int count;
            const char *missing;
        };
        // The three sections read from one stream, so this order must stay that of the script's
        // output.
        const Section sections[] = {
            {&got.files, fileCount, "DirListS Error Reading File Entry.\n"},
            {&got.dirs, dirCount, "DirListS Error Reading Directory Entry.\n"},
            {&got.templates, templateCount, "DirListS Error Reading Template Entry.\n"},
        };
        for (const auto &section : sections) {
            for (int i = 0; i < section.count && status == 0; i++) {
                if (!readLine(from, &line)) {
                    fprintf(stderr, "%s", section.missing);
                    status = 1;
                    break;
                }
                section.list->push_back(line);
            }
            if (status) break;
        }
    }
    // The rest of the output is not read: closing our end ends the script.
    pipeClose(pid, from, to);
    if (status == 0) *listing = std::move(got);
    return status;
}

// Subdirectories are listed whatever the patterns say; other entries have to match one of them. An
// aborted reading still gives 0, with what was found up to then.
int getDirListP(const char *dirName, const char *patterns, DirListing *listing, int zWidth, int aWidth, int sortFlag,
                const DirAbortTest &abortTest) {
    *listing = DirListing{};
    std::string path = dirName ? dirName : "";
    // A relative name is put behind the working directory: "fid" under "/data" becomes
    // "/data/fid", and an empty or null name gives "/data/".
    if (path.empty() || path[0] != '/') {
        char cwd[LINE_BUFFER];
        if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
        path = std::string(cwd) + "/" + path;
    }
    std::string converted;
    const int patternCount = sh2regex(patterns ? patterns : "", &converted);
    if (path.size() > MAX_TEXT || converted.size() > MAX_TEXT) {
        fprintf(stderr, "DirList Error: directory or pattern text too long.\n");
        return 1;
    }
    // Both lists come from the same words in the same order, so one index finds a pattern and its
    // converted form.
    const std::vector<std::string> globs = wordsOf(patterns ? patterns : "");
    const std::vector<std::string> expressions = wordsOf(converted);

    DIR *dir = opendir(path.c_str());
    if (!dir) {
        fprintf(stderr, "DirList Error opening dir %s\n", path.c_str());
        return 1;
    }
    int entryCount = 0;
    while (dirent *entry = readdir(dir)) {
        entryCount++;
        const std::string name = entry->d_name;
        const std::string entryPath = path + "/" + name;
        struct stat status;
        if (entryPath.size() > MAX_TEXT || safe_stat(entryPath.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            listing->dirs.push_back(name);
        } else {
            bool taken = patternCount == 0;
            // Matching either as a shell pattern or as the converted expression is enough, and the
            // first hit ends the search. With no patterns at all the name is already taken.
            for (int i = 0; i < patternCount && !taken; i++)
                taken =
                    strMatchGlob(name.c_str(), globs[i].c_str()) ||
                    (i < static_cast<int>(expressions.size()) && strMatchRegex(name.c_str(), expressions[i].c_str()));
            if (taken) {
                // The limit holds for the file list alone. Names beyond it still count into their
                // templates, so a series can count more planes than there are files listed.
                if (listing->files.size() < MAX_FILES) listing->files.push_back(name);
                // name2fmt rewrites its argument, so it works on a copy. With a width of 3,
                // test001.ft2 starts the entry "test%03d.ft2 1 1", and test002.ft2 turns it into
                // "test%03d.ft2 1 2".
                std::string fmt = name;
                int zNumber = 0, aNumber = 0;
                if (name2fmt(&fmt, zWidth, aWidth, &zNumber, &aNumber) &&
                    updateFmt(&listing->templates, fmt, zNumber) == 1)
                    listing->templates.push_back(fmt + " " + std::to_string(zNumber) + " 1");
            }
        }
        // Entries skipped above for their length or a failed stat count here too, but do not reach
        // this test themselves.
        if (entryCount >= 2 && abortTest && abortTest()) break;
    }
    closedir(dir);

    // A template that only one name gives is no series.
    std::erase_if(listing->templates, [](const std::string &entry) {
        std::istringstream in(entry);
        std::string fmt;
        int zFirst = 0, count = 0;
        in >> fmt >> zFirst >> count;
        return count < 2;
    });
    // Any other flag keeps the order in which the system gave the entries. The sort goes by bytes,
    // so capitals come before small letters.
    if (sortFlag == 1) {
        std::sort(listing->files.begin(), listing->files.end());
        std::sort(listing->dirs.begin(), listing->dirs.end());
        std::sort(listing->templates.begin(), listing->templates.end());
    }
    return 0;
}

// "*.ft2 test*.dat" becomes ".*\.ft2$ ^test.*\.dat$" and gives 2. Blanks only part the words, so
// the result splits again into as many.
int sh2regex(const char *patterns, std::string *converted) {
    converted->clear();
    int count = 0;
    for (const auto &word : wordsOf(patterns ? patterns : "")) {
        std::string expression;
        sh2regex2(word.c_str(), &expression);
        if (count++) *converted += ' ';
        *converted += expression;
    }
    return count;
}

int sh2regex2(const char *word, std::string *expression) {
    expression->clear();
    // A leading star matches any beginning, so no anchor is needed there. Characters other than
    // star and dot go over unchanged and keep their meaning in the expression.
    if (word[0] != '*') *expression += '^';
    for (const char *c = word; *c; c++) {
        if (*c == '*')
            *expression += ".*";
        else if (*c == '.')
            *expression += "\\.";
        else
            *expression += *c;
    }
    *expression += '$';
    return 0;
}

// Only the first fitting run of digits becomes a field. When none fits, the name is left alone and
// both numbers are 0.
int name2fmt(std::string *name, int zWidth, int aWidth, int *zNumber, int *aNumber) {
    *zNumber = *aNumber = 0;
    const int z = std::max(zWidth, 0), a = std::max(aWidth, 0);
    if (z == 0 && a == 0) return 0;
    const std::string &text = *name;
    auto isDigit = [&](size_t i) { return i < text.size() && isdigit(static_cast<unsigned char>(text[i])); };
    auto valueOf = [&](size_t from, size_t count) {
        return static_cast<int>(strtol(text.substr(from, count).c_str(), nullptr, 10));
    };

    size_t i = 0;
    while (isDigit(i)) i++;  // a leading number is never a field
    while (i < text.size()) {
        if (!isDigit(i)) {
            i++;
            continue;
        }
        size_t start = i;
        while (isDigit(i)) i++;
        // This ends the search for the whole name: fid001 gives no template, and neither does
        // data.ft2.
        if (i == text.size()) return 0;  // a number that ends the name
        const int n = static_cast<int>(i - start);
        char field[32];
        // A run as wide as both fields together is split, the A part first. With widths 2 and 3,
        // test01002.ft2 gives A 1, Z 2 and test%02d%03d.ft2. If either part is 0 the run is one
        // field instead: test00002.ft2 gives Z 2 and test%05d.ft2.
        if (a > 0 && n == a + z) {
            int aValue = valueOf(start, static_cast<size_t>(a));
            int zValue = valueOf(start + static_cast<size_t>(a), static_cast<size_t>(z));
            if (aValue != 0 && zValue != 0) {
                snprintf(field, sizeof field, "%%0%dd%%0%dd", a, z);
                *aNumber = aValue;
                *zNumber = zValue;
                *name = text.substr(0, start) + field + text.substr(i);
                return 1;
            }
        } else if (n < z) {
            // Too short for a plane number, so the search goes on behind it: with a width of 3,
            // t1_test001.ft2 passes over the 1 and gives t1_test%03d.ft2.
            continue;
        }
        *zNumber = valueOf(start, static_cast<size_t>(n));
        // The field takes the width found, not the one asked for, so that the template gives back
        // the same name: test0001.ft2 with a width of 3 gives %04d.
        snprintf(field, sizeof field, "%%0%dd", n);
        *name = text.substr(0, start) + field + text.substr(i);
        return 1;
    }
    return 0;
}

// Names come in no fixed order, so the smaller first plane is kept: plane 1 turns "test%03d.ft2 2
// 1" into "test%03d.ft2 1 2". The caller adds the new entry when this gives 1.
int updateFmt(std::vector<std::string> *templates, const std::string &fmt, int zNumber) {
    if (!templates) return 1;
    for (auto &entry : *templates) {
        std::istringstream in(entry);
        std::string first;
        int zFirst = 0, count = 0;
        in >> first >> zFirst >> count;
        if (first != fmt) continue;
        entry = fmt + " " + std::to_string(std::min(zFirst, zNumber)) + " " + std::to_string(count + 1);
        return 0;
    }
    return 1;
}

}  // namespace vl
