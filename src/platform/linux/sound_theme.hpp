#pragma once

// The sounds the program names ("Glass", "Ping", ... the collection its settings
// and alarms choose from) as sounds of the freedesktop sound theme.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_actions.hpp"

namespace tamsel::platform::linux_desktop {

// The theme's sound id for a name of the collection, ignoring ASCII case; none
// for a name outside it.
std::optional<std::string_view> theme_sound_id(std::string_view name);

// Where the freedesktop theme's sounds are looked for: "sounds/freedesktop/stereo"
// under $XDG_DATA_HOME (default ~/.local/share) and each of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share), in that order.
std::vector<std::filesystem::path> theme_sound_dirs();

// The file of a theme sound id in `dirs` (.oga, .ogg or .wav), the first found.
std::optional<std::filesystem::path> theme_sound_file(
    std::string_view id, const std::vector<std::filesystem::path>& dirs);

// Plays through libcanberra by the theme's event id. A name has a system sound
// when it is in the table and the theme has its file. The first time a sound
// cannot be played (no theme, no audio device) one warning is logged; the
// failure is still answered to every caller.
std::unique_ptr<SoundPlayer> make_theme_sound_player(
    std::vector<std::filesystem::path> dirs = theme_sound_dirs());

}  // namespace tamsel::platform::linux_desktop
