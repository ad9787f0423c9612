# Pop-up frames and modal notices.
#
# A pop-up is a top-level window that stays withdrawn until it is shown;
# its builder fills it once. Closing it through the window manager only
# hides it, as its "Done" would.

namespace eval ::vl::notice {
    variable answer
    array set answer {}
    variable depth 0
    variable ending 0
}

# Makes the top-level window of a pop-up, withdrawn, and runs the builder
# with its path appended.
proc ::vl::popup {path title builder} {
    if {[winfo exists $path]} {return $path}
    toplevel $path
    wm withdraw $path
    wm title $path $title
    wm iconname $path $title
    wm protocol $path WM_DELETE_WINDOW [list wm withdraw $path]
    if {$builder ne ""} {uplevel #0 [linsert $builder end $path]}
    return $path
}

proc ::vl::popupShow {path raise} {
    wm deiconify $path
    if {$raise} {raise $path}
    update idletasks
    ::vl::topLevelShown $path
}

proc ::vl::popupHide {path} {
    wm withdraw $path
}

# A modal notice: one label per line, one button per label, centred over
# the main window. Gives the index of the button chosen, or -1 when the
# notice was closed.
proc ::vl::notice::ask {lines buttons bell} {
    variable answer
    variable depth
    variable ending
    if {$ending} {return -1}
    incr depth
    set w .vlnotice$depth
    toplevel $w -class Notice -borderwidth 2 -relief raised
    wm title $w Notice
    wm protocol $w WM_DELETE_WINDOW [list set ::vl::notice::answer($depth) -1]
    frame $w.text
    pack $w.text -side top -fill both -padx 12 -pady 8
    set room [expr {[winfo screenwidth $w] - 64}]
    set i 0
    foreach line $lines {
        label $w.text.l$i -anchor w -justify left
        set line [fitted $line [$w.text.l$i cget -font] $room]
        $w.text.l$i configure -text $line
        pack $w.text.l$i -side top -fill x
        ::vl::nameWindow $w.text.l$i $line
        incr i
    }
    frame $w.buttons
    pack $w.buttons -side top -pady 8
    set i 0
    foreach label $buttons {
        button $w.buttons.b$i -text $label -command [list set ::vl::notice::answer($depth) $i]
        pack $w.buttons.b$i -side left -padx 8
        ::vl::nameWindow $w.buttons.b$i $label
        incr i
    }
    bind $w <Return> [list $w.buttons.b0 invoke]
    # Over the middle of the main window, inside the screen.
    update idletasks
    set x [expr {[winfo rootx .] + ([winfo width .] - [winfo reqwidth $w]) / 2}]
    set y [expr {[winfo rooty .] + ([winfo height .] - [winfo reqheight $w]) / 3}]
    set x [expr {max(0, min($x, [winfo screenwidth $w] - [winfo reqwidth $w]))}]
    set y [expr {max(0, min($y, [winfo screenheight $w] - [winfo reqheight $w]))}]
    wm geometry $w +$x+$y
    if {$bell} {bell}
    set answer($depth) -2
    tkwait visibility $w
    ::vl::topLevelShown $w
    catch {grab set $w}
    focus $w.buttons.b0
    # Each notice waits for its own answer: a notice raised while another
    # is up is answered first.
    while {$answer($depth) == -2} {vwait ::vl::notice::answer($depth)}
    set chosen $answer($depth)
    unset answer($depth)
    catch {grab release $w}
    destroy $w
    incr depth -1
    if {$depth > 0} {catch {grab set .vlnotice$depth}}
    return $chosen
}

# As much of a notice's line as fits across the screen in the font, "..."
# marking a cut: a label wider than the screen hides the notice's buttons,
# and one wider than the widest window X has is not drawn at all.
proc ::vl::notice::fitted {line font room} {
    if {[font measure $font $line] <= $room} {return $line}
    set lo 0
    set hi [string length $line]
    while {$lo < $hi} {
        set mid [expr {($lo + $hi + 1) / 2}]
        if {[font measure $font "[string range $line 0 [expr {$mid - 1}]]..."] <= $room} {
            set lo $mid
        } else {
            set hi [expr {$mid - 1}]
        }
    }
    return "[string range $line 0 [expr {$lo - 1}]]..."
}

# The program is ending: the notices waiting for an answer are closed, as
# their close boxes would close them, and no later one is shown.
proc ::vl::notice::endAll {} {
    variable answer
    variable ending 1
    foreach d [array names answer] {
        if {$answer($d) == -2} {set answer($d) -1}
    }
}

