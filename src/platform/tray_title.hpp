#pragma once

#include <string>

namespace tamsel::platform {

// The tray icon `main` as the engine sees it. Any thread may call; failures
// (no tray on this desktop) are ignored.
class TrayTitle {
public:
    virtual ~TrayTitle() = default;
    // Shows the text beside the icon; the empty text removes the title.
    virtual void set_tray_title(const std::string& title) = 0;
    // Flashes the icon for a few seconds (6 after a focus session or break ended,
    // 60 when an alarm rang).
    virtual void flash_tray(int seconds) = 0;
};

}  // namespace tamsel::platform
