// Whether a picture change would get in the user's way: a full-screen program, a
// presentation or quiet time, as the shell tells (SHQueryUserNotificationState), or a
// system saving its battery (GetSystemPowerStatus).
#pragma once

#include <functional>

namespace app {

// True while the user is not to be disturbed.
bool UserIsBusy();

// What the system says, asked now.
bool SystemSaysUserIsBusy();

// The question UserIsBusy asks; tests answer it, since no full-screen program runs
// under their Wine. Empty: SystemSaysUserIsBusy.
using UserBusyQuery = std::function<bool()>;
void SetUserBusyQuery(UserBusyQuery query);

}  // namespace app
