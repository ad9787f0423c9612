// The file chooser and its folder list.
#include "display/toolkit/chooser.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/inquire.h"

namespace vl::tk {

namespace {

// Lists a folder's entries in a Tk listbox and acts on the row the user opens. Each chooser
// registers its own Tcl command, which the script calls with a row number; open looks that number
// up in entries_ and either shows another folder or hands the full name to the client. Row 0 is
// the way up, so entries_ and the displayed rows must stay in step, and setFolder replaces both
// together.
bool matchesFilter(const std::string &name, const std::string &filter) {
    std::istringstream words(filter);
    std::string pattern;
    bool any = false;
    while (words >> pattern) {
        any = true;
        if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    }
    return !any;
}

// Trailing slashes do not count: "/usr/lib//" gives "/usr", "/usr" gives "/", and a plain "docs"
// gives ".". The root is its own parent.
std::string parentOf(const std::string &folder) {
    if (folder == "/") return "/";
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    const size_t slash = f.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : f.substr(0, slash);
}

std::string joined(const std::string &folder, const std::string &name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

int serial = 0;

}  // namespace

bool flist_load_dir(const std::string &folder, const std::string &filter, std::vector<FolderEntry> *entries) {
    entries->clear();
    DIR *dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        FolderEntry row;
        row.name = name;
        struct stat record;
        // An entry whose status cannot be read is still listed, as a file. Folders match whatever
        // the filter, so they stay open to browsing.
        row.folder = safe_stat(joined(folder, name).c_str(), &record) == 0 && S_ISDIR(record.st_mode);
        row.matches = row.folder || matchesFilter(name, filter);
        entries->push_back(std::move(row));
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return true;
}

FileChooser::FileChooser(App &app, std::string path, std::function<void(const std::string &)> chosen)
    : app_(app), path_(std::move(path)), chosen_(std::move(chosen)) {
    command_ = "vl::chooser::row" + std::to_string(++serial);
    app_.addCommands({{command_, [this](const Words &words, std::string &) {
                           if (words.size() == 2) open(atoi(words[1].c_str()));
                           return TCL_OK;
                       }}});
    app_.source("popup.tcl");
    app_.eval("namespace eval ::vl::chooser {}");
    app_.source("chooser.tcl");
    app_.eval("::vl::chooser::build " + tclWord(path_) + " " + tclWord(command_));
}

// The command's function holds this object's address, so it must go before the object does; the
// interpreter must still exist at that point.
FileChooser::~FileChooser() { Tcl_DeleteCommand(app_.interp(), command_.c_str()); }

bool FileChooser::setFolder(const std::string &folder) {
    std::vector<FolderEntry> rows;
    const bool read = flist_load_dir(folder, filter, &rows);
    // The folder is taken over even when reading failed: the list then holds the row for going up
    // alone, and the user can still leave.
    folder_ = folder;
    entries_.clear();
    entries_.push_back({"..", true, true});
    entries_.insert(entries_.end(), rows.begin(), rows.end());
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    // The list object does the quoting of odd names. Its string belongs to it, so the text is
    // copied before the reference is dropped.
    Tcl_IncrRefCount(list);
    for (size_t i = 0; i < entries_.size(); i++) {
        const FolderEntry &e = entries_[i];
        const std::string text = i == 0 ? "..  (Go up one folder)" : e.folder ? e.name + "/" : e.name;
        Tcl_Obj *row[] = {Tcl_NewStringObj(text.data(), static_cast<int>(text.size())),
                          Tcl_NewIntObj(e.matches ? 0 : 1)};
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewListObj(2, row));
    }
    const std::string rowsText = Tcl_GetString(list);
    Tcl_DecrRefCount(list);
    app_.eval("::vl::chooser::show " + tclWord(path_) + " " + tclWord(folder) + " " + tclWord(rowsText));
    return read;
}

void FileChooser::open(int row) {
    if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
    if (row == 0) {
        setFolder(parentOf(folder_));
        return;
    }
    // A copy, because setFolder and the client's callback may rebuild entries_.
    const FolderEntry e = entries_[static_cast<size_t>(row)];
    const std::string full = joined(folder_, e.name);
    if (e.folder) {
        setFolder(full);
    } else if (chosen_) {
        chosen_(full);
    }
}

}  // namespace vl::tk
