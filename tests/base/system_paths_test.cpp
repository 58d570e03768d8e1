// Paths the system writes into a buffer: whole whatever the first buffer's size, for
// both kinds of answer to a buffer too small (cut to its size, or the size needed).
#include "base/system_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"

namespace {

// The answer of a buffer of the largest size the system fills.
std::string AskedOnce(const base::TextQuery& query) {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = query(buffer.data(), static_cast<DWORD>(buffer.size()));
    return base::Narrow(std::wstring_view(buffer.data(), n));
}

std::string Lower(std::string text) {
    CharLowerA(text.data());
    return text;
}

TEST(SystemPaths, WholeTextWhateverTheFirstBufferSize) {
    struct Query {
        const char* name;
        base::TextQuery query;
    };
    // GetModuleFileNameW cuts the text to the buffer; GetWindowsDirectoryW returns the
    // size it needs and writes nothing.
    const std::vector<Query> queries = {
        {"this executable", [](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); }},
        {"a system library",
         [](wchar_t* b, DWORD n) { return GetModuleFileNameW(GetModuleHandleA("kernel32.dll"), b, n); }},
        {"the Windows directory", [](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }},
    };
    for (const Query& q : queries) {
        const std::string full = AskedOnce(q.query);
        ASSERT_GT(full.size(), 3u) << q.name;
        const DWORD length = static_cast<DWORD>(full.size());
        for (DWORD capacity : std::vector<DWORD>{0, 1, 2, 7, length - 1, length, length + 1, MAX_PATH, 40000})
            EXPECT_EQ(base::AskGrowing(q.query, capacity), full) << q.name << ", first buffer " << capacity;
    }
}

TEST(SystemPaths, NamedPaths) {
    EXPECT_EQ(base::ModuleFileName(), AskedOnce([](wchar_t* b, DWORD n) { return GetModuleFileNameW(nullptr, b, n); }));
    const std::string kernel = Lower(base::ModuleFileName(GetModuleHandleA("kernel32.dll"), 4));
    ASSERT_GT(kernel.size(), 13u);
    EXPECT_EQ(kernel.substr(kernel.size() - 13), "\\kernel32.dll");
    EXPECT_EQ(Lower(base::WindowsDirectory()), "c:\\windows");
    const std::string exe = base::ModuleFileName();
    EXPECT_EQ(base::ExecutableFolder(), exe.substr(0, exe.find_last_of('\\') + 1));
    EXPECT_EQ(base::ExecutableFolder().back(), '\\');
}

TEST(SystemPaths, NoTextIsEmpty) {
    int asked = 0;
    EXPECT_EQ(base::AskGrowing([&asked](wchar_t*, DWORD) {
                  ++asked;
                  return DWORD{0};
              }),
              "");
    EXPECT_EQ(asked, 1);
    // A text that never fits is not asked for without end.
    asked = 0;
    EXPECT_EQ(base::AskGrowing(
                  [&asked](wchar_t*, DWORD n) {
                      ++asked;
                      return n;
                  },
                  1),
              "");
    EXPECT_LE(asked, 18);
}

}  // namespace
