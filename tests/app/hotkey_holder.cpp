// Another program holding a key combination: registers <modifiers>+<virtual key>
// (Ctrl+Alt unless the MOD_ flags are given) for its thread, sets the event named
// "<name>.ready" (set even when the registration failed: its exit code then says so),
// and holds the combination until the event "<name>.release" is set or a minute has
// passed.
//   hotkey_holder.exe <virtual key, decimal> <name> [<MOD_ flags, decimal>]
#include <windows.h>

#include <cstdlib>
#include <string>

// The name is the test's own, in ASCII.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    const UINT key = static_cast<UINT>(std::strtoul(argv[1], nullptr, 10));
    const UINT modifiers = argc == 4 ? static_cast<UINT>(std::strtoul(argv[3], nullptr, 10)) : MOD_CONTROL | MOD_ALT;
    const std::string name = argv[2];
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (name + ".ready").c_str());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, (name + ".release").c_str());
    if (!ready || !release) return 3;
    const bool registered = RegisterHotKey(nullptr, 1, modifiers, key) != FALSE;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    if (registered) UnregisterHotKey(nullptr, 1);
    return registered ? 0 : 1;
}
