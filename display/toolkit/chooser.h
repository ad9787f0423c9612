// The file chooser: a pop-up with the current folder's list, the row for
// going up one folder first, then the folders and files in name order.
// The list is read from the folder itself, never through a command line,
// so any name (blanks, quotes, ";" and the like) is listed as it stands
// and nothing is run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "display/toolkit/tkapp.h"

namespace vl::tk {

struct FolderEntry {
    std::string name;
    bool folder = false;  // a folder, or a link to one
    bool matches = true;  // the name matches the list's filter
};

// The entries of the folder in name order, without "." and ".." and
// without names that begin with "."; a file whose name does not match the
// filter (shell patterns separated by blanks, empty: everything) is marked.
// False when the folder cannot be read (the list is then empty).
bool flist_load_dir(const std::string &folder, const std::string &filter, std::vector<FolderEntry> *entries);

class FileChooser {
public:
    // A chooser filling the frame at the path (made when missing); chosen
    // is called with the full name of the file the user opens.
    FileChooser(App &app, std::string path, std::function<void(const std::string &name)> chosen);
    ~FileChooser();
    FileChooser(const FileChooser &) = delete;
    FileChooser &operator=(const FileChooser &) = delete;

    // Shows the folder's list; false when it cannot be read.
    bool setFolder(const std::string &folder);
    const std::string &folder() const { return folder_; }
    std::string filter;

    // The rows on show, the row for going up first.
    const std::vector<FolderEntry> &entries() const { return entries_; }
    const std::string &path() const { return path_; }
    // The Tk listbox of the rows.
    std::string list() const { return path_ + ".list"; }

    // A row chosen (from 0, the row for going up included): a folder is
    // entered, a file handed to the client.
    void open(int row);

private:
    App &app_;
    std::string path_, folder_, command_;
    std::function<void(const std::string &)> chosen_;
    std::vector<FolderEntry> entries_;
};

}  // namespace vl::tk
