#pragma once

#include <filesystem>
#include <memory>

#include "platform/presence.hpp"

namespace tamsel::platform::linux_desktop {

struct PresenceSources {
    // Camera devices are the paths that begin with this text.
    std::string video_prefix = "/dev/video";
};

// The presenting signals of a Linux session. Unknown answers count as not
// presenting.
// - Microphone: the sound server (PulseAudio, or PipeWire through its
//   PulseAudio interface) has a running source output on a source that is not
//   the monitor of a sink. No server within half a second: false.
// - Camera: another process holds a file whose path begins with the video
//   prefix open (its /proc/<pid>/fd entries; processes of other users stay
//   unseen without root).
// - Screen sharing: not known; no windows are listed.
// - Do Not Disturb: no assertions file; the stored default reads "1" when the
//   notification daemon's Inhibited property is true or GNOME's
//   org.gnome.desktop.notifications show-banners is false, "0" when either is
//   known otherwise, none when neither can be read.
std::unique_ptr<PresenceSignals> make_linux_presence(PresenceSources sources = {});

}  // namespace tamsel::platform::linux_desktop
