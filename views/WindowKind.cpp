/*
 * Marks a window as a tool bar by writing its X11 type property over Qt's own xcb connection;
 * lacking a connection, a window or either atom, it leaves the window alone.
 */
#include "WindowKind.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace Views {

namespace {

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name)
{
    // Waits for the server's answer; a failed request gives a null reply, which becomes
    // XCB_ATOM_NONE, and free accepts null.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void AskForCloseButtonOnly(QWidget *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window)
        return;
    const xcb_atom_t type = InternAtom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t toolbar = InternAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    if (type == XCB_ATOM_NONE || toolbar == XCB_ATOM_NONE)
        return;
    // Replace mode drops the types set before, leaving this one alone.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), type,
        XCB_ATOM_ATOM, 32, 1, &toolbar);
    // xcb only queues the request; the flush sends it now.
    xcb_flush(connection);
}

} // namespace Views
