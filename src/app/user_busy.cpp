#include "app/user_busy.h"

#include <windows.h>
#include <shellapi.h>

#include <cstddef>
#include <utility>

namespace app {
namespace {

UserBusyQuery& Query() {
    static UserBusyQuery query;
    return query;
}

// The byte after BatteryLifePercent: "SystemStatusFlag" in newer headers, "Reserved1"
// in older ones and in MinGW's; bit 0 set while battery saver is on.
bool BatterySaverOn() {
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status)) return false;
    static_assert(offsetof(SYSTEM_POWER_STATUS, BatteryLifePercent) + 1 == 3);
    const BYTE systemStatusFlag = reinterpret_cast<const BYTE*>(&status)[3];
    return (systemStatusFlag & 1) != 0;
}

bool NotificationsUnwelcome() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (FAILED(SHQueryUserNotificationState(&state))) return false;
    return NotificationStateHoldsSlideshow(state);
}

}  // namespace

// Quiet time (QUNS_QUIET_TIME) is the first hour after a user's first log-on and after
// a system upgrade, not a "do not disturb" the user chose: it holds nothing. Neither do
// a locked or screen-saved session (QUNS_NOT_PRESENT: nobody sees the change) and a
// store app in front (QUNS_APP), as before.
bool NotificationStateHoldsSlideshow(int state) {
    switch (state) {
    case QUNS_BUSY:                     // a full-screen program
    case QUNS_RUNNING_D3D_FULL_SCREEN:  // a full-screen game
    case QUNS_PRESENTATION_MODE: return true;
    default: return false;
    }
}

bool SystemSaysUserIsBusy() { return NotificationsUnwelcome() || BatterySaverOn(); }

bool UserIsBusy() {
    const UserBusyQuery& query = Query();
    return query ? query() : SystemSaysUserIsBusy();
}

void SetUserBusyQuery(UserBusyQuery query) { Query() = std::move(query); }

}  // namespace app
