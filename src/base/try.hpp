#pragma once

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "base/result.hpp"

namespace tamsel::detail {

// The value of a successful result; nothing for a Result<void>.
template <typename T, typename E>
T take_value(tl::expected<T, E>&& result)
{
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace tamsel::detail

// Evaluates a Result expression; on error returns it from the enclosing function,
// otherwise yields the value (nothing for Result<void>). A statement expression
// (gcc and clang).
#define TAMSEL_TRY(expr)                                                \
    ({                                                                  \
        auto _tamsel_result = (expr);                                   \
        if (!_tamsel_result) [[unlikely]]                               \
            return ::tl::unexpected(std::move(_tamsel_result).error()); \
        ::tamsel::detail::take_value(std::move(_tamsel_result));        \
    })

// For results whose failure is a bug: aborts with the error text.
#define TAMSEL_MUST(expr)                                                          \
    ({                                                                             \
        auto _tamsel_result = (expr);                                              \
        if (!_tamsel_result) [[unlikely]] {                                        \
            std::fprintf(stderr, "MUST failed at %s:%d: %s\n", __FILE__, __LINE__, \
                         _tamsel_result.error().text().c_str());                   \
            std::abort();                                                          \
        }                                                                          \
        std::move(_tamsel_result).value();                                         \
    })
