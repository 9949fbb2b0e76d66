#pragma once

// Whether the user presents, shares the screen, is in a call or has Do Not
// Disturb on: nudges stay quiet then.

#include <string_view>

#include "platform/presence.hpp"

namespace tamsel::shell {

// First true answer wins: microphone, camera, a screen-sharing window, Do Not
// Disturb (the assertions file, else the stored default).
bool is_presenting(platform::PresenceSignals& signals);

// A window whose owner and title show that the screen, a window or a slide show
// is being shared. `name` is compared in lower case, `owner` as it is.
bool window_shows_sharing(const platform::OnScreenWindow& window);

// Do Not Disturb from the assertions file's text: its `data` is an array with an
// element whose `storeAssertionRecords` is a non-empty array. None when the text
// is not JSON.
std::optional<bool> dnd_from_assertions(std::string_view text);

}  // namespace tamsel::shell
