#include "state/settings_ops.hpp"

#include "state/change_queue.hpp"
#include "state/data.hpp"

namespace tamsel::state {

void touch_settings(Data& data)
{
    // Read again, not the command's instant: a stamp must not be older than its
    // write, since the sync's last writer wins by it.
    data.settings.updated_at = now_rfc3339();
    queue_change(data, "settings", "settings", settings_to_value(data.settings),
                 data.settings.updated_at, false);
}

}  // namespace tamsel::state
