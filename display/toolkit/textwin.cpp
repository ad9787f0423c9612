// Text windows and their file operations.
#include "display/toolkit/textwin.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/inquire.h"
#include "display/toolkit/extras.h"
#include "display/toolkit/tkpopup.h"

namespace vl::tk {

namespace {

// Keeps a program's Tk text windows by path and carries out their file work. One Tcl command looks
// up the window and calls the method for the operation word; the text itself stays in the Tk
// widget and is read or changed by evaluated scripts. The free functions work on descriptors and
// paths and report by status and errno, which the window's methods turn into notices, so errno has
// to be picked up before other calls change it. Saving makes a backup first, because opening a
// file for writing empties it.
constexpr size_t MAX_COPY_PATH = 8190;

std::string workingDirectory() {
    std::vector<char> buffer(PATH_MAX + 1);
    return getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

std::string fullPath(const std::string &path) {
    return !path.empty() && path[0] == '/' ? path : workingDirectory() + "/" + path;
}

// The system's text for errno, when it has one.
bool errorText(int number, std::string *text) {
    if (number <= 0) return false;
    // Null for a number the C library does not know. The text is then left alone, so callers can
    // supply their own wording.
    const char *message = strerrordesc_np(number);
    if (!message) return false;
    *text = message;
    return true;
}

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may take less than it was given: if 60 of 100 bytes go out, the next round
        // offers the remaining 40.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The whole of an open stream's file from where it stands.
bool readRest(int fd, std::string *text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text->append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

FileStream::~FileStream() {
    if (fd >= 0) close(fd);
}

// ---- File operations ----------------------------------------------------------------

int textsw_store_init(const TextWindow &window, const std::string &target) {
    struct stat record;
    if (safe_stat(target.c_str(), &record) == 0) {
        if (!window.fileName().empty()) {
            const int fd = open(window.fileName().c_str(), O_RDONLY);
            mode_t mode = 0;
            const int same = fd >= 0 ? es_copy_status(target, fd, &mode) : -1;
            if (fd >= 0) close(fd);
            // A 0 means two different files and lets the store go on. The same file under another
            // name is saved instead, which gives it a backup; so is a current file that cannot be
            // opened for the comparison.
            if (same != 0) return TEXTSW_STORE_SAVE_INSTEAD;
        }
        // An existing but empty target has nothing to lose and is written without a question.
        if (record.st_size > 0 && window.confirmOverwrite) return TEXTSW_STORE_CONFIRM;
        return TEXTSW_STORE_GO_AHEAD;
    }
    return errno == ENOENT ? TEXTSW_STORE_GO_AHEAD : TEXTSW_STORE_CANNOT_ACCESS;
}

namespace {

// Steps 1 to 3 of a change of directory; the result, and whether a message
// is due.
int changeDirectory(TextWindow &window, const std::string &path, int flag, bool *report) {
    *report = false;
    errno = 0;
    struct stat record;
    if (safe_stat(path.c_str(), &record) != 0) {
        *report = true;
        return -1;
    }
    int result = 0;
    if (!S_ISDIR(record.st_mode)) {
        result = -2;
        // With the flag set, a file that is no folder is an expected answer and gives no message:
        // loadOrChange then loads it. Without the flag chdir is tried anyway and supplies the
        // error to report.
        if (flag) return -2;
    }
    if (chdir(path.c_str()) == 0) {
        if (window.onDirectory) window.onDirectory(path);
        return 0;
    }
    result = errno;
    *report = true;
    return result;
}

}  // namespace

int textsw_change_directory(TextWindow &window, const std::string &path, int flag) {
    bool report = false;
    const int result = changeDirectory(window, path, flag, &report);
    if (!report) return result;
    // Taken first, because building the lines calls getcwd and allocates, and either may change
    // errno.
    const int number = errno;
    std::vector<std::string> lines = {std::string(flag ? "Unable to access file" : "Unable to cd to directory") + ":",
                                      fullPath(path)};
    std::string text;
    if (errorText(number, &text)) lines.push_back(text);
    notice(window.app(), lines, {"Continue"});
    return result;
}

int textsw_change_directory_quietly(TextWindow &window, const std::string &path, std::string *message, int flag) {
    bool report = false;
    const int result = changeDirectory(window, path, flag, &report);
    if (!report) return result;
    const int number = errno;
    if (message) {
        *message = std::string(flag ? "Cannot access file" : "Cannot cd to directory") + " '" + fullPath(path) + "': ";
        std::string text;
        if (errorText(number, &text)) *message += text;
    }
    return result;
}

std::unique_ptr<FileStream> es_file_create(const std::string &name, int options, int *status) {
    auto stream = std::make_unique<FileStream>();
    if (status) *status = 1;
    stream->fd = (options & 1) ? open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                               : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (stream->fd < 0) return nullptr;
    if (!(options & 1)) {
        struct stat record;
        if (safe_fstat(stream->fd, &record) != 0) {
            // Resetting the stream closes the descriptor, which may overwrite the errno the caller
            // is to see.
            const int saved = errno;
            stream.reset();
            errno = saved;
            return nullptr;
        }
        // A folder can be opened for reading, so the open alone does not rule it out. Folders,
        // pipes and devices all get EISDIR, which readForWindow words as not being a text file.
        if (!S_ISREG(record.st_mode)) {
            stream.reset();
            errno = EISDIR;
            return nullptr;
        }
        stream->length = record.st_size;
    }
    if (status) *status = 0;
    return stream;
}

int es_copy_status(const std::string &path, int fd, mode_t *mode) {
    struct stat source, target;
    if (safe_fstat(fd, &source) != 0) return -1;
    // Device and inode identify the file itself, so links and different spellings of a path count
    // as the same. A target that cannot be looked up counts as different and gives 0.
    if (safe_stat(path.c_str(), &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return 1;
    if (mode) *mode = source.st_mode;
    return 0;
}

int es_copy_fd(const std::string &source, const std::string &destination, int fd) {
    std::string target = destination;
    struct stat record;
    if (safe_stat(target.c_str(), &record) == 0 && S_ISDIR(record.st_mode)) {
        // Copying "a/b.txt" to an existing folder "/tmp" writes "/tmp/b.txt". The length check
        // leaves the slash out of its sum.
        const size_t slash = source.rfind('/');
        const std::string last = slash == std::string::npos ? source : source.substr(slash + 1);
        if (target.size() + last.size() > MAX_COPY_PATH) return 1;
        target += "/" + last;
    }
    mode_t mode = 0;
    // Never onto the source itself: creating it would empty it first.
    if (es_copy_status(target, fd, &mode) != 0) return 1;
    // A new file gets the source's permission bits, less the umask; an existing one keeps its own
    // and is emptied. The source descriptor stays the caller's and is read from its current
    // position.
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 07777);
    if (out < 0) return 1;
    char buffer[65536];
    int status = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = 1;
            break;
        }
        if (n == 0) break;
        if (!writeAll(out, buffer, static_cast<size_t>(n))) {
            status = 1;
            break;
        }
    }
    // The errno of a failed read or write must outlast the close, as es_file_make_backup makes it
    // its result.
    const int saved = errno;
    if (close(out) != 0 && !status) status = 1;
    errno = saved;
    return status;
}

int es_file_make_backup(const std::string &name, std::string *backupName) {
    // A link's copy is named after the file it leads to in the end.
    std::string real = name;
    // Follows links one at a time until readlink fails, which it does on anything that is not a
    // link. The bound of 40 ends a circle of links.
    for (int hops = 0; hops < 40; hops++) {
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = readlink(real.c_str(), buffer.data(), buffer.size() - 1);
        if (n < 0) break;
        std::string next(buffer.data(), static_cast<size_t>(n));
        // A relative link counts from the folder that holds it: "/a/b/l" leading to "../c" becomes
        // "/a/b/../c".
        if (next[0] != '/') {
            const size_t slash = real.rfind('/');
            if (slash != std::string::npos) next = real.substr(0, slash + 1) + next;
        }
        real = next;
    }
    const std::string backup = real + "%";
    // Set before anything can fail, so that the notice in save can name the file.
    if (backupName) *backupName = backup;
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno ? errno : EIO;
    // Cleared so that an older error is not reported as this one. The copy can also refuse without
    // setting errno, for example when the backup is a link to the file itself; EIO then keeps the
    // result non-zero.
    errno = 0;
    const int status = es_copy_fd(name, backup, fd);
    const int saved = errno ? errno : EIO;
    close(fd);
    if (status) return saved;
    // Opening the copy again checks that it exists, is a regular file and can be read before save
    // relies on it.
    int openStatus = 1;
    auto copy = es_file_create(backup, 0, &openStatus);
    return openStatus ? (errno ? errno : EIO) : 0;
}

// ---- The window ---------------------------------------------------------------------------

TextWindow::TextWindow(App &app, std::string path) : app_(app), path_(std::move(path)) {}
TextWindow::~TextWindow() = default;

std::string TextWindow::contents() const {
    std::string result;
    // Tk's text widget ends with a newline of its own. Leaving that one out means a file loaded
    // and saved unchanged does not grow by a line.
    app_.eval(text() + " get 1.0 {end - 1 chars}", &result);
    return result;
}

void TextWindow::setContents(const std::string &value) {
    clear();
    // The insertion marks the text as modified, so the flag is cleared after it: freshly set
    // contents have no unsaved edits.
    app_.eval(text() + " insert end " + tclWord(value) + "\n" + text() + " edit modified 0");
}

void TextWindow::append(const std::string &value) {
    app_.eval(text() + " insert end " + tclWord(value) + "\n" + text() + " see end");
}

void TextWindow::clear() { app_.eval(text() + " delete 1.0 end"); }

int TextWindow::loadOrChange(const std::string &name) {
    if (name.empty()) return 1;
    // Tries the name as a folder first: 0 means the directory was changed, -2 that it is something
    // else to load. For other results the notice has already been shown.
    const int result = textsw_change_directory(*this, name, 1);
    if (result == 0) return 0;
    if (result == -2) return load(name);
    return 1;
}

// Reads a whole file for the window; false after a notice under the heading
// (a missing file is named as such only where the heading's action says so).
bool TextWindow::readForWindow(const std::string &name, const char *heading, bool sayMissing, std::string *data) {
    int status = 1;
    auto stream = es_file_create(name, 0, &status);
    if (stream && readRest(stream->fd, data)) return true;
    const int number = errno;
    std::string why;
    if (number == EISDIR)
        why = "'" + name + "' is not a file of ASCII text";
    else if (sayMissing && number == ENOENT)
        why = "'" + name + "' does not exist";
    else if (!errorText(number, &why))
        why = "'" + name + "'";
    notice(app_, {heading, why}, {"Continue"});
    return false;
}

int TextWindow::load(const std::string &name) {
    std::string data;
    if (!readForWindow(name, "Unable to load file:", true, &data)) return 1;
    setContents(data);
    // Set after the read has succeeded, so a failed load leaves both the old text and the old name
    // in place.
    fileName_ = name;
    return 0;
}

int TextWindow::include(const std::string &name) {
    std::string data;
    if (!readForWindow(name, "Unable to include file:", false, &data)) return 1;
    app_.eval(text() + " insert insert " + tclWord(data));
    return 0;
}

// Writes the text into the named file; 0, or 1 after a notice under the
// heading.
int TextWindow::writeTo(const std::string &name, const char *heading) {
    int status = 1;
    auto stream = es_file_create(name, 1, &status);
    const std::string data = contents();
    if (!stream || !writeAll(stream->fd, data.data(), data.size())) {
        std::string why;
        if (!errorText(errno, &why)) why = name;
        notice(app_, {heading, why}, {"Continue"});
        return 1;
    }
    // The descriptor is taken out of the stream so that the result of close can be checked, since
    // some write errors show up there, and the destructor does not close it again.
    const int fd = stream->fd;
    stream->fd = -1;
    if (close(fd) != 0) {
        std::string why;
        if (!errorText(errno, &why)) why = name;
        notice(app_, {heading, why}, {"Continue"});
        return 1;
    }
    app_.eval(text() + " edit modified 0");
    return 0;
}

int TextWindow::save() {
    if (fileName_.empty()) {
        notice(app_, {"Unable to Save Current File. ", "INTERNAL ERROR: Forgot the name of the file."}, {"Continue"});
        return 1;
    }
    struct stat record;
    // A file that is not there, or cannot be looked up, has no backup made, and the text goes
    // straight to writeTo.
    if (safe_stat(fileName_.c_str(), &record) == 0) {
        std::string backup;
        // Must come before writeTo, whose open empties the file. If the backup fails, the save
        // stops here with the old file untouched.
        const int number = es_file_make_backup(fileName_, &backup);
        if (number) {
            notice(app_,
                   {"Unable to Save Current File. ",
                    number == ENOSPC ? "No space for back-up file:" : "Cannot back-up file:", backup},
                   {"Continue"});
            return 1;
        }
    }
    return writeTo(fileName_, "Unable to Save Current File. ");
}

int TextWindow::store(const std::string &target) {
    if (target.empty()) return 1;
    switch (textsw_store_init(*this, target)) {
    case TEXTSW_STORE_SAVE_INSTEAD: return save();
    case TEXTSW_STORE_CONFIRM:
        if (notice(app_, {"Please confirm Store as New File:", target, "  That file exists and has data in it."},
                   {"Confirm", "Cancel"}) != 0)
            return 1;
        break;
    case TEXTSW_STORE_CANNOT_ACCESS:
        notice(app_, {"Unable to Store as New File. ", "Problems accessing specified file."}, {"Continue"});
        return 1;
    case TEXTSW_STORE_NO_FILE_NAME:
        notice(app_, {"Unable to Store as New File. ", "INTERNAL ERROR: Forgot the name of the file."}, {"Continue"});
        return 1;
    default: break;
    }
    if (writeTo(target, "Unable to Store as New File. ")) return 1;
    // From here on the window belongs to the new file, and a later save goes there. After a failed
    // write the old name stays.
    fileName_ = target;
    return 0;
}

int TextWindow::changeDirectory(const std::string &path) {
    if (path.empty()) return 1;
    return textsw_change_directory(*this, path, 0);
}

// ---- The program's text windows -------------------------------------------------------

TextWindows::TextWindows(App &app) : app_(app) {
    // The words are the command, the operation, the window's path and an optional name. The
    // function holds this object's address, so the object must outlive the command.
    app_.addCommands({{"vl::textwin::op", [this](const Words &words, std::string &result) {
                           if (words.size() < 3) {
                               result = "usage: vl::textwin::op operation window ?name?";
                               return TCL_ERROR;
                           }
                           TextWindow *w = find(words[2]);
                           if (!w) {
                               result = "no text window " + words[2];
                               return TCL_ERROR;
                           }
                           const std::string &op = words[1];
                           const std::string arg = words.size() > 3 ? words[3] : "";
                           // A failed operation is still a successful Tcl call with its status as
                           // the result; TCL_ERROR is kept for wrong usage, an unknown window or
                           // an unknown operation.
                           int status = 0;
                           if (op == "load")
                               status = w->loadOrChange(arg);
                           else if (op == "include")
                               status = arg.empty() ? 1 : w->include(arg);
                           else if (op == "save")
                               status = w->save();
                           else if (op == "store")
                               status = w->store(arg);
                           else if (op == "cd")
                               status = w->changeDirectory(arg);
                           else if (op == "clear")
                               w->clear();
                           else if (op == "extras")
                               status = buildExtrasMenu(*w, arg);
                           else if (op == "filter")
                               status = runExtrasCommand(*w, arg);
                           else if (op == "file")
                               result = w->fileName();
                           else {
                               result = "unknown text window operation " + op;
                               return TCL_ERROR;
                           }
                           if (op != "file") result = std::to_string(status);
                           return TCL_OK;
                       }}});
}

std::string textColourScript(const std::string &text, const TextColours &colours) {
    const std::pair<const char *, const std::string &> options[] = {{"-background", colours.background},
                                                                    {"-foreground", colours.foreground},
                                                                    {"-selectbackground", colours.selectBackground},
                                                                    {"-selectforeground", colours.selectForeground},
                                                                    {"-insertbackground", colours.insert}};
    std::string script;
    // An empty colour adds no line, so the widget keeps what it has. With all five empty the
    // script is empty too.
    for (const auto &[option, colour] : options)
        if (!colour.empty()) script += tclWord(text) + " configure " + option + " " + tclWord(colour) + "\n";
    return script;
}

TextWindow *TextWindows::create(const std::string &path, const std::string &title) {
    // A path already in use gives back its window as it is, and the new title is ignored.
    if (TextWindow *w = find(path)) return w;
    if (!app_.source("panel.tcl") || !app_.source("popup.tcl") || !app_.source("textwin.tcl")) return nullptr;
    if (!app_.eval("::vl::textwin::build " + tclWord(path))) return nullptr;
    if (!title.empty()) app_.eval("::vl::nameWindow " + tclWord(path) + " " + tclWord(title));
    app_.eval(textColourScript(path + ".text", colours_));
    auto window = std::make_unique<TextWindow>(app_, path);
    TextWindow *w = window.get();
    w->onDirectory = [this, path](const std::string &) {
        app_.eval("::vl::textwin::directoryChanged " + tclWord(path));
    };
    // The map owns the window. The pointer handed out stays good as the map grows, because the
    // object itself does not move, and lasts until its entry is removed or replaced.
    windows_[path] = std::move(window);
    return w;
}

TextWindow *TextWindows::find(const std::string &path) {
    auto found = windows_.find(path);
    return found == windows_.end() ? nullptr : found->second.get();
}

}  // namespace vl::tk
