/*
 * Writes generated files by way of a temporary file that is renamed onto its target, and quotes
 * words for the shells and Tcl. PendingFile uses an empty name_ to mean that there is no temporary
 * file to rename or remove, and its methods and destructor rely on that.
 */
#include "display/genfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/pipeopen.h"

namespace vl::lumsket {

namespace {

bool plainWord(std::string_view text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!isalnum(c) && std::string_view("_-.,/%=+:@").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    return true;
}

// The permissions that creating a file with fopen would give it.
mode_t createdMode() {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

PendingFile::PendingFile(const std::string &target) : target_(target) {
    std::vector<char> pattern(target.begin(), target.end());
    for (char c : std::string_view(".XXXXXX")) pattern.push_back(c);
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    name_ = pattern.data();
    // mkstemp creates the file for its owner alone, so the usual permissions are set here.
    fchmod(fd, createdMode());
    stream_ = fdopen(fd, "w");
    if (!stream_) {
        ::close(fd);
        unlink(name_.c_str());
        name_.clear();
    }
}

PendingFile::~PendingFile() {
    close();
    if (!name_.empty()) unlink(name_.c_str());
}

int PendingFile::close() {
    if (stream_) {
        // failed_ keeps an error for later calls, so a commit after a failed close still refuses
        // to rename.
        if (ferror(stream_) || fflush(stream_) != 0) failed_ = true;
        if (fclose(stream_) != 0) failed_ = true;
        stream_ = nullptr;
    }
    return failed_ || name_.empty() ? 1 : 0;
}

int PendingFile::commit() {
    if (close() != 0 || rename(name_.c_str(), target_.c_str()) != 0) return 1;
    // With the name cleared, the destructor leaves the renamed file alone.
    name_.clear();
    return 0;
}

int writeFileWhole(const std::string &path, std::string_view text) {
    PendingFile file(path);
    if (!file.ok()) return 1;
    if (fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) return 1;
    return file.commit();
}

std::string shWord(std::string_view text) { return plainWord(text) ? std::string(text) : vl::shQuote(text); }

std::string cshWord(std::string_view text) { return plainWord(text) ? std::string(text) : vl::cshQuote(text); }

std::string tclWord(std::string_view text) {
    if (plainWord(text)) return std::string(text);
    if (text.empty()) return "{}";
    std::string word;
    for (unsigned char c : text) {
        if (c == '\n')
            word += "\\n";
        else if (c == '\t')
            word += "\\t";
        else if (c == '\r')
            word += "\\r";
        else {
            if (std::string_view(" \\$[]{}\";#").find(static_cast<char>(c)) != std::string_view::npos) word += '\\';
            word += static_cast<char>(c);
        }
    }
    return word;
}

// Quotes in the text do not group words; text of blanks alone gives an empty string.
std::string cshWords(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') end++;
        if (end > i) {
            if (!out.empty()) out += ' ';
            out += cshWord(text.substr(i, end - i));
        }
        i = end;
    }
    return out;
}

}  // namespace vl::lumsket
