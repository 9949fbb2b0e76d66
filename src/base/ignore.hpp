#pragma once

#include "base/result.hpp"

namespace tamsel {

// Drops an action's outcome on purpose: for a call whose failure leaves nothing
// for the caller to do (a window that is already gone, a hint the desktop
// refuses).
inline void ignore(const Result<void>&) {}

}  // namespace tamsel
