# Text windows: a menu bar (File, Edit, Extras), the text with its scroll
# bar, and a row for the file name with the file operations' buttons. The
# operations themselves are the program's (vl::textwin::op).

namespace eval ::vl::textwin {
    variable name
    array set name {}
}

proc ::vl::textwin::build {w} {
    if {![winfo exists $w]} {frame $w}
    set ::vl::textwin::name($w) ""

    frame $w.bar -borderwidth 1 -relief raised
    pack $w.bar -side top -fill x
    menubutton $w.bar.file -text File -menu $w.bar.file.m
    menu $w.bar.file.m -tearoff 0
    foreach {label op} {
        "Load File" load "Include File" include "Save Current File" save
        "Store as New File" store "Change Directory" cd
    } {
        $w.bar.file.m add command -label $label -command [list ::vl::textwin::run $op $w]
    }
    menubutton $w.bar.edit -text Edit -menu $w.bar.edit.m
    menu $w.bar.edit.m -tearoff 0
    $w.bar.edit.m add command -label "Clear" -command [list ::vl::textwin::op clear $w]
    menubutton $w.bar.extras -text Extras -menu $w.bar.extras.m
    # The extras are read again from their file each time the menu opens.
    menu $w.bar.extras.m -tearoff 0 -postcommand [list ::vl::textwin::op extras $w $w.bar.extras.m]
    pack $w.bar.file $w.bar.edit $w.bar.extras -side left
    ::vl::nameWindow $w.bar.file File
    ::vl::nameWindow $w.bar.edit Edit
    ::vl::nameWindow $w.bar.extras Extras

    frame $w.buttons
    pack $w.buttons -side bottom -fill x
    frame $w.files
    pack $w.files -side bottom -fill x
    label $w.files.l -text "File:"
    entry $w.files.name -width 32 -textvariable ::vl::textwin::name($w)
    pack $w.files.l $w.files.name -side left -padx 2 -pady 2
    ::vl::nameWindow $w.files.name "File:"
    bind $w.files.name <Return> [list ::vl::textwin::run load $w]
    set i 0
    foreach {label op} {
        "Load File" load "Include File" include "Save Current File" save
        "Store as New File" store "Change Directory" cd
    } {
        button $w.buttons.b$i -text $label -command [list ::vl::textwin::run $op $w]
        pack $w.buttons.b$i -side left -padx 2 -pady 2
        ::vl::nameWindow $w.buttons.b$i $label
        incr i
    }
    label $w.dir -anchor w -text "Directory: [pwd]"
    pack $w.dir -side bottom -fill x
    ::vl::nameWindow $w.dir "Directory"

    scrollbar $w.scroll -command [list $w.text yview]
    text $w.text -wrap none -width 80 -height 24 -undo 1 -yscrollcommand [list $w.scroll set]
    pack $w.scroll -side right -fill y
    pack $w.text -side left -fill both -expand 1
    ::vl::nameWindow $w.text "text"
    return $w
}

# An operation with the name in the file field.
proc ::vl::textwin::run {op w} {
    ::vl::textwin::op $op $w $::vl::textwin::name($w)
}

proc ::vl::textwin::directoryChanged {w} {
    $w.dir configure -text "Directory: [pwd]"
}
