# The processing panel, its settings window and the phase controls. Item
# values live in the array ::vlproc, keyed by the item ("x.q1", "out" ...);
# the program reads and writes them there. Every change calls back into the
# program through the vl::proc:: commands with the item's label and key.

namespace eval ::vl::proc {}

# A choice shown as a menu button: the variable holds the index chosen.
proc ::vl::proc::pick {panel label choices key} {
    set w [::vl::labelled $panel $label]
    set var ::vlproc($key)
    if {![info exists $var]} {set $var 0}
    ::menubutton $w.m -menu $w.m.m -relief raised -borderwidth 1 -indicatoron 1 -width 0
    ::menu $w.m.m -tearoff 0
    set i 0
    foreach text $choices {
        $w.m.m add radiobutton -label $text -value $i -variable $var \
            -command [list ::vl::proc::picked $w $label $key]
        incr i
    }
    set ::vl::proc::choices($key) $choices
    set ::vl::proc::pickers($key) $w
    pack $w.m -side left
    ::vl::proc::showPick $key
    return $w
}

proc ::vl::proc::showPick {key} {
    set w $::vl::proc::pickers($key)
    set text [lindex $::vl::proc::choices($key) $::vlproc($key)]
    $w.m configure -text $text
    ::vl::nameWindow $w.m $text
}

proc ::vl::proc::picked {w label key} {
    ::vl::proc::showPick $key
    vl::proc::toggle $label $key $::vlproc($key)
}

# Shows every menu-button choice as its variable now says.
proc ::vl::proc::refresh {} {
    foreach key [array names ::vl::proc::pickers] {
        if {[winfo exists $::vl::proc::pickers($key)]} {::vl::proc::showPick $key}
    }
}

# A check box whose variable holds 0 or 1.
proc ::vl::proc::check {panel label key {text ""}} {
    set var ::vlproc($key)
    if {![info exists $var]} {set $var 0}
    set w [::vl::child $panel]
    if {$text eq ""} {
        ::checkbutton $w -text $label -variable $var -command [list ::vl::proc::checked $label $key]
    } else {
        ::checkbutton $w -text $text -variable $var -command [list ::vl::proc::checked $label $key]
    }
    pack $w -side left -padx 2
    ::vl::register [expr {$text eq "" ? $label : $text}] $w
    return $w
}

proc ::vl::proc::checked {label key} {vl::proc::toggle $label $key $::vlproc($key)}

# A text field, its keystrokes passed on; "one word" fields take no blanks.
proc ::vl::proc::field {panel label key width {oneWord 0}} {
    set w [::vl::labelled $panel $label]
    set var ::vlproc($key)
    if {![info exists $var]} {set $var ""}
    ::entry $w.e -textvariable $var -width $width
    pack $w.e -side left
    if {$oneWord} {bind $w.e <KeyPress-space> break}
    ::vl::proc::watchEdits $w.e vl::proc::text $label $key
    return $w
}

# Every keystroke that changes a field's text is passed on, once the field
# holds the new text: its value is taken before the key and compared after
# the widget's own bindings have handled it.
bind VlProcEdit <KeyPress> {::vl::proc::edited %W}

proc ::vl::proc::watchEdits {w command label key} {
    set ::vl::proc::watched($w) [list $command $label $key]
    bind $w <KeyPress> {set ::vl::proc::before(%W) [%W get]}
    bindtags $w [linsert [bindtags $w] 2 VlProcEdit]
}

proc ::vl::proc::edited {w} {
    if {![info exists ::vl::proc::before($w)] || [$w get] eq $::vl::proc::before($w)} return
    lassign $::vl::proc::watched($w) command label key
    $command $label $key
}

# A numeric field: its arrows and keystrokes passed on.
proc ::vl::proc::number {panel label key min max} {
    set w [::vl::labelled $panel $label]
    set var ::vlproc($key)
    if {![info exists $var]} {set $var $min}
    ::spinbox $w.e -textvariable $var -from $min -to $max -width 5 -command [list vl::proc::num $label $key]
    pack $w.e -side left
    bind $w.e <KeyPress-space> break
    ::vl::proc::watchEdits $w.e vl::proc::num $label $key
    return $w
}

proc ::vl::proc::mkbutton {panel label {key 0}} {
    set w [::vl::child $panel]
    ::button $w -text $label -command [list vl::proc::press $label $key] -padx 3 -pady 1
    pack $w -side left -padx 1 -pady 1
    if {$label ne "..."} {::vl::register $label $w} else {::vl::nameWindow $w "... $key"}
    return $w
}

proc ::vl::proc::separator {panel} {
    set w [frame [::vl::child $panel] -height 2 -borderwidth 1 -relief sunken]
    pack $w -side left -fill x -expand 1 -pady 3
    ::vl::newline $panel
}

# A scrollable panel at the path: the items go into the frame it returns.
proc ::vl::proc::scrolled {path height} {
    frame $path
    canvas $path.c -height $height -yscrollcommand [list $path.sb set] -highlightthickness 0
    scrollbar $path.sb -orient vertical -command [list $path.c yview]
    pack $path.sb -side right -fill y
    pack $path.c -side left -fill both -expand 1
    set inner [::vl::panel $path.c.p]
    $path.c create window 0 0 -anchor nw -window $inner
    bind $inner <Configure> [list ::vl::proc::fit $path]
    return $inner
}

proc ::vl::proc::fit {path} {
    $path.c configure -scrollregion [$path.c bbox all] -width [winfo reqwidth $path.c.p]
}

# The colours behind the panel's colour indices: 8 not ready, 9 ready.
proc ::vl::proc::colour {label ready} {
    set w [::vl::find $label]
    if {$w eq ""} return
    set colour [expr {$ready ? "#2e8b57" : "#b03030"}]
    if {[winfo class $w] eq "Button"} {
        $w configure -foreground $colour -activeforeground $colour
    } else {
        foreach c [winfo children $w] {catch {$c configure -foreground $colour}}
    }
}

# Packs a panel at the bottom of the base frame, given its room before the
# windows packed there already (the canvas takes what is left).
proc ::vl::proc::packBelow {w} {
    set first [lindex [pack slaves .] 0]
    if {$first eq ""} {
        pack $w -side bottom -fill x
    } else {
        pack $w -side bottom -fill x -before $first
    }
}

# "Done" of a pop-up: its label, appended by the button, is not needed.
proc ::vl::proc::done {name args} {vl::proc::hide $name}
proc ::vl::proc::pkDone {number args} {vl::pk::press "Done $number"}
