// Another program holding a key combination: registers Ctrl+Alt+<virtual key> for its
// thread, sets the event named "<name>.ready" (set even when the registration failed:
// its exit code then says so), and holds the combination until the event
// "<name>.release" is set or a minute has passed.
//   hotkey_holder.exe <virtual key, decimal> <name>
#include <windows.h>

#include <cstdlib>
#include <string>

// The name is the test's own, in ASCII.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const UINT key = static_cast<UINT>(std::strtoul(argv[1], nullptr, 10));
    const std::string name = argv[2];
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (name + ".ready").c_str());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (name + ".release").c_str());
    if (!ready || !release) return 3;
    const bool registered = RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT, key) != FALSE;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    if (registered) UnregisterHotKey(nullptr, 1);
    return registered ? 0 : 1;
}
