# The display's command panel and pop-ups: items beyond the toolkit's
# panel procedures. Item values live in ::lum::f(<label>); every item calls
# the program's lum:: commands with its label.

namespace eval ::lum {
    variable f
    array set f {}
}

# The variable of an item's value, by label.
proc ::lum::var {label} {
    return ::lum::f($label)
}

# A scrolling list: a bold heading above a listbox of the rows shown. A
# selection calls lum::onList with the list's name, the row's text and the
# time in milliseconds.
proc ::lum::listItem {panel name heading rows width} {
    set h [::vl::message $panel $heading -bold]
    ::vl::register "$name Heading" $h
    ::vl::newline $panel
    set w [::vl::child $panel]
    frame $w
    ::listbox $w.l -height $rows -width $width -exportselection 0 -yscrollcommand [list $w.s set]
    ::scrollbar $w.s -command [list $w.l yview]
    pack $w.l -side left -fill both -expand 1
    pack $w.s -side left -fill y
    pack $w -side left -fill x -padx 4
    set ::lum::listName($w.l) $name
    bindtags $w.l [linsert [bindtags $w.l] 2 LumListClick]
    ::vl::register $name $w
    ::vl::newline $panel
    return $w
}

# Every click on a list is a selection once the listbox has selected the
# row under it, the second click of a double click too (the listbox's own
# selection event comes only when the row changes), so that the program
# tells double clicks by their times.
bind LumListClick <1> {::lum::listSelect $::lum::listName(%W) %W}

proc ::lum::listSelect {name lb} {
    set sel [$lb curselection]
    if {$sel eq ""} return
    lum::onList $name [$lb get [lindex $sel 0]] [clock milliseconds]
}

# Fills a list and its heading; each row's window-free text is kept in the
# listbox, and the heading's window takes the heading as its name.
proc ::lum::fill {name heading rows} {
    set w [::vl::find $name]
    if {$w eq ""} return
    $w.l delete 0 end
    foreach row $rows {$w.l insert end $row}
    set h [::vl::find "$name Heading"]
    if {$h ne ""} {::vl::setMessage $h $heading}
}

# The rows of a list.
proc ::lum::rows {name} {
    set w [::vl::find $name]
    if {$w eq ""} {return {}}
    return [$w.l get 0 end]
}

# Selects a row of a list by its index, as a click does.
proc ::lum::pick {name index} {
    set w [::vl::find $name]
    $w.l selection clear 0 end
    $w.l selection set $index
    ::lum::listSelect $name $w.l
}

# A choice shown as a menu button with the current entry (an abbreviated
# choice); the command gets the label and the index.
proc ::lum::menuChoice {panel label choices command} {
    set w [::vl::labelled $panel $label]
    set var [::lum::var $label]
    if {![info exists $var]} {set $var 0}
    ::menubutton $w.b -menu $w.b.m -relief raised -borderwidth 1 -width 12 -anchor w
    ::menu $w.b.m -tearoff 0
    set i 0
    foreach text $choices {
        $w.b.m add command -label $text -command [list ::lum::menuChoiceSet $w $label $i $text $command]
        incr i
    }
    $w.b configure -text [lindex $choices [set $var]]
    ::vl::nameWindow $w.b "$label [lindex $choices [set $var]]"
    pack $w.b -side left
    return $w
}

proc ::lum::menuChoiceSet {w label i text command} {
    set [::lum::var $label] $i
    $w.b configure -text $text
    ::vl::nameWindow $w.b "$label $text"
    ::vl::notify $command $label $i
}

# A text field; a key text, when given, goes before the label.
proc ::lum::text {panel label width {key ""}} {
    if {$key ne ""} {
        return [::vl::text $panel $label [::lum::var "$label $key"] $width [list lum::onText -key $key]]
    }
    return [::vl::text $panel $label [::lum::var $label] $width lum::onText]
}

proc ::lum::numeric {panel label min max} {
    return [::vl::numeric $panel $label [::lum::var $label] $min $max lum::onNum]
}

proc ::lum::choice {panel label choices} {
    return [::vl::choice $panel $label $choices [::lum::var $label] lum::onToggle]
}

proc ::lum::slider {panel label min max} {
    return [::vl::slider $panel $label [::lum::var $label] $min $max lum::onSlide]
}

# A field of the limits window, named by its key text: its window carries
# the key as its name as well.
proc ::lum::keyField {panel label key width} {
    set w [::vl::child $panel]
    frame $w
    if {$label ne ""} {
        ::label $w.l -text $label -width 7 -anchor w
        pack $w.l -side left
    }
    set var [::lum::var $key]
    if {![info exists $var]} {set $var ""}
    ::entry $w.e -textvariable $var -width $width
    pack $w.e -side left
    bind $w.e <Return> [list lum::onKey $key]
    pack $w -side left -padx 4 -pady 2
    ::vl::register $key $w
    return $w
}

# A menu button of presets: each entry is a label and a command text that
# replaces the text of the field whose variable is named.
proc ::lum::presets {panel label field entries} {
    set w [::vl::child $panel]
    ::menubutton $w -text $label -menu $w.m -relief raised -borderwidth 1
    ::menu $w.m -tearoff 0
    foreach entry $entries {
        lassign $entry text command
        $w.m add command -label $text -command [list lum::onPreset $field $command]
    }
    pack $w -side left -padx 2 -pady 2
    return [::vl::register $label $w]
}

# Colours a window and everything in it.
proc ::lum::colour {w fg bg} {
    catch {$w configure -background $bg}
    catch {$w configure -foreground $fg}
    foreach child [winfo children $w] {::lum::colour $child $fg $bg}
}

# Places a pop-up at the screen position, moved in so that all of it lies
# on the screen.
proc ::lum::place {w x y} {
    update idletasks
    set x [expr {max(0, min($x, [winfo screenwidth $w] - [winfo reqwidth $w]))}]
    set y [expr {max(0, min($y, [winfo screenheight $w] - [winfo reqheight $w]))}]
    wm geometry $w +$x+$y
}

# Fills a menu with the command entries and separators of another (after
# that one's own post command has filled it), as a right-button menu
# offers a menu bar's entries.
proc ::lum::copyMenu {from to} {
    set post [$from cget -postcommand]
    if {$post ne ""} {uplevel #0 $post}
    $to delete 0 end
    set last [$from index end]
    if {$last eq "none"} return
    for {set i 0} {$i <= $last} {incr i} {
        switch [$from type $i] {
            separator {$to add separator}
            command {$to add command -label [$from entrycget $i -label] -command [$from entrycget $i -command]}
        }
    }
}


# A press on a menu button posts that button's menu, and a press on a menu
# entry makes that entry the active one, whatever crossing and motion
# events came before. Tk's own bindings post the button that the last
# Enter named and choose the entry that the last Motion activated; when
# the pointer came to rest on a button or an entry as a window above it
# went (a menu unposted, a pop-up hidden) those events are not all seen,
# and the click then only ended the old menu's grab or chose nothing, so
# that a second click was needed.
bind Menubutton <1> {
    if {$tk::Priv(inMenubutton) ne "%W"} {tk::MbEnter %W}
    tk::MbPost %W %X %Y
}
bind Menu <ButtonPress> {
    if {[%W cget -type] ne "menubar"} {set tk::Priv(window) %W}
    tk::MenuMotion %W %x %y %s
    tk::MenuButtonDown %W
}
