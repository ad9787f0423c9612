# The file chooser: the folder on show, its list (double-click or Open
# takes a row), and Open and Cancel. The rows come from the program
# (vl::chooser::rows); the program's command for the chooser takes a row.

proc ::vl::chooser::build {w command} {
    if {![winfo exists $w]} {frame $w}
    label $w.folder -anchor w -text "Folder:"
    pack $w.folder -side top -fill x
    ::vl::nameWindow $w.folder "Folder:"
    frame $w.buttons
    pack $w.buttons -side bottom -fill x
    button $w.buttons.open -text Open -command [list ::vl::chooser::openSelected $w $command]
    button $w.buttons.cancel -text Cancel -command [list ::vl::chooser::cancel $w]
    pack $w.buttons.open $w.buttons.cancel -side left -padx 4 -pady 4
    ::vl::nameWindow $w.buttons.open Open
    ::vl::nameWindow $w.buttons.cancel Cancel
    scrollbar $w.scroll -command [list $w.list yview]
    listbox $w.list -width 40 -height 16 -selectmode browse -yscrollcommand [list $w.scroll set] \
        -exportselection 0
    pack $w.scroll -side right -fill y
    pack $w.list -side left -fill both -expand 1
    ::vl::nameWindow $w.list "list"
    bind $w.list <Double-Button-1> [list ::vl::chooser::openAt $w $command %y]
    bind $w.list <Return> [list ::vl::chooser::openSelected $w $command]
    return $w
}

namespace eval ::vl::chooser {}

# Shows the rows: the text of each, and whether it is marked (a file that
# does not match the filter).
proc ::vl::chooser::show {w folder rows} {
    $w.folder configure -text "Folder: $folder"
    $w.list delete 0 end
    set i 0
    foreach row $rows {
        lassign $row text marked
        $w.list insert end $text
        if {$marked} {$w.list itemconfigure $i -foreground gray50}
        incr i
    }
}

proc ::vl::chooser::openAt {w command y} {
    set row [$w.list nearest $y]
    if {$row >= 0} {uplevel #0 [linsert $command end $row]}
}

proc ::vl::chooser::openSelected {w command} {
    set row [$w.list curselection]
    if {$row ne ""} {uplevel #0 [linsert $command end $row]}
}

proc ::vl::chooser::cancel {w} {
    set top [winfo toplevel $w]
    if {$top ne "."} {wm withdraw $top}
}
