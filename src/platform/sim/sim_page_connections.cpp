// The page server's connections: each is tracked from the moment the loop takes
// it, with the order it came in and whether it has shown the token. Any local
// process can open sockets and say nothing; those hold places only until their
// header deadline, and at the cap the oldest of them make room for newcomers, so
// a page with the token is never shut out.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "platform/sim/sim_page_server_impl.hpp"

namespace tamsel::platform::sim {

namespace {

// The descriptors the rest of the program may hold at once: its files, the
// watches, the account server's sockets, the loop's own.
constexpr size_t OTHER_DESCRIPTORS = 128;
// Past this, the connections' memory runs out before the descriptors do.
constexpr size_t MOST_CONNECTIONS = 16384;
constexpr size_t FEWEST_CONNECTIONS = 16;

}  // namespace

size_t connection_cap_from_descriptor_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return FEWEST_CONNECTIONS;
    const size_t reserved = OTHER_DESCRIPTORS + CONNECTIONS_CLOSING;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= MOST_CONNECTIONS + reserved)
        return MOST_CONNECTIONS;
    const auto open = static_cast<size_t>(limit.rlim_cur);
    return open > FEWEST_CONNECTIONS + reserved ? open - reserved : FEWEST_CONNECTIONS;
}

void SimPageServer::Impl::on_connection(MHD_Connection* c, MHD_ConnectionNotificationCode code)
{
    if (code != MHD_CONNECTION_NOTIFY_STARTED) {
        std::lock_guard lock(connections_mutex);
        const auto found = connections.find(c);
        if (found == connections.end()) return;
        if (found->second.cut) --connections_cut;
        tokenless.erase(found->second.arrival);
        connections.erase(found);
        return;
    }
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    const int fd = info ? info->connect_fd : -1;
    // A page makes call after call on one connection: each answer goes out
    // at once instead of waiting for the peer's acknowledgement.
    int yes = 1;
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    {
        std::lock_guard lock(connections_mutex);
        Tracked t;
        t.fd = fd;
        t.started = clock().monotonic_now();
        t.arrival = ++arrivals;
        connections[c] = t;
        tokenless.emplace(t.arrival, c);
        make_room_locked(c);
    }
    sweeper_learns_of_a_deadline();
}

void SimPageServer::Impl::note_token_shown(MHD_Connection* c)
{
    std::lock_guard lock(connections_mutex);
    const auto found = connections.find(c);
    if (found == connections.end() || found->second.token_shown) return;
    found->second.token_shown = true;
    tokenless.erase(found->second.arrival);
}

void SimPageServer::Impl::mark_arrived(MHD_Connection* c)
{
    std::lock_guard lock(connections_mutex);
    if (auto found = connections.find(c); found != connections.end())
        found->second.arriving = false;
}

void SimPageServer::Impl::cut_locked(Tracked& t)
{
    if (t.cut) return;
    if (t.fd >= 0) shutdown(t.fd, SHUT_RDWR);
    t.cut = true;
    ++connections_cut;
    tokenless.erase(t.arrival);
}

void SimPageServer::Impl::answer_and_cut(MHD_Connection* c, const HttpReply& reply)
{
    const std::string answer = raw_answer(reply);
    std::lock_guard lock(connections_mutex);
    const auto found = connections.find(c);
    if (found == connections.end() || found->second.cut) return;
    // The socket's buffer is empty between requests and takes a short answer
    // whole; the cut sends it on its way before the loop closes the socket.
    if (found->second.fd >= 0)
        send(found->second.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    cut_locked(found->second);
}

void SimPageServer::Impl::make_room_locked(MHD_Connection* newcomer)
{
    while (connections.size() - connections_cut > connection_cap) {
        const auto oldest = tokenless.begin();
        if (oldest == tokenless.end() || oldest->second == newcomer) return;
        cut_locked(connections.at(oldest->second));
    }
}

}  // namespace tamsel::platform::sim
