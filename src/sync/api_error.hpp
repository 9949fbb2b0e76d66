#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "base/error.hpp"

namespace tamsel::sync {

// The error of every call to the account server. Its text is "code: message",
// the command-error form, so a command can return it unchanged.
struct ApiError {
    std::string code;
    std::string message;
    std::optional<uint16_t> status;  // absent when no reply was received

    std::string text() const { return code + ": " + message; }
    Error to_error() const { return Error{code, message}; }
    bool operator==(const ApiError&) const = default;
};

template <typename T>
using ApiResult = tl::expected<T, ApiError>;

inline std::string api_error_into_string(ApiError error)
{
    return std::move(error.code) + ": " + std::move(error.message);
}

}  // namespace tamsel::sync
