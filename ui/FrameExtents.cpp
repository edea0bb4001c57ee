#include "FrameExtents.h"

#include <QWindow>

#ifdef XKT_HAVE_XCB
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace xkt::ui {

#ifdef XKT_HAVE_XCB

namespace {

// A window manager answers within milliseconds; one that announces the request and ignores
// it costs this much once per window.
constexpr int kAnswerWaitMs = 500;
constexpr int kPollMs = 2;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The values of a property of 32-bit items of `type`; empty when it is missing or of another kind.
std::vector<uint32_t> Property32(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyPtr<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether a window manager is running (its check window names itself, so a property left
// behind by one that has exited does not count) and says it estimates frames beforehand.
bool ManagerEstimatesFrames(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t check = AtomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> manager = Property32(connection, root, check, XCB_ATOM_WINDOW);
    if (manager.size() != 1 || Property32(connection, manager[0], check, XCB_ATOM_WINDOW) != manager)
        return false;
    const xcb_atom_t request = AtomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<uint32_t> supported =
        Property32(connection, root, AtomNamed(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

}  // namespace

std::optional<QMargins> AskFrameExtents(QWindow* window)
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->handle())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto native = xcb_window_t(window->winId());
    const xcb_window_t root = RootOf(connection, native);
    if (root == XCB_WINDOW_NONE || !ManagerEstimatesFrames(connection, root))
        return std::nullopt;

    // The window manager writes its estimate into the window's _NET_FRAME_EXTENTS; whatever
    // stands there from an earlier showing is removed first, so that only the answer counts.
    const xcb_atom_t extents = AtomNamed(connection, "_NET_FRAME_EXTENTS");
    xcb_delete_property(connection, native, extents);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = native;
    request.type = AtomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);

    // Asked again and again rather than waited for as an event: Qt's event queue is not
    // ours to take events from.
    const QDeadlineTimer deadline(kAnswerWaitMs);
    for (;;) {
        const std::vector<uint32_t> answer = Property32(connection, native, extents, XCB_ATOM_CARDINAL);
        if (answer.size() == 4) {
            // Left, right, top, bottom in the screen's pixels.
            const qreal ratio = window->devicePixelRatio();
            auto scaled = [ratio](uint32_t pixels) { return qRound(pixels / ratio); };
            return QMargins(scaled(answer[0]), scaled(answer[2]), scaled(answer[1]), scaled(answer[3]));
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(kPollMs);
    }
}

#else

std::optional<QMargins> AskFrameExtents(QWindow*)
{
    return std::nullopt;
}

#endif

}  // namespace xkt::ui
