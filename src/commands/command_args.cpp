/*
 * Reads named arguments out of the page's JSON object and turns a missing key or an unreadable
 * value into the bridge's error text. Each typed reader goes through read_as, which looks the key
 * up and decodes the value with the record codec.
 */
#include "commands/command_args.hpp"

#include <fmt/format.h>

namespace tamsel::commands {

const json::Value* Args::find(std::string_view key) const
{
    return args_.find(key);
}

Error Args::invalid(std::string_view key, std::string_view reason) const
{
    // The code carries everything before the reason so that text() is the bridge's text.
    return Error{fmt::format("invalid args `{}` for command `{}`", key, command_),
                 std::string(reason)};
}

Error Args::missing(std::string_view key) const
{
    // For key minutes on start_focus, text() reads "invalid args `minutes` for command
    // `start_focus`: command start_focus missing required key minutes".
    return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

template <typename T>
Result<T> Args::read_as(std::string_view key) const
{
    const json::Value* value = find(key);
    if (value == nullptr) return tl::unexpected(missing(key));
    auto read = record::Codec<T>::read(*value);
    if (!read) return tl::unexpected(invalid(key, read.error().message));
    return read;
}

Result<std::string> Args::text(std::string_view key) const
{
    return read_as<std::string>(key);
}

Result<uint32_t> Args::whole_number(std::string_view key) const
{
    return read_as<uint32_t>(key);
}

Result<bool> Args::yes_no(std::string_view key) const
{
    return read_as<bool>(key);
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const
{
    const json::Value* value = find(key);
    // Unlike the required readers, an absent key is not an error here; a present value, null
    // included, is left to the codec.
    if (value == nullptr) return std::optional<std::string>();
    auto read = record::Codec<std::optional<std::string>>::read(*value);
    if (!read) return tl::unexpected(invalid(key, read.error().message));
    return read;
}

}  // namespace tamsel::commands
