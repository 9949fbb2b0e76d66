#pragma once

#include <string>
#include <string_view>

namespace tamsel {

// An error as a value: a short machine code and a message for the user.
// Its text form is "code: message", the form in which command errors reach pages.
struct Error {
    std::string code;
    std::string message;

    std::string text() const { return code + ": " + message; }
    bool operator==(const Error&) const = default;
};

inline Error make_error(std::string code, std::string message)
{
    return Error{std::move(code), std::move(message)};
}

// The one translation of errno into an Error; the context (a path, a command) comes first.
Error error_from_errno(std::string_view context, int errnum);

}  // namespace tamsel
