/*
 * Chooses the name this device reports in the heartbeat: the system host name, then the
 * COMPUTERNAME and HOSTNAME environment variables, then a fixed default.
 */
#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/text_case.hpp"
#include "sync/sync_context.hpp"

namespace tamsel::sync {

namespace {

std::optional<std::string> env_text(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable, or one that is not valid UTF-8, counts as absent.
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

}  // namespace

std::string device_name_from(const std::string& system_name,
                             const std::optional<std::string>& computername,
                             const std::optional<std::string>& hostname)
{
    std::string_view trimmed = trim_space(system_name);
    if (!trimmed.empty() && is_valid_utf8(trimmed)) return std::string(trimmed);
    if (computername) return *computername;
    if (hostname) return *hostname;
    return "Computer";
}

std::string host_device_name()
{
    // The buffer is zero-filled and gethostname gets one byte less than its size, so a terminator
    // remains even when the name is truncated.
    std::array<char, HOST_NAME_MAX + 1> buffer{};
    std::string system_name;
    if (::gethostname(buffer.data(), buffer.size() - 1) == 0) system_name = buffer.data();
    return device_name_from(system_name, env_text("COMPUTERNAME"), env_text("HOSTNAME"));
}

}  // namespace tamsel::sync
