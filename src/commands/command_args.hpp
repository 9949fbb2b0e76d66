#pragma once

// Reading a command's arguments from the JSON object the page sent.
//
// Each argument is read from the key with exactly its name. A failure gives the
// bridge's text, not the code-and-message form of command errors:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}" for an
// absent key and the JSON reader's description otherwise. Keys the command does
// not ask for are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::commands {

class Args {
public:
    // `args` must outlive this reader. Anything but an object reads as one without keys.
    Args(std::string_view command, const json::Value& args) : command_(command), args_(args) {}

    // A JSON string.
    [[nodiscard]] Result<std::string> text(std::string_view key) const;
    // A JSON integer from 0 to 4294967295.
    [[nodiscard]] Result<uint32_t> whole_number(std::string_view key) const;
    // true or false.
    [[nodiscard]] Result<bool> yes_no(std::string_view key) const;
    // A JSON string, or none when the key is absent or null.
    [[nodiscard]] Result<std::optional<std::string>> optional_text(std::string_view key) const;

    // A record read by its own rules.
    template <typename R>
    [[nodiscard]] Result<R> record(std::string_view key) const
    {
        const json::Value* value = find(key);
        if (value == nullptr) return tl::unexpected(missing(key));
        auto read = record::from_value<R>(*value);
        if (!read) return tl::unexpected(invalid(key, read.error().message));
        return read;
    }

    // The bridge's error for this key and reason.
    Error invalid(std::string_view key, std::string_view reason) const;

private:
    const json::Value* find(std::string_view key) const;
    Error missing(std::string_view key) const;

    template <typename T>
    Result<T> read_as(std::string_view key) const;

    std::string_view command_;
    const json::Value& args_;
};

}  // namespace tamsel::commands
