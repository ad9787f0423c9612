# Panels and their items. A panel is a frame whose items sit in rows, left
# to right; vl::newline starts the next row. Every item's X window carries
# its label as its name, and vl::find gives an item's path by its label, so
# that handlers and tests find items by the text the user sees.
#
# Item values live in Tcl variables named by the caller; the program reads
# and writes them with vl::value (or the variable itself).

namespace eval ::vl {
    variable items
    variable rows
    array set items {}
    array set rows {}
}

# A panel at the path; packed by the caller.
proc ::vl::panel {path args} {
    frame $path {*}$args
    set ::vl::rows($path) 0
    ::vl::newline $path
    return $path
}

# The row of the panel that items are added to.
proc ::vl::row {panel} {
    return $panel.r$::vl::rows($panel)
}

proc ::vl::newline {panel} {
    incr ::vl::rows($panel)
    set row [::vl::row $panel]
    frame $row
    pack $row -side top -fill x -anchor w
    return $row
}

# Records an item under its label and names its window by it.
proc ::vl::register {label path} {
    set ::vl::items($label) $path
    ::vl::nameWindow $path $label
    return $path
}

# The path of the item with that label, or "" when there is none.
proc ::vl::find {label} {
    if {[info exists ::vl::items($label)] && [winfo exists $::vl::items($label)]} {
        return $::vl::items($label)
    }
    return ""
}

# A unique child path in the panel's current row.
proc ::vl::child {panel} {
    set row [::vl::row $panel]
    set n [llength [winfo children $row]]
    while {[winfo exists $row.i$n]} {incr n}
    return $row.i$n
}

# Runs an item's command with the extra words appended, at global level.
proc ::vl::notify {command args} {
    if {$command eq ""} return
    uplevel #0 [linsert $command end {*}$args]
}

# A button; its command is run with the button's label appended.
proc ::vl::button {panel label command} {
    set w [::vl::child $panel]
    ::button $w -text $label -command [list ::vl::notify $command $label]
    pack $w -side left -padx 2 -pady 2
    return [::vl::register $label $w]
}

# A message item: text only; -bold for the bold font.
proc ::vl::message {panel text args} {
    set w [::vl::child $panel]
    ::label $w -text $text
    if {"-bold" in $args} {
        $w configure -font [list {*}[font actual TkDefaultFont] -weight bold]
    }
    pack $w -side left -padx 2 -pady 2
    ::vl::nameWindow $w $text
    return $w
}

# Changes a message item's text (the window's name follows it).
proc ::vl::setMessage {w text} {
    $w configure -text $text
    ::vl::nameWindow $w $text
}

# An item with a label in front: a frame holding the label and the item's
# own widget, registered under the label.
proc ::vl::labelled {panel label} {
    set w [::vl::child $panel]
    frame $w
    ::label $w.l -text $label
    pack $w.l -side left
    pack $w -side left -padx 4 -pady 2
    ::vl::register $label $w
    return $w
}

# A choice of one among several: the variable holds the index of the
# chosen entry (from 0); the command gets the label and the index.
proc ::vl::choice {panel label choices var command} {
    set w [::vl::labelled $panel $label]
    if {![info exists $var]} {set $var 0}
    set i 0
    foreach text $choices {
        ::radiobutton $w.c$i -text $text -value $i -variable $var \
            -command [list ::vl::choiceNotify $command $label $var]
        pack $w.c$i -side left
        ::vl::nameWindow $w.c$i $text
        incr i
    }
    return $w
}

proc ::vl::choiceNotify {command label var} {
    ::vl::notify $command $label [set $var]
}

# Toggles: the variable holds the bit mask of the entries switched on
# (entry i is bit i); the command gets the label and the mask.
proc ::vl::toggle {panel label choices var command} {
    set w [::vl::labelled $panel $label]
    if {![info exists $var]} {set $var 0}
    set i 0
    foreach text $choices {
        set bit [expr {1 << $i}]
        set ::vl::bits($w.c$i) [expr {([set $var] & $bit) != 0}]
        ::checkbutton $w.c$i -text $text -variable ::vl::bits($w.c$i) \
            -command [list ::vl::toggleNotify $command $label $var $w [llength $choices]]
        pack $w.c$i -side left
        ::vl::nameWindow $w.c$i $text
        incr i
    }
    return $w
}

proc ::vl::toggleNotify {command label var w count} {
    set mask 0
    for {set i 0} {$i < $count} {incr i} {
        if {$::vl::bits($w.c$i)} {set mask [expr {$mask | (1 << $i)}]}
    }
    set $var $mask
    ::vl::notify $command $label $mask
}

# A text field; Return runs the command with the label and the text.
proc ::vl::text {panel label var width command} {
    set w [::vl::labelled $panel $label]
    if {![info exists $var]} {set $var ""}
    ::entry $w.e -textvariable $var -width $width
    pack $w.e -side left
    bind $w.e <Return> [list ::vl::fieldNotify $command $label $var]
    return $w
}

proc ::vl::fieldNotify {command label var} {
    ::vl::notify $command $label [set $var]
}

# A numeric field with arrows, from min to max; Return and the arrows run
# the command with the label and the value.
proc ::vl::numeric {panel label var min max command} {
    set w [::vl::labelled $panel $label]
    if {![info exists $var]} {set $var $min}
    ::spinbox $w.e -textvariable $var -from $min -to $max -width 6 \
        -command [list ::vl::fieldNotify $command $label $var]
    pack $w.e -side left
    bind $w.e <Return> [list ::vl::fieldNotify $command $label $var]
    return $w
}

# A slider from min to max; moving it runs the command with the label and
# the value.
proc ::vl::slider {panel label var min max command} {
    set w [::vl::labelled $panel $label]
    if {![info exists $var]} {set $var $min}
    ::scale $w.s -orient horizontal -from $min -to $max -variable $var -showvalue 1 -length 200 \
        -command [list ::vl::sliderNotify $command $label]
    pack $w.s -side left
    return $w
}

proc ::vl::sliderNotify {command label value} {
    ::vl::notify $command $label $value
}

# A menu button. Each entry is a label (chosen: the command runs with the
# label), "-" (a separator) or a list {cascade label entries} for a
# pull-right of its own.
proc ::vl::menu {panel label entries command} {
    set w [::vl::child $panel]
    ::menubutton $w -text $label -menu $w.m -relief raised -borderwidth 1
    ::vl::fillMenu $w.m $entries $command
    pack $w -side left -padx 2 -pady 2
    return [::vl::register $label $w]
}

proc ::vl::fillMenu {m entries command} {
    ::menu $m -tearoff 0
    set n 0
    foreach entry $entries {
        if {$entry eq "-"} {
            $m add separator
        } elseif {[llength $entry] == 3 && [lindex $entry 0] eq "cascade"} {
            lassign $entry - label sub
            ::vl::fillMenu $m.c$n $sub $command
            $m add cascade -label $label -menu $m.c$n
            incr n
        } else {
            $m add command -label $entry -command [list ::vl::notify $command $entry]
        }
    }
    return $m
}

# The value of an item's variable, read by the program.
proc ::vl::value {var} {
    if {[info exists $var]} {return [set $var]}
    return ""
}

# The colour menu of a colour choice shows the swatch images of the
# program colours, when the program made them: the colours as drawn, or
# (style 1) as a transient figure shows them.
proc ::vl::swatches {label style} {
    set w [::vl::find $label]
    if {$w eq "" || ![winfo exists $w.b.m] || "progColorImage0" ni [image names]} {return}
    set set [expr {$style ? "progXORColorImage" : "progColorImage"}]
    for {set i 0} {$i <= [$w.b.m index last]} {incr i} {
        if {"$set$i" in [image names]} {$w.b.m entryconfigure $i -image $set$i}
    }
}
