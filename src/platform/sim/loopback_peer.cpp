#include "platform/sim/loopback_peer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/unique_fd.hpp"

namespace tamsel::platform::sim {
namespace {

// The kernel prints each 32-bit word of an address as it lies in memory, read
// as a number of this machine, and the port in host order.
std::string word_text(uint32_t raw)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", raw);
    return text;
}

std::string port_text(uint16_t network_order)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04X", ntohs(network_order));
    return text;
}

// `address` in the notation of the table it is listed in; the IPv4 one for
// AF_INET, the IPv6 one (which also lists IPv4-mapped ends) for AF_INET6.
std::optional<std::string> end_text(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        return word_text(in.sin_addr.s_addr) + ":" + port_text(in.sin_port);
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::string text;
        for (int i = 0; i < 4; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, in6.sin6_addr.s6_addr + 4 * i, sizeof word);
            text += word_text(word);
        }
        return text + ":" + port_text(in6.sin6_port);
    }
    return std::nullopt;
}

// An IPv4 end as an IPv6 socket would see it (::ffff:a.b.c.d).
sockaddr_storage mapped(const sockaddr_storage& address)
{
    if (address.ss_family != AF_INET) return address;
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    sockaddr_storage out{};
    auto& in6 = reinterpret_cast<sockaddr_in6&>(out);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = in.sin_port;
    in6.sin6_addr.s6_addr[10] = 0xff;
    in6.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(in6.sin6_addr.s6_addr + 12, &in.sin_addr.s_addr, 4);
    return out;
}

// The whole of a /proc table; it has no size to ask beforehand.
std::optional<std::string> read_table(const char* path)
{
    const UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) return std::nullopt;
            return text;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

std::optional<uid_t> socket_owner_in_table(std::string_view table, std::string_view local,
                                           std::string_view remote)
{
    // "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid ..."
    size_t start = table.find('\n');  // The heading.
    while (start != std::string_view::npos && start < table.size()) {
        const size_t end = table.find('\n', start + 1);
        std::string_view line =
            table.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        std::string_view fields[8];
        size_t count = 0;
        size_t at = 0;
        while (count < 8) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string_view::npos) break;
            const size_t stop = std::min(line.find(' ', at), line.size());
            fields[count++] = line.substr(at, stop - at);
            at = stop;
        }
        if (count < 8 || fields[1] != local || fields[2] != remote) continue;
        const std::string uid(fields[7]);
        char* rest = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(uid.c_str(), &rest, 10);
        if (errno != 0 || rest == uid.c_str() || *rest != '\0') return std::nullopt;
        return static_cast<uid_t>(value);
    }
    return std::nullopt;
}

std::optional<uid_t> loopback_peer_uid(int fd)
{
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
    socklen_t ours_size = sizeof ours;
    socklen_t theirs_size = sizeof theirs;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &ours_size) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) != 0)
        return std::nullopt;
    // The peer's socket lists the peer's end as its local one and ours as its
    // remote one. An IPv6 socket that reached our IPv4 one is in the IPv6 table.
    if (auto local = end_text(theirs), remote = end_text(ours); local && remote)
        if (auto table = read_table(ours.ss_family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6"))
            if (auto uid = socket_owner_in_table(*table, *local, *remote)) return uid;
    if (ours.ss_family != AF_INET) return std::nullopt;
    auto local = end_text(mapped(theirs));
    auto remote = end_text(mapped(ours));
    auto table = read_table("/proc/net/tcp6");
    if (!local || !remote || !table) return std::nullopt;
    return socket_owner_in_table(*table, *local, *remote);
}

}  // namespace tamsel::platform::sim
