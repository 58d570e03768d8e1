// The autostart entry against the real registry (Wine's, for the test prefix).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "base/handles.h"
#include "settings/autostart.h"
#include "support/registry.h"
#include "support/test_support.h"

namespace {

using settings::kAutostartValue;
using settings::kRunKey;
using testing_support::ExePath;
using testing_support::ReadRegistryValue;
using testing_support::RegistryValue;
using testing_support::TextValue;

const std::string kTestRoot = "Software\\Zorvane tests\\autostart";

std::optional<RegistryValue> ReadEntry(HKEY root) { return ReadRegistryValue(root, kRunKey, kAutostartValue); }

// Stores a value as older versions did, through the 8-bit functions.
void WriteValue(HKEY root, const std::string& key, const std::string& name, const std::string& program) {
    testing_support::WriteRegistryValue(root, key, name, TextValue(program));
}

class AutostartTest : public testing::Test {
protected:
    AutostartTest() {
        Clean();
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kTestRoot.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  testRoot_.Receive(), nullptr),
                  ERROR_SUCCESS);
        for (auto [name, key] : {std::pair{"machine", &machine_}, std::pair{"user", &user_}})
            EXPECT_EQ(
                RegCreateKeyExA(testRoot_.Get(), name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key->Receive(), nullptr),
                ERROR_SUCCESS);
    }
    ~AutostartTest() override {
        machine_.Reset();
        user_.Reset();
        testRoot_.Reset();
        Clean();
    }
    // No entry under either real root, no test keys.
    static void Clean() {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            testing_support::DeleteRegistryValue(root, kRunKey, kAutostartValue);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zorvane tests");
    }
    // A root under which nothing can be created, opened or deleted: a key deleted while
    // still open. It stands for a machine-wide key a normal user may not write.
    base::RegistryKey DeletedRoot() {
        base::RegistryKey key;
        EXPECT_EQ(
            RegCreateKeyExA(testRoot_.Get(), "gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(RegDeleteTreeA(testRoot_.Get(), "gone"), ERROR_SUCCESS);
        return key;
    }
    // Scratch roots in place of the machine's and the user's.
    settings::AutostartRoots Scratch() const { return {machine_.Get(), user_.Get()}; }

    base::RegistryKey testRoot_;
    base::RegistryKey machine_;
    base::RegistryKey user_;
};

TEST(AutostartCommand, PathInDoubleQuotes) {
    EXPECT_EQ(settings::AutostartCommand("C:\\Program Files\\Zorvane\\zorvane.exe"),
              "\"C:\\Program Files\\Zorvane\\zorvane.exe\"");
    EXPECT_EQ(settings::AutostartCommand("C:\\z.exe"), "\"C:\\z.exe\"");
}

TEST(AutostartCommand, StartsExecutableTakesTheQuotedOrBarePathInAnyCase) {
    const std::string exe = "C:\\Program Files\\Зорвейн\\zorvane.exe";
    const struct {
        std::string command;
        bool starts;
    } cases[] = {
        {"\"C:\\Program Files\\Зорвейн\\zorvane.exe\"", true},
        {"\"c:\\PROGRAM FILES\\ЗОРВЕЙН\\ZORVANE.EXE\"", true},
        {"C:\\Program Files\\Зорвейн\\zorvane.exe", true},
        {"c:\\program files\\зорвейн\\zorvane.exe", true},
        {"\"C:\\Program Files\\Зорвейн\\zorvane.exe\" /min", false},
        {"\"C:\\Program Files\\Зорвейн\\zorvane.exe", false},
        {"\"C:\\Program Files\\Зорвейн 2\\zorvane.exe\"", false},
        {"\"D:\\Program Files\\Зорвейн\\zorvane.exe\"", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(settings::StartsExecutable(c.command, exe), c.starts) << c.command;
    EXPECT_FALSE(settings::StartsExecutable("", ""));
    EXPECT_FALSE(settings::StartsExecutable("\"\"", ""));
}

// With the real roots: the running executable goes under the user's Run key, quoted,
// with one zero, and never under the machine's, though this account may write it.
TEST_F(AutostartTest, EnterWritesOnlyTheUserEntry) {
    settings::EnterAutostart();
    EXPECT_EQ(ReadEntry(HKEY_CURRENT_USER), TextValue("\"" + ExePath() + "\""));
    EXPECT_EQ(ReadEntry(HKEY_LOCAL_MACHINE), std::nullopt);
    // RegGetValueA agrees on type and text.
    char text[40000];
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, kRunKey, kAutostartValue, RRF_RT_ANY, &type, text, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::string(text), "\"" + ExePath() + "\"");
    EXPECT_EQ(size, ExePath().size() + 3);

    // Entering again replaces the value, whatever it held (a moved program).
    WriteValue(HKEY_CURRENT_USER, kRunKey, kAutostartValue, "C:\\old place\\zorvane.exe");
    settings::EnterAutostart();
    EXPECT_EQ(ReadEntry(HKEY_CURRENT_USER), TextValue("\"" + ExePath() + "\""));
    EXPECT_EQ(ReadEntry(HKEY_LOCAL_MACHINE), std::nullopt);

    // Under scratch roots: only the user root gets a Run key at all.
    settings::EnterAutostart(Scratch());
    EXPECT_EQ(ReadEntry(user_.Get()), TextValue("\"" + ExePath() + "\""));
    base::RegistryKey run;
    EXPECT_NE(RegOpenKeyExA(machine_.Get(), kRunKey, 0, KEY_READ, run.Receive()), ERROR_SUCCESS);
    // A user root that cannot be written: nothing anywhere, no failure.
    base::RegistryKey gone = DeletedRoot();
    settings::EnterAutostart({machine_.Get(), gone.Get()});
    EXPECT_NE(RegOpenKeyExA(machine_.Get(), kRunKey, 0, KEY_READ, run.Receive()), ERROR_SUCCESS);
}

// Unchecking removes the entry from the user's key and the leftover of older versions
// from the machine's, whatever it names; other values stay.
TEST_F(AutostartTest, RemoveDeletesOnlyTheEntryFromBothRoots) {
    for (HKEY root : {machine_.Get(), user_.Get()}) {
        WriteValue(root, kRunKey, "other program", "C:\\other.exe");
        WriteValue(root, kRunKey, kAutostartValue, "\"C:\\elsewhere\\zorvane.exe\"");
    }
    settings::RemoveAutostart(Scratch());
    for (HKEY root : {machine_.Get(), user_.Get()}) {
        EXPECT_EQ(ReadEntry(root), std::nullopt);
        EXPECT_EQ(ReadRegistryValue(root, kRunKey, "other program"), TextValue("C:\\other.exe"));
    }

    // Nothing left to remove, and no Run key at all under a root: no failure, no key made.
    settings::RemoveAutostart(Scratch());
    settings::RemoveAutostart({testRoot_.Get(), testRoot_.Get()});
    base::RegistryKey run;
    EXPECT_NE(RegOpenKeyExA(testRoot_.Get(), kRunKey, 0, KEY_READ, run.Receive()), ERROR_SUCCESS);

    // A machine root the user may not write: the user's entry still goes, silently.
    settings::EnterAutostart(Scratch());
    base::RegistryKey gone = DeletedRoot();
    settings::RemoveAutostart({gone.Get(), user_.Get()});
    EXPECT_EQ(ReadEntry(user_.Get()), std::nullopt);

    // With the real roots.
    settings::EnterAutostart();
    WriteValue(HKEY_LOCAL_MACHINE, kRunKey, kAutostartValue, "\"C:\\old\\zorvane.exe\"");
    settings::RemoveAutostart();
    EXPECT_EQ(ReadEntry(HKEY_CURRENT_USER), std::nullopt);
    EXPECT_EQ(ReadEntry(HKEY_LOCAL_MACHINE), std::nullopt);
}

// The first show with [autorun] on = 1 enters the program per user and takes the
// machine-wide entry of older versions away, but only when it starts this executable.
TEST_F(AutostartTest, MoveToUserRemovesOnlyThisExecutablesMachineEntry) {
    std::string upper = ExePath();
    CharUpperA(upper.data());
    std::string lower = ExePath();
    CharLowerA(lower.data());
    const struct {
        const char* what;
        std::optional<std::string> machine;  // the machine entry before; none: no value
        bool removed;
    } cases[] = {
        {"no machine entry", std::nullopt, false},
        {"this executable, quoted", "\"" + ExePath() + "\"", true},
        {"this executable, quoted, upper case", "\"" + upper + "\"", true},
        {"this executable, bare, lower case", lower, true},
        {"another copy of the program", std::string("\"C:\\other place\\zorvane.exe\""), false},
        {"this executable with an argument", "\"" + ExePath() + "\" /hidden", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(machine_.Get(), nullptr);
        RegDeleteTreeA(user_.Get(), nullptr);
        WriteValue(machine_.Get(), kRunKey, "other program", "C:\\other.exe");
        if (c.machine) WriteValue(machine_.Get(), kRunKey, kAutostartValue, *c.machine);
        WriteValue(user_.Get(), kRunKey, kAutostartValue, "C:\\old place\\zorvane.exe");

        settings::MoveAutostartToUser(Scratch());
        EXPECT_EQ(ReadEntry(user_.Get()), TextValue("\"" + ExePath() + "\""));
        EXPECT_EQ(ReadEntry(machine_.Get()),
                  c.removed || !c.machine ? std::nullopt : std::optional(TextValue(*c.machine)));
        EXPECT_EQ(ReadRegistryValue(machine_.Get(), kRunKey, "other program"), TextValue("C:\\other.exe"));
    }

    // A machine root the user may not write: the user's entry is made all the same.
    RegDeleteTreeA(user_.Get(), nullptr);
    base::RegistryKey gone = DeletedRoot();
    settings::MoveAutostartToUser({gone.Get(), user_.Get()});
    EXPECT_EQ(ReadEntry(user_.Get()), TextValue("\"" + ExePath() + "\""));

    // With the real roots.
    WriteValue(HKEY_LOCAL_MACHINE, kRunKey, kAutostartValue, "\"" + ExePath() + "\"");
    settings::MoveAutostartToUser();
    EXPECT_EQ(ReadEntry(HKEY_CURRENT_USER), TextValue("\"" + ExePath() + "\""));
    EXPECT_EQ(ReadEntry(HKEY_LOCAL_MACHINE), std::nullopt);
}

// The value's bytes are the program's own text: blanks and Cyrillic letters in CP1251.
TEST_F(AutostartTest, ValueBytesAreExact) {
    struct Case {
        std::string command;
        std::vector<char> bytes;
    } cases[] = {
        {"\"C:\\Program Files\\Зорвейн\\zorvane.exe\"",
         {'"', 'C', ':', '\\', 'P',  'r',    'o',    'g',    'r',    'a',    'm',    ' ',    'F',
          'i', 'l', 'e', 's',  '\\', '\xC7', '\xEE', '\xF0', '\xE2', '\xE5', '\xE9', '\xED', '\\',
          'z', 'o', 'r', 'v',  'a',  'n',    'e',    '.',    'e',    'x',    'e',    '"',    '\0'}},
        {"\"C:\\z.exe\"", {'"', 'C', ':', '\\', 'z', '.', 'e', 'x', 'e', '"', '\0'}},
    };
    for (const Case& c : cases) {
        // Under a root without a Run key: the key is created.
        ASSERT_TRUE(settings::WriteAutostartValue(testRoot_.Get(), c.command));
        const RegistryValue stored{REG_SZ, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())};
        EXPECT_EQ(ReadEntry(testRoot_.Get()), stored) << c.command;
        settings::DeleteAutostartValue(testRoot_.Get());
        EXPECT_EQ(ReadEntry(testRoot_.Get()), std::nullopt);
    }
}

// A path outside the code page is stored as it is: the wide reader gets every
// character back, where an 8-bit value would hold '?' or look-alike letters.
TEST_F(AutostartTest, APathOutsideTheCodePageIsStoredAsItIs) {
    for (const std::string command : {"\"C:\\Programme\\Café\\zorvane.exe\"", "\"C:\\日本\\😀\\zorvane.exe\""}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(settings::WriteAutostartValue(testRoot_.Get(), command));
        // REG_SZ, every character as it is, the terminating zero counted in the size.
        EXPECT_EQ(testing_support::ReadWideRegistryValue(testRoot_.Get(), kRunKey, kAutostartValue),
                  testing_support::WideTextValue(command));
        EXPECT_TRUE(settings::StartsExecutable(command, command.substr(1, command.size() - 2)));
    }
}

}  // namespace
