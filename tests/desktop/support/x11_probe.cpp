/*
 * Wraps one Xlib connection, opened from $DISPLAY at construction, that both reads other clients'
 * windows and fakes user input. The readers make fresh server round trips on every call. A window
 * that vanished gives an empty set, no value, false or -1, because X errors are swallowed by the
 * error handler installed here. The input methods go through the XTest extension and flush or sync
 * after each event, so the server has it before the test moves on. Every method other than the
 * destructor uses display_ unchecked, so callers check ok() first.
 */
#include "x11_probe.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

namespace tamsel::testing {

namespace {

// The program maps and destroys windows while the probe reads them: a window
// that went away between the listing and the read is a failed read for the
// probe, not the end of the test process (Xlib's default handler exits).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

// XSetErrorHandler is process-wide, so this handler replaces Xlib's default for every connection
// in the test process. It is installed even when the open failed.
X11Probe::X11Probe() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_x_error); }

X11Probe::~X11Probe()
{
    if (display_) XCloseDisplay(display_);
}

std::string X11Probe::name_of(XWindow w)
{
    // _NET_WM_NAME is read first, as UTF8_STRING. When it is absent or empty, the legacy WM_NAME
    // is read through XFetchName instead.
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length is counted in 32-bit units, so at most 4096 bytes of title are read, and a longer
    // one comes back cut. For 8-bit data, count is the number of bytes.
    if (XGetWindowProperty(display_, w, net_name, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!name.empty()) return name;
    }
    char* plain = nullptr;
    if (XFetchName(display_, w, &plain) && plain) {
        name = plain;
        XFree(plain);
    }
    return name;
}

std::optional<XWindow> X11Probe::find_by_title(const std::string& title)
{
    Window root = DefaultRootWindow(display_);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are searched, never deeper descendants. The first match,
    // lowest in stacking order, wins.
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XWindow> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        if (name_of(children[i]) == title) found = children[i];
    if (children) XFree(children);
    return found;
}

std::set<std::string> X11Probe::net_wm_state(XWindow w)
{
    std::set<std::string> names;
    Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // At most 64 atoms are read. Format-32 data reaches the client as one long-sized Atom per
    // item, which the cast below relies on.
    if (XGetWindowProperty(display_, w, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display_, atoms[i]);
        if (name) {
            names.insert(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

bool X11Probe::is_viewable(XWindow w)
{
    XWindowAttributes attributes{};
    // A failed query, for example on a destroyed window, gives false, just like an unmapped
    // window.
    return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
}

int X11Probe::width(XWindow w)
{
    XWindowAttributes attributes{};
    // -1 marks a failed query. Each geometry getter makes its own round trip, so width and height
    // read one after the other can come from different moments.
    return XGetWindowAttributes(display_, w, &attributes) ? attributes.width : -1;
}

int X11Probe::height(XWindow w)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, w, &attributes) ? attributes.height : -1;
}

int X11Probe::x(XWindow w)
{
    XWindowAttributes attributes{};
    // The position is relative to the window's parent.
    return XGetWindowAttributes(display_, w, &attributes) ? attributes.x : -1;
}

int X11Probe::y(XWindow w)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, w, &attributes) ? attributes.y : -1;
}

int X11Probe::depth(XWindow w)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, w, &attributes) ? attributes.depth : -1;
}

std::optional<long> X11Probe::motif_decorations(XWindow w)
{
    Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Five fields are read, the whole hint. As format-32 data, each field reaches the client as a
    // long.
    if (XGetWindowProperty(display_, w, hints, 0, 5, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return std::nullopt;
    std::optional<long> decorations;
    const auto* fields = reinterpret_cast<const long*>(data);
    // flags, functions, decorations, input mode, status; bit 1 of flags marks
    // the decorations field as set.
    if (count >= 3 && (fields[0] & 2)) decorations = fields[2];
    XFree(data);
    return decorations;
}

int X11Probe::input_shape_rectangles(XWindow w)
{
    int count = 0;
    int ordering = 0;
    // Only the number of rectangles is kept, and the rectangle list is freed at once. An empty
    // input shape gives 0.
    XRectangle* rects = XShapeGetRectangles(display_, w, ShapeInput, &count, &ordering);
    if (rects) XFree(rects);
    return count;
}

bool X11Probe::accepts_focus(XWindow w)
{
    XWMHints* hints = XGetWMHints(display_, w);
    // A window with no WM_HINTS counts as accepting focus, as does one whose hints leave InputHint
    // unset. Only an explicit input of False refuses it.
    if (!hints) return true;
    const bool input = !(hints->flags & InputHint) || hints->input;
    XFree(hints);
    return input;
}

XWindow X11Probe::focused()
{
    Window focus = 0;
    int revert = 0;
    // The revert mode is dropped. The result can also be None or PointerRoot rather than a client
    // window.
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

}  // namespace tamsel::testing

namespace tamsel::testing {

void X11Probe::move_pointer(int x, int y)
{
    // Screen -1 means the screen the pointer is on now. The coordinates are absolute.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    // XFlush sends the request without waiting for the server, unlike the key methods, which use
    // XSync.
    XFlush(display_);
}

void X11Probe::press_button(int button)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XFlush(display_);
}

void X11Probe::release_button(int button)
{
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    XFlush(display_);
}

bool X11Probe::grab_key(unsigned long keysym)
{
    // A keysym with no key in the current keymap maps to keycode 0, and then nothing is grabbed.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) return false;
    XGrabKey(display_, code, AnyModifier, DefaultRootWindow(display_), False, GrabModeAsync,
             GrabModeAsync);
    // XSync makes a failed grab reach the ignoring handler now. So true means only that a keycode
    // existed, not that the grab took hold.
    XSync(display_, False);
    return true;
}

void X11Probe::press_key(unsigned long keysym)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
    // XSync returns only after the server has handled the fake key.
    XSync(display_, False);
}

void X11Probe::release_key(unsigned long keysym)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
    XSync(display_, False);
}

void X11Probe::focus_nothing()
{
    // With the focus on None, keyboard events are discarded until the focus is set again.
    XSetInputFocus(display_, None, RevertToNone, CurrentTime);
    XSync(display_, False);
}

}  // namespace tamsel::testing
