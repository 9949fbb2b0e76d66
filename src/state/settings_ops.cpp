#include "state/settings_ops.hpp"

#include "state/change_queue.hpp"
#include "state/data.hpp"

namespace tamsel::state {

void touch_settings(Data& data, Instant now)
{
    data.settings.updated_at = to_rfc3339(now);
    queue_change(data, "settings", "settings", settings_to_value(data.settings),
                 data.settings.updated_at, false);
}

}  // namespace tamsel::state
