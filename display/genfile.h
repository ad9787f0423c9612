// Files that the display generates for other programs to run: written under
// a fresh name beside their place and renamed into it once complete, so that
// an interrupted write never leaves half a script (or table) under the name
// that a later run reads; and the words put into those scripts, quoted for
// the shell or interpreter that reads them whenever they hold more than
// plain name characters.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vl::lumsket {

// A fresh empty file beside a target, named after it ("name.XXXXXX"), with
// the permissions a newly created file gets. It replaces the target only
// through commit; a file that was not committed is removed when the object
// goes.
class PendingFile {
public:
    explicit PendingFile(const std::string &target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string &name() const { return name_; }
    const std::string &target() const { return target_; }
    // Open for writing from creation to close or commit; null when not ok.
    FILE *stream() const { return stream_; }
    // Closes the stream: 0, or 1 when a write or the close failed.
    int close();
    // Closes and renames the file onto the target: 0, or 1 (the target is
    // then untouched and the file removed).
    int commit();

private:
    std::string target_, name_;
    FILE *stream_ = nullptr;
    bool failed_ = false;
};

// Writes a whole file through a PendingFile: 0, or 1.
int writeFileWhole(const std::string &path, std::string_view text);

// A text as one word of a /bin/sh command line, of a csh script line or of
// a Tcl script; unchanged when it holds only letters, digits and "_-.,/%=+:@".
std::string shWord(std::string_view text);
std::string cshWord(std::string_view text);
std::string tclWord(std::string_view text);

// The blank-separated words of a text, each quoted as a csh word, joined by
// single blanks.
std::string cshWords(std::string_view text);

}  // namespace vl::lumsket
