/*
 * Asks the X server which window holds the keyboard focus, and can give the focus to a window of
 * the program, both over Qt's own xcb connection. Without an X11 connection both calls give up
 * early. Each query waits for the server's answer, which xcb allocates with malloc and Reply
 * frees.
 */
#include "platform/ui/keyboardholder.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kn {

namespace {

xcb_connection_t* x11()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x = app->nativeInterface<QNativeInterface::QX11Application>();
    return x ? x->connection() : nullptr;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

// The window a window manager names as its own on this root; 0 when none.
xcb_window_t managerWindow(xcb_connection_t* c, xcb_window_t root)
{
    // The atom, asked for once: the program keeps one connection.
    static const xcb_atom_t check = [c] {
        static const char name[] = "_NET_SUPPORTING_WM_CHECK";
        // The 0 lets the server create a missing atom. The result is kept for good, so it must not
        // be "none" merely because no manager had used the name yet.
        auto atom = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    if (check == XCB_ATOM_NONE)
        return 0;
    auto prop = reply(xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // The type and length are checked first, as the memcpy below reads a whole window id.
    if (!prop || prop->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(prop.get()) < int(sizeof(xcb_window_t)))
        return 0;
    xcb_window_t w = 0;
    std::memcpy(&w, xcb_get_property_value(prop.get()), sizeof w);
    return w;
}

} // namespace

bool keyboardWithNoWindow()
{
    xcb_connection_t* c = x11();
    if (!c)
        return false;
    auto focus = reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return false;
    const xcb_window_t f = focus->focus;
    // These two are reserved values, not window ids.
    if (f == XCB_NONE || f == XCB_INPUT_FOCUS_POINTER_ROOT)
        return true;
    // Each X screen has its own root window, so every one is compared.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        if (f == root || f == managerWindow(c, root))
            return true;
    }
    return false;
}

void takeKeyboardFromNoWindow(QWidget* window)
{
    xcb_connection_t* c = x11();
    // The X server answers a focus request for a window that is not viewable with an error.
    if (!c || !window || !window->isWindow() || !window->isVisible())
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    // xcb buffers requests; without the flush this one could sit unsent.
    xcb_flush(c);
}

} // namespace kn
