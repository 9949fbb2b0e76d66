#pragma once

// Reads what an X client did to its windows, as a window manager or a compositor
// would see it: found by title, its state hints, map state, size, depth,
// decorations and input shape. Works on windows of any process on the display.

#include <optional>
#include <set>
#include <string>

struct _XDisplay;

namespace tamsel::testing {

// An X window id (Xlib's Window), without Xlib's macros in the tests.
using XWindow = unsigned long;

class X11Probe {
public:
    // Opens the display of $DISPLAY; check `ok()`.
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    bool ok() const { return display_ != nullptr; }

    // The top-level window whose WM_NAME or _NET_WM_NAME is `title`.
    std::optional<XWindow> find_by_title(const std::string& title);

    // Names of the atoms in _NET_WM_STATE ("_NET_WM_STATE_ABOVE", ...).
    std::set<std::string> net_wm_state(XWindow w);
    bool is_viewable(XWindow w);
    int width(XWindow w);
    int height(XWindow w);
    int x(XWindow w);
    int y(XWindow w);
    int depth(XWindow w);
    // The decorations field of _MOTIF_WM_HINTS; none when the hint is not set.
    std::optional<long> motif_decorations(XWindow w);
    // Rectangles of the input shape (an unshaped window has one, its own).
    int input_shape_rectangles(XWindow w);
    // Whether WM_HINTS says the window takes input (focus) from the window manager.
    bool accepts_focus(XWindow w);
    // The window that has the keyboard focus.
    XWindow focused();

    // Input as the user's would come, through the server's test extension.
    void move_pointer(int x, int y);
    void press_button(int button);
    void release_button(int button);
    // A global shortcut of this client on `keysym` (any modifiers), as a
    // shortcut program grabs it: while its key is down the keyboard is grabbed.
    bool grab_key(unsigned long keysym);
    void press_key(unsigned long keysym);
    void release_key(unsigned long keysym);
    // Moves the keyboard focus to no window.
    void focus_nothing();

private:
    std::string name_of(XWindow w);
    _XDisplay* display_ = nullptr;
};

}  // namespace tamsel::testing
