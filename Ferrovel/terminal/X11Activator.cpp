/*
 * Finds the top-level X window of a terminal and asks for it to be raised and focused, over one
 * xcb connection opened at construction. The local Display wrapper sends one request, waits for
 * its reply and frees that reply through Reply. activate uses it to read EWMH and ICCCM properties
 * and pick a target window. It then either sends a _NET_ACTIVE_WINDOW client message to the root
 * or maps, restacks and focuses the window itself. A failed connection leaves connection_ null,
 * and activate then reports failure before it sends anything.
 */
#include "terminal/X11Activator.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace ferrovel {

namespace {

// xcb hands back replies allocated with malloc that the caller must release with free; this owner
// frees them when it leaves scope.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template<typename T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

class Display
{
public:
    explicit Display(xcb_connection_t* c)
        : c_(c)
        , root_(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root)
    {
    }

    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name) const
    {
        // only_if_exists is 0, so an unknown name is created rather than refused; a failed reply
        // yields XCB_ATOM_NONE.
        auto reply = own(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
    }

    // The 32-bit values of a property, at most `max` of them.
    std::vector<std::uint32_t> cardinals(
        xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint32_t max = 1)
    {
        // Offset and length count 32-bit units, so this asks for at most max values from the
        // start; delete is 0, so the property is left in place.
        auto reply
            = own(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, max), nullptr));
        // A missing property comes back with format 0, so it yields an empty vector, which every
        // caller treats as "not set".
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes; dividing by four gives the count of 32-bit values.
        const int n = xcb_get_property_value_length(reply.get()) / 4;
        return {values, values + n};
    }

    bool exists(xcb_window_t w)
    {
        // A window counts as existing when its attributes can be fetched; for an unknown id the
        // reply is null.
        return own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr)) != nullptr;
    }

    xcb_window_t parent(xcb_window_t w)
    {
        auto reply = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        // A failed query returns XCB_WINDOW_NONE, which ends the climb in activate.
        return reply ? reply->parent : xcb_window_t {XCB_WINDOW_NONE};
    }

    std::vector<xcb_window_t> children(xcb_window_t w)
    {
        auto reply = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!reply)
            return {};
        const xcb_window_t* kids = xcb_query_tree_children(reply.get());
        return {kids, kids + xcb_query_tree_children_length(reply.get())};
    }

    // The server's current time: change a property on a window of our own and read the time off the
    // notification. This is what a real user action carries; CurrentTime is refused by careful managers.
    xcb_timestamp_t serverTime()
    {
        // The 1x1 InputOnly window sits off screen at -1,-1 and selects PropertyChange on itself,
        // so the notification comes back on this connection.
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, 0, w, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
            XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t name = atom("_FERROVEL_TIME");
        // Appending zero bytes still counts as a change and makes the server send a PropertyNotify
        // stamped with its time.
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, w, name, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c_);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (auto* event = xcb_wait_for_event(c_)) {
            // The top bit of response_type marks events sent with SendEvent, so it is masked off.
            // Every other event is discarded until the notify arrives.
            const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found)
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (found)
                break;
        }
        // If the wait returned null because the connection broke, time is still XCB_CURRENT_TIME.
        // The destroy request goes out with the caller's next flush.
        xcb_destroy_window(c_, w);
        return time;
    }

    xcb_connection_t* connection() const { return c_; }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

} // namespace

X11Activator::X11Activator(std::string display)
{
    // An empty string passes null, so xcb reads $DISPLAY.
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns a connection object even on error, and it must still be disconnected
        // to be freed.
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
}

X11Activator::~X11Activator()
{
    if (connection_)
        xcb_disconnect(connection_);
}

RaiseOutcome X11Activator::activate(std::optional<std::int64_t> window, const std::vector<std::int64_t>& pids)
{
    if (!connection_)
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Ferrovel cannot reach the X display."));
    Display x(connection_);
    const xcb_atom_t netWmPid = x.atom("_NET_WM_PID");
    const xcb_atom_t clientList = x.atom("_NET_CLIENT_LIST");
    const xcb_atom_t wmState = x.atom("WM_STATE");
    // Only the presence of a window in the root's _NET_SUPPORTING_WM_CHECK is tested, not what
    // that window says.
    const bool ewmh = !x.cardinals(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();

    // The windows a user would call top-level: the manager's client list, or without a manager the
    // root's children.
    std::vector<xcb_window_t> clients;
    if (ewmh) {
        const auto list = x.cardinals(x.root(), clientList, XCB_ATOM_WINDOW, 4096);
        clients.assign(list.begin(), list.end());
    }
    // This also covers a manager whose client list is empty or unreadable.
    if (clients.empty())
        clients = x.children(x.root());
    auto pidOf = [&](xcb_window_t w) -> std::optional<std::int64_t> {
        // The first value of _NET_WM_PID, or nothing when the window does not set it.
        const auto v = x.cardinals(w, netWmPid, XCB_ATOM_CARDINAL);
        if (v.empty())
            return std::nullopt;
        return static_cast<std::int64_t>(v.front());
    };
    auto rank = [&](std::int64_t pid) {
        const auto it = std::find(pids.begin(), pids.end(), pid);
        // A smaller rank means a process nearer the front of pids; -1 means the pid is absent.
        return it == pids.end() ? -1 : static_cast<int>(it - pids.begin());
    };

    xcb_window_t target = XCB_WINDOW_NONE;
    // The window the terminal named, climbed up to its top-level client. Terminals that do not set
    // WINDOWID let a shell inherit another terminal's, so it counts only when that window's process is
    // one of ours or says nothing about its process.
    if (window && *window > 0 && *window <= 0xFFFFFFFF && x.exists(static_cast<xcb_window_t>(*window))) {
        xcb_window_t w = static_cast<xcb_window_t>(*window);
        // Climbs at most 32 parents and stops at the root. A window is taken as top-level when it
        // is in the client list or carries WM_STATE.
        for (int depth = 0; depth < 32 && w != XCB_WINDOW_NONE && w != x.root(); ++depth) {
            if (std::find(clients.begin(), clients.end(), w) != clients.end()
                || !x.cardinals(w, wmState, wmState, 2).empty()) {
                const auto pid = pidOf(w);
                // A top-level window whose pid is foreign leaves target unset, so the pid search
                // below runs. The climb stops either way.
                if (!pid || pids.empty() || rank(*pid) >= 0)
                    target = w;
                break;
            }
            w = x.parent(w);
        }
    }
    // Otherwise the top-level window of the nearest process in the chain.
    if (target == XCB_WINDOW_NONE && !pids.empty()) {
        int best = -1;
        for (xcb_window_t w : clients) {
            const auto pid = pidOf(w);
            const int r = pid ? rank(*pid) : -1;
            // Example: pids {4321, 4000}; window A has pid 4000 (rank 1) and window B has pid 4321
            // (rank 0), so B wins. On equal ranks the first window in clients order stays.
            if (r >= 0 && (best < 0 || r < best)) {
                best = r;
                target = w;
            }
        }
    }
    if (target == XCB_WINDOW_NONE)
        return RaiseOutcome::failed(
            QT_TRANSLATE_NOOP("ferrovel::TerminalAccess", "Its terminal window is gone."));

    xcb_connection_t* c = connection_;
    if (ewmh) {
        // EWMH data: 2 marks the source as a direct user action, then the server timestamp, then
        // the requester's active window, here none.
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = x.atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // source: a direct user action (the click on the row)
        message.data.data32[1] = x.serverTime();
        message.data.data32[2] = XCB_WINDOW_NONE;
        // The manager listens on the root with substructure redirect, so the message goes there
        // rather than to the target.
        xcb_send_event(c, 0, x.root(),
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message));
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_map_window(c, target);
        xcb_configure_window(c, target, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Without a manager: map the window, stack it above its siblings, and focus it at the
        // server's time, reverting focus to PointerRoot.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, target, x.serverTime());
    }
    // Sends every queued request, including the destroy from serverTime. done() is returned
    // without waiting to see whether the manager complied.
    xcb_flush(c);
    return RaiseOutcome::done();
}

} // namespace ferrovel
