/*
 * Checks the reason given for an unblock request: it is trimmed, must not be empty, and may have
 * at most MAX_REASON_CHARS characters as char_count counts them.
 */
#include "commands/request_rules.hpp"

#include "commands/command_error.hpp"
#include "commands/text_input.hpp"

namespace tamsel::commands {

Result<std::string> check_reason(std::string_view reason)
{
    std::string trimmed = trim_input(reason);
    if (trimmed.empty()) return tl::unexpected(err_invalid("Say why in a few words."));
    if (char_count(trimmed) > MAX_REASON_CHARS)
        return tl::unexpected(err_invalid("Keep the reason under 2000 characters."));
    return trimmed;
}

}  // namespace tamsel::commands
