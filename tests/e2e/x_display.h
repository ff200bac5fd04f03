#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace marlet::testing {

// A client of an X server, for doing to another program's window what a person or a window
// manager would. Without a window manager, taking a shown window off the screen is what GTK
// reports as minimising it, and showing it again as restoring it; closing is the window
// manager's request to delete the window.
class XDisplay {
  public:
    explicit XDisplay(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open the display " + name);
        }
    }
    ~XDisplay() { XCloseDisplay(display_); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The top-level window with this title, or none.
    std::optional<Window> findWindow(const std::string& title) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) !=
            0) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                    if (title == name) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            XFree(children);
        }
        return found;
    }

    void minimise(Window window) {
        XUnmapWindow(display_, window);
        XSync(display_, False);
    }
    void restore(Window window) {
        XMapWindow(display_, window);
        XSync(display_, False);
    }
    // Asks the window to close, as a window manager does when its close button is pressed.
    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XSync(display_, False);
    }

    // Resizes the window as a person dragging its corner would.
    void resize(Window window, unsigned width, unsigned height) {
        XResizeWindow(display_, window, width, height);
        XSync(display_, False);
    }
    // Presses and releases the key (an X key symbol such as XK_F11) in the window.
    void pressKey(Window window, KeySym key) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = display_;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display_);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display_, key);
        XSendEvent(display_, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(display_, window, True, KeyReleaseMask, &event);
        XSync(display_, False);
    }

    // Clicks the left button at the point of the window, as a person with a mouse does.
    void click(Window window, int x, int y) {
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                              &child);
        XTestFakeMotionEvent(display_, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    // A window of another program, shown above every other, as one a person opened last.
    Window openWindowOnTop(unsigned width, unsigned height) {
        const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                                  width, height, 0, 0, 0);
        XMapRaised(display_, window);
        XSync(display_, False);
        return window;
    }
    // The top-level window shown above all the others (the last in the stacking order).
    std::optional<Window> topWindow() {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Window> top;
        XSync(display_, False);
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) !=
            0) {
            for (unsigned i = count; i > 0 && !top; --i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display_, children[i - 1], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    top = children[i - 1];
                }
            }
            XFree(children);
        }
        return top;
    }

  private:
    Display* display_;
};

}  // namespace marlet::testing
