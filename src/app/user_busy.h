// Whether a picture change would get in the user's way: a full-screen program, a
// full-screen game or a presentation, as the shell tells (SHQueryUserNotificationState),
// or a system saving its battery (GetSystemPowerStatus).
#pragma once

#include <functional>

namespace app {

// True while the user is not to be disturbed.
bool UserIsBusy();

// What the system says, asked now.
bool SystemSaysUserIsBusy();

// Whether the shell's notification state (a QUERY_USER_NOTIFICATION_STATE value) holds
// the slideshow: QUNS_BUSY, QUNS_RUNNING_D3D_FULL_SCREEN and QUNS_PRESENTATION_MODE do,
// every other state does not.
bool NotificationStateHoldsSlideshow(int state);

// The question UserIsBusy asks; tests answer it, since no full-screen program runs
// under their Wine. Empty: SystemSaysUserIsBusy.
using UserBusyQuery = std::function<bool()>;
void SetUserBusyQuery(UserBusyQuery query);

}  // namespace app
