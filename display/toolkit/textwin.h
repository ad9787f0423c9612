// Text windows: a Tk text with its file operations, as the information,
// help and processing-script windows use them. A window edits the text it
// was loaded from (its file) or text of its own; it loads, includes, saves
// its file (keeping a back-up copy under the file's name followed by "%")
// and stores its text as a new file, asking first before it writes over a
// file with data in it; it changes the working directory. Every problem
// is told in a modal notice.
//
// The file operations below look at files through safe_stat and
// safe_fstat, so that a file too large for a status record still counts as
// examined.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "display/toolkit/tkapp.h"

namespace vl::tk {

// What a store of the text under a new name will do.
enum StoreStatus {
    TEXTSW_STORE_GO_AHEAD = 0,
    TEXTSW_STORE_SAVE_INSTEAD,   // the target is the window's own file
    TEXTSW_STORE_CONFIRM,        // the target has data: ask first
    TEXTSW_STORE_CANNOT_ACCESS,  // the target cannot be examined
    TEXTSW_STORE_NO_FILE_NAME,   // the text has no stream under it
};

// A file opened as a stream of text: its descriptor and length.
struct FileStream {
    int fd = -1;
    long long length = 0;
    ~FileStream();
    FileStream() = default;
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;
};

class TextWindow;

// The window's store decision for the target name.
int textsw_store_init(const TextWindow &window, const std::string &target);
// Changes the working directory to the path. flag set: the path may name a
// plain file (then -2 without a notice). 0 changed, -1 the path cannot be
// examined, -2 not a directory, else the errno of the failed change; a
// notice for every result but 0 and -2.
int textsw_change_directory(TextWindow &window, const std::string &path, int flag);
// The same with the message written to the text instead of a notice.
int textsw_change_directory_quietly(TextWindow &window, const std::string &path, std::string *message, int flag);
// Opens the file for reading (options bit 0 clear: a regular file only,
// else errno EISDIR) or for writing (bit 0 set: created, emptied). status
// gets 0 or 1 (errno tells why).
std::unique_ptr<FileStream> es_file_create(const std::string &name, int options, int *status);
// -1 the descriptor cannot be examined; 1 the path names the same file; 0
// otherwise, with the descriptor's type and permission bits in *mode.
int es_copy_status(const std::string &path, int fd, mode_t *mode);
// Copies the rest of the descriptor's file to the destination (a folder
// receives it under the source's last name); 0 copied, 1 not.
int es_copy_fd(const std::string &source, const std::string &destination, int fd);
// The back-up copy of the file: its name followed by "%" (of the last
// target when the name is a symbolic link). 0 done, else the errno.
int es_file_make_backup(const std::string &name, std::string *backupName);

class TextWindow {
public:
    // A text window filling the frame at the path (which exists).
    TextWindow(App &app, std::string path);
    ~TextWindow();
    TextWindow(const TextWindow &) = delete;
    TextWindow &operator=(const TextWindow &) = delete;

    const std::string &path() const { return path_; }
    // The Tk text widget.
    std::string text() const { return path_ + ".text"; }
    App &app() const { return app_; }

    // The file the text was loaded from or stored to; empty for text of the
    // window's own.
    const std::string &fileName() const { return fileName_; }
    bool confirmOverwrite = true;
    // The extras menu file read last and its change time (-1: not read).
    std::string extrasFile;
    long long extrasStamp = -1;
    // Told of each change of directory, with the path.
    std::function<void(const std::string &path)> onDirectory;

    std::string contents() const;
    void setContents(const std::string &text);
    void append(const std::string &text);
    void clear();

    // The window's operations, each with its notices; 0 done.
    int load(const std::string &name);
    int include(const std::string &name);
    int save();
    int store(const std::string &target);
    int changeDirectory(const std::string &path);
    // Load's course: a folder becomes the working directory, a file is
    // loaded.
    int loadOrChange(const std::string &name);

private:
    int writeTo(const std::string &name, const char *heading);
    bool readForWindow(const std::string &name, const char *heading, bool sayMissing, std::string *data);
    App &app_;
    std::string path_;
    std::string fileName_;
};

// The colours of a text window's text, as Tk colours; empty: Tk's own.
struct TextColours {
    std::string background, foreground, selectBackground, selectForeground, insert;
};

// The Tcl that gives the Tk text widget at the path these colours.
std::string textColourScript(const std::string &text, const TextColours &colours);

// The text windows of a program by path, with the Tcl commands that their
// buttons call (vl::textwin::op path ...).
class TextWindows {
public:
    explicit TextWindows(App &app);
    // The colours of the windows made from now on.
    void setColours(const TextColours &colours) { colours_ = colours; }
    // Builds a text window into the frame at the path (made when missing).
    TextWindow *create(const std::string &path, const std::string &title);
    TextWindow *find(const std::string &path);

private:
    App &app_;
    TextColours colours_;
    std::map<std::string, std::unique_ptr<TextWindow>> windows_;
};

}  // namespace vl::tk
