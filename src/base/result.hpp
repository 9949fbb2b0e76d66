#pragma once

#include <tl/expected.hpp>

#include "base/error.hpp"

namespace tamsel {

// Every fallible operation returns Result<T>; Result<void> for actions.
// Declare functions returning it [[nodiscard]] so no error is dropped.
template <typename T>
using Result = tl::expected<T, Error>;

using Unexpected = tl::unexpected<Error>;

inline Unexpected fail(std::string code, std::string message)
{
    return Unexpected(Error{std::move(code), std::move(message)});
}

inline Unexpected fail(Error error) { return Unexpected(std::move(error)); }

}  // namespace tamsel
