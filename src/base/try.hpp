#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/result.hpp"

// Evaluates a Result expression; on error returns it from the enclosing function,
// otherwise yields the value. A statement expression (gcc and clang).
#define TAMSEL_TRY(expr)                                              \
    ({                                                                \
        auto _tamsel_result = (expr);                                 \
        if (!_tamsel_result) [[unlikely]]                             \
            return ::tl::unexpected(std::move(_tamsel_result).error()); \
        std::move(_tamsel_result).value();                            \
    })

// For results whose failure is a bug: aborts with the error text.
#define TAMSEL_MUST(expr)                                                        \
    ({                                                                           \
        auto _tamsel_result = (expr);                                            \
        if (!_tamsel_result) [[unlikely]] {                                      \
            std::fprintf(stderr, "MUST failed at %s:%d: %s\n", __FILE__, __LINE__, \
                         _tamsel_result.error().text().c_str());                 \
            std::abort();                                                        \
        }                                                                        \
        std::move(_tamsel_result).value();                                       \
    })
