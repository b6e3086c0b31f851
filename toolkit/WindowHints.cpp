/*
 * Talks to the X server over Qt's own connection to set window-manager hints and to read back a
 * window's frame. Each entry point first gets the connection, then the atoms from AtomsOf, and
 * gives up quietly if either is lacking. The two setters change a property and flush; FrameExtents
 * asks for one and waits for the reply. The atoms are the only state kept between calls.
 */
#include "WindowHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace Toolkit {

namespace {

// The atoms the hints use, interned together on the first hint of a connection: one round
// trip for all of them instead of one per atom and per window.
struct Atoms
{
    // XCB_ATOM_NONE stands for an atom the server gave no reply for; users of the main ones test
    // for it before sending a request.
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    xcb_atom_t windowType = XCB_ATOM_NONE;
    xcb_atom_t toolbar = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
};

xcb_connection_t *Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Offscreen also answers the X11 interface, without a connection.
    return x11 ? x11->connection() : nullptr;
}

const Atoms &AtomsOf(xcb_connection_t *connection)
{
    static xcb_connection_t *internedFor = nullptr;
    static Atoms atoms;
    // The cache holds for one connection at a time; a different connection pointer makes all the
    // atoms be asked for again.
    if (internedFor == connection)
        return atoms;
    const struct
    {
        const char *name;
        xcb_atom_t Atoms::*atom;
    } wanted[] = {
        { "_NET_WM_STATE", &Atoms::wmState },
        { "_NET_WM_STATE_SKIP_TASKBAR", &Atoms::skipTaskbar },
        { "_NET_WM_STATE_SKIP_PAGER", &Atoms::skipPager },
        { "_NET_WM_WINDOW_TYPE", &Atoms::windowType },
        { "_NET_WM_WINDOW_TYPE_TOOLBAR", &Atoms::toolbar },
        { "_NET_FRAME_EXTENTS", &Atoms::frameExtents },
    };
    xcb_intern_atom_cookie_t cookies[std::size(wanted)];
    // Sends every request before the next loop waits for a reply; waiting inside this loop would
    // cost a round trip per name.
    for (std::size_t i = 0; i < std::size(wanted); ++i)
        cookies[i] = xcb_intern_atom(
            connection, 0, std::uint16_t(std::strlen(wanted[i].name)), wanted[i].name);
    atoms = {};
    for (std::size_t i = 0; i < std::size(wanted); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply)
            atoms.*wanted[i].atom = reply->atom;
        // The caller owns xcb replies and releases them with free(), which also accepts the null
        // of a failed request.
        std::free(reply);
    }
    internedFor = connection;
    return atoms;
}

} // namespace

void SkipTaskbar(QWidget *window)
{
    xcb_connection_t *connection = Connection();
    if (!connection || !window)
        return;
    const Atoms &atoms = AtomsOf(connection);
    if (atoms.wmState == XCB_ATOM_NONE)
        return;
    const xcb_atom_t skip[] = { atoms.skipTaskbar, atoms.skipPager };
    // Appending keeps the states already in the property, which a replace would wipe out. winId()
    // creates the native window if there is none yet, so this works before the first showing.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, xcb_window_t(window->winId()),
        atoms.wmState, XCB_ATOM_ATOM, 32, 2, skip);
    // xcb buffers its requests; the flush sends the change now instead of with some later request.
    xcb_flush(connection);
}

void AskForCloseButtonOnly(QWidget *window)
{
    xcb_connection_t *connection = Connection();
    if (!connection || !window)
        return;
    const Atoms &atoms = AtomsOf(connection);
    if (atoms.windowType == XCB_ATOM_NONE || atoms.toolbar == XCB_ATOM_NONE)
        return;
    // Replacing leaves tool bar as the window's only type, whatever list was there before.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
        atoms.windowType, XCB_ATOM_ATOM, 32, 1, &atoms.toolbar);
    xcb_flush(connection);
}

std::optional<QMargins> FrameExtents(const QWidget *window)
{
    xcb_connection_t *connection = Connection();
    // Unlike winId(), internalWinId() does not create a native window, so merely asking for the
    // frame has no side effect.
    if (!connection || !window || !window->internalWinId())
        return std::nullopt;
    const Atoms &atoms = AtomsOf(connection);
    if (atoms.frameExtents == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0,
        xcb_window_t(window->internalWinId()), atoms.frameExtents, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<QMargins> frame;
    // Four 32-bit values make 16 bytes. A property that is not set comes back with another type
    // and format, and so ends as no frame.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_CARDINAL
        && xcb_get_property_value_length(reply) == 16) {
        const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        // Left, right, top, bottom; a hostile or broken manager could say anything.
        const auto side = [](std::uint32_t value) { return int(std::min<std::uint32_t>(value, 4096)); };
        // QMargins takes left, top, right, bottom, hence the crossed indexes: 4, 5, 24, 6 from the
        // server become left 4, top 24, right 5, bottom 6. A value of 5000 is cut to 4096 before
        // it becomes an int.
        frame = QMargins(side(sides[0]), side(sides[2]), side(sides[1]), side(sides[3]));
    }
    std::free(reply);
    return frame;
}

} // namespace Toolkit
