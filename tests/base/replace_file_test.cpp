// The replace of a file by a finished copy beside it, on real files under Wine: the
// file keeps what it was, and a program holding it for a moment is waited for.
#include "base/replace_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/identity_fixture.h"
#include "base/text.h"
#include "support/test_support.h"

namespace testing_support {
namespace {

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const base::FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!find) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.Get(), &found));
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        target_ = dir_.AddFile("settings.ini", std::string("old contents"));
        replacement_ = dir_.AddFile("settings.ini.tmp", std::string("new contents"));
    }
    bool Replace() { return base::ReplaceKeepingIdentity(base::Widen(target_), base::Widen(replacement_)); }

    // The contents are the replacement's, the identity the old file's, and nothing
    // but the file is left in the folder.
    void ExpectReplacedKeeping(const FileIdentity& old) {
        EXPECT_EQ(Text(target_), "new contents");
        EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"settings.ini"});
        const FileIdentity now = IdentityOf(target_);
        EXPECT_EQ(now.attributes, FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(now.dacl, old.dacl);
        EXPECT_EQ(now.owner, old.owner);
        // Documented as kept; Wine cannot give a file a creation time of its own.
        if (KeepsGivenCreationTime(old)) {
            EXPECT_TRUE(now.SameCreation(old));
        }
    }

    TempDir dir_;
    std::string target_, replacement_;
};

TEST_F(ReplaceFileTest, TheFileKeepsItsAttributesAccessRulesOwnerAndCreationTime) {
    const FileIdentity old = GiveOwnIdentity(target_);
    ASSERT_EQ(old.attributes, FILE_ATTRIBUTE_HIDDEN);
    // A file made beside it has none of that: a plain rename would lose it.
    ASSERT_NE(IdentityOf(replacement_).attributes, old.attributes);
    ASSERT_NE(IdentityOf(replacement_).dacl, old.dacl);
    if (KeepsGivenCreationTime(old)) {
        ASSERT_FALSE(IdentityOf(replacement_).SameCreation(old));
    }

    ASSERT_TRUE(Replace()) << GetLastError();
    ExpectReplacedKeeping(old);
}

TEST_F(ReplaceFileTest, AMissingFileIsTheReplacementRenamed) {
    ASSERT_TRUE(DeleteFileA(target_.c_str()));
    ASSERT_TRUE(Replace()) << GetLastError();
    EXPECT_EQ(Text(target_), "new contents");
    EXPECT_EQ(Names(dir_.Path()), std::vector<std::string>{"settings.ini"});
}

// A virus scanner or an indexer that reads the file for a moment, without sharing its
// deletion, delays the replace; it neither fails it nor costs the file what it was,
// and leaves nothing behind in the folder.
TEST_F(ReplaceFileTest, AProgramHoldingTheFileForAMomentIsWaitedFor) {
    const FileIdentity old = GiveOwnIdentity(target_);
    {
        const HeldForAMoment held(target_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 150);
        ASSERT_TRUE(held.Holding());
        ASSERT_TRUE(Replace()) << GetLastError();
    }
    ExpectReplacedKeeping(old);
}

// Held longer than the wait, or marked read-only: the file stays as it was and the
// replacement under its own name, for the caller to remove.
TEST_F(ReplaceFileTest, AFileThatCannotBeReplacedStaysAsItWas) {
    struct Obstacle {
        const char* what;
        bool readOnly;
    };
    for (const Obstacle& o : {Obstacle{"held all along", false}, Obstacle{"read-only", true}}) {
        SCOPED_TRACE(o.what);
        base::FileHandle holder;
        if (o.readOnly)
            ASSERT_TRUE(SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_READONLY));
        else
            holder.Reset(
                CreateFileA(target_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(Replace());
        holder.Reset();
        SetFileAttributesA(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(Text(target_), "old contents");
        EXPECT_EQ(Text(replacement_), "new contents");
        EXPECT_EQ(Names(dir_.Path()), (std::vector<std::string>{"settings.ini", "settings.ini.tmp"}));
    }
}

}  // namespace
}  // namespace testing_support
