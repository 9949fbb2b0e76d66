#include "commands/unblock_reason.hpp"

#include <cstdint>

#include "base/text_case.hpp"
#include "commands/command_error.hpp"

namespace tamsel::commands {
namespace {

// Characters, not bytes: every byte that does not continue a UTF-8 sequence.
size_t char_count(std::string_view text)
{
    size_t count = 0;
    for (char c : text)
        if ((static_cast<uint8_t>(c) & 0xc0) != 0x80) ++count;
    return count;
}

}  // namespace

Result<std::string> check_reason(std::string_view reason)
{
    std::string_view trimmed = trim_space(reason);
    if (trimmed.empty()) return tl::unexpected(err_invalid("Say why in a few words."));
    if (char_count(trimmed) > MAX_REASON_CHARS)
        return tl::unexpected(err_invalid("Keep the reason under 2000 characters."));
    return std::string(trimmed);
}

}  // namespace tamsel::commands
