#pragma once

// Changes to the Settings of a Data being changed inside the state transaction.

#include "state/corrected_clock.hpp"

namespace tamsel::state {

struct Data;

// Stamps the settings' updated_at with `now` and queues the whole record as the
// "settings" change (id "settings") for upload. Call after every change of the
// settings.
void touch_settings(Data& data);

}  // namespace tamsel::state
