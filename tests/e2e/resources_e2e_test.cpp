// The resources of the built zorvane.exe, read back as the shell and the loader
// read them: the version information, the icon at each of its sizes and the
// manifest, both as text and as the activation context the loader makes of it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "base/dib.h"
#include "base/handles.h"
#include "base/text.h"
#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"
#include "ui/program_icon.h"

#ifndef ZORVANE_VERSION
#error "ZORVANE_VERSION (the repository's VERSION) must be defined by the build"
#endif

namespace e2e {
namespace {

std::string ProgramPath() { return testing_support::ExeDir() + "..\\bin\\zorvane.exe"; }

// The executable mapped as a resource file: nothing of it runs.
class ResourceFile {
public:
    // Loading as a data file with the image-resource flag maps the file so its resources can be
    // found and loaded without any of its code being run. module_ is null when the file cannot be
    // mapped, which the tests check through Module().
    ResourceFile()
        : module_(LoadLibraryExA(ProgramPath().c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~ResourceFile() {
        if (module_) FreeLibrary(module_);
    }
    // Copying is deleted because each object frees its module once in its destructor; a copy would
    // free it a second time.
    ResourceFile(const ResourceFile&) = delete;
    ResourceFile& operator=(const ResourceFile&) = delete;
    HMODULE Module() const { return module_; }

    // The bytes of one resource, empty when it is missing.
    std::string Bytes(LPCWSTR type, LPCWSTR name) const {
        // FindResourceW takes the name before the type, the reverse of this method's parameter
        // order.
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        const char* data = static_cast<const char*>(LockResource(loaded));
        // SizeofResource supplies the length, so the bytes may contain zeros and need no
        // terminator.
        return data ? std::string(data, SizeofResource(module_, found)) : std::string();
    }

private:
    HMODULE module_;
};

// --- Version information ------------------------------------------------------

struct VersionInfo {
    // fixed points into block, so block must stay as it is while fixed is used.
    std::vector<char> block;
    // Stays null when the version resource is missing or its root value is shorter than
    // VS_FIXEDFILEINFO.
    const VS_FIXEDFILEINFO* fixed = nullptr;
    // The first pair of the translation table. Both stay 0 when the table is missing or shorter
    // than one pair.
    WORD language = 0, codePage = 0;

    // A string value of the first translation, through the wide function, as program
    // text (UTF-8).
    std::string Value(const std::string& name) const {
        wchar_t path[128];
        std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", language, codePage, base::Widen(name).c_str());
        wchar_t* text = nullptr;
        UINT length = 0;
        // "<missing>" equals none of the expected values, so a lost string fails the comparison
        // and shows plainly in the message.
        if (!VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&text), &length) || !text) return "<missing>";
        // The returned length may or may not count the terminating zero. A trailing L'\0' is
        // dropped so it does not end up inside the compared string.
        return base::Narrow(std::wstring_view(text, length > 0 && text[length - 1] == L'\0' ? length - 1 : length));
    }
};

// Reads the version resource as the shell does, through the file-version functions rather than the
// mapped module. It returns whatever parts it found; a failure at any step leaves the later fields
// at their defaults.
VersionInfo ReadVersionInfo() {
    VersionInfo info;
    DWORD ignored = 0;
    // ignored is an out parameter the call requires but nothing here uses.
    DWORD size = GetFileVersionInfoSizeA(ProgramPath().c_str(), &ignored);
    if (size == 0) return info;
    info.block.resize(size);
    if (!GetFileVersionInfoA(ProgramPath().c_str(), 0, size, info.block.data())) return info;
    UINT length = 0;
    void* fixed = nullptr;
    // "\\" names the root block, which holds the VS_FIXEDFILEINFO.
    if (VerQueryValueA(info.block.data(), "\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO))
        info.fixed = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    WORD* translation = nullptr;
    // The translation value is an array of WORD pairs, language then code page, so 4 bytes make
    // one pair.
    if (VerQueryValueA(info.block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                       &length) &&
        length >= 4) {
        info.language = translation[0];
        info.codePage = translation[1];
    }
    return info;
}

// "1.2.3" as the four 16-bit parts of a fixed version, the last 0.
ULONGLONG PackedVersion(const std::string& text) {
    unsigned major = 0, minor = 0, patch = 0;
    char rest = 0;
    // %c matches only when text follows the third number. So "1.2.3" gives 3 and passes, while
    // "1.2.3-rc" gives 4 and "1.2" gives 2; both of those yield ~0ULL, which the test rejects.
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &rest) != 3) return ~0ULL;
    // Example: "1.2.3" packs to 0x0001000200030000, the same as the test's join of FileVersionMS
    // 0x00010002 and FileVersionLS 0x00030000.
    return (ULONGLONG{major} << 48) | (ULONGLONG{minor} << 32) | (ULONGLONG{patch} << 16);
}

TEST(ProgramResources, VersionInformationCarriesTheRepositoryVersion) {
    VersionInfo info = ReadVersionInfo();
    ASSERT_FALSE(info.block.empty()) << "zorvane.exe has no version information";
    ASSERT_NE(info.fixed, nullptr);
    // This signature marks a valid VS_FIXEDFILEINFO block.
    EXPECT_EQ(info.fixed->dwSignature, 0xFEEF04BDu);
    ULONGLONG expected = PackedVersion(ZORVANE_VERSION);
    ASSERT_NE(expected, ~0ULL) << "VERSION is not major.minor.patch: " << ZORVANE_VERSION;
    EXPECT_EQ((ULONGLONG{info.fixed->dwFileVersionMS} << 32) | info.fixed->dwFileVersionLS, expected);
    EXPECT_EQ((ULONGLONG{info.fixed->dwProductVersionMS} << 32) | info.fixed->dwProductVersionLS, expected);
    EXPECT_EQ(info.fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // Only flags the mask declares valid are counted, so a set bit outside the mask is ignored.
    EXPECT_EQ(info.fixed->dwFileFlags & info.fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";

    EXPECT_EQ(info.language, 0x0419) << "Russian";
    EXPECT_EQ(info.codePage, 1200) << "Unicode strings";
    const struct {
        const char* name;
        std::string expected;
    } values[] = {
        {"FileVersion", ZORVANE_VERSION},     {"ProductVersion", ZORVANE_VERSION},
        {"ProductName", "Zorvane"},           {"FileDescription", "Zorvane — слайд-шоу картинок"},
        {"LegalCopyright", "© 2026 Zorvane"}, {"OriginalFilename", "zorvane.exe"},
        {"InternalName", "zorvane"},
    };
    for (const auto& v : values) EXPECT_EQ(info.Value(v.name), v.expected) << v.name;
}

// --- Icon ---------------------------------------------------------------------

// The sizes and bit depths the icon's group directory lists.
std::set<std::pair<int, int>> IconDirectory(const std::string& group) {
    std::set<std::pair<int, int>> entries;
    // The group header is 6 bytes, with the entry count in the word at offset 4; anything shorter
    // gives an empty set.
    if (group.size() < 6) return entries;
    auto word = [&](size_t at) {
        return static_cast<int>(static_cast<unsigned char>(group[at]) | static_cast<unsigned char>(group[at + 1]) << 8);
    };
    // Each entry after the header is 14 bytes: the width byte at 0, then height, colour count and
    // a reserved byte, the planes word at 4, the bit-count word at 6, then the size and id. Five
    // entries need 6 + 5 * 14 = 76 bytes.
    int count = word(4);
    // The loop stops at the first entry that would run past the data, so a count larger than the
    // bytes present reads nothing out of range.
    for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(group.size()); ++i) {
        size_t at = 6 + 14 * static_cast<size_t>(i);
        int width = static_cast<unsigned char>(group[at]);
        // A width byte of 0 stands for 256 pixels in an icon directory.
        entries.insert({width == 0 ? 256 : width, word(at + 6)});
    }
    return entries;
}

struct IconPixels {
    int width = 0, height = 0, bitsPerPixel = 0;
    int transparent = 0, opaque = 0;  // by alpha
};

// Returns zeros when GetIconInfo fails. Only alpha 0 and 0xFF are counted, so partly transparent
// pixels fall in neither total.
IconPixels PixelsOf(HICON icon) {
    IconPixels p;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return p;
    // GetIconInfo hands over copies of the icon's two bitmaps.
    const base::GdiObject<HBITMAP> color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    if (color && GetObjectW(color.Get(), sizeof bm, &bm)) {
        p.width = bm.bmWidth;
        p.height = bm.bmHeight;
        p.bitsPerPixel = bm.bmBitsPixel;
        // The pixels are asked for as 32-bit, so below each DWORD's high byte is read as the
        // alpha.
        BITMAPINFO bi = base::TopDown32BitInfo(bm.bmWidth, bm.bmHeight);
        std::vector<DWORD> bits(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
        base::WindowDc screen(nullptr);
        if (GetDIBits(screen.Get(), color.Get(), 0, static_cast<UINT>(bm.bmHeight), bits.data(), &bi, DIB_RGB_COLORS))
            for (DWORD pixel : bits) {
                if ((pixel >> 24) == 0) ++p.transparent;
                if ((pixel >> 24) == 0xFF) ++p.opaque;
            }
    }
    return p;
}

TEST(ProgramResources, IconHoldsAnImageForEachSizeTheProgramAsksFor) {
    ResourceFile exe;
    ASSERT_NE(exe.Module(), nullptr) << "cannot map " << ProgramPath();
    // The group resource holds only the directory; the images themselves are separate icon
    // resources, so reading the group lists the sizes without loading any image.
    std::string group = exe.Bytes(MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEW(ZORVANE_PROGRAM_ICON));
    ASSERT_FALSE(group.empty()) << "no icon group with the program icon's id";
    // 20 and 24 pixels: the tray icon at 120 and 144 DPI.
    EXPECT_EQ(IconDirectory(group), (std::set<std::pair<int, int>>{{16, 32}, {20, 32}, {24, 32}, {32, 32}, {48, 32}}));

    for (int size : {16, 20, 24, 32, 48}) {
        SCOPED_TRACE("icon at " + std::to_string(size) + " pixels");
        // LoadImageW is asked for each listed size, so the loaded bitmap should have exactly that
        // size, which p.width and p.height check.
        const base::IconHandle icon(static_cast<HICON>(
            LoadImageW(exe.Module(), MAKEINTRESOURCEW(ZORVANE_PROGRAM_ICON), IMAGE_ICON, size, size, 0)));
        ASSERT_TRUE(icon);
        IconPixels p = PixelsOf(icon.Get());
        EXPECT_EQ(p.width, size);
        EXPECT_EQ(p.height, size);
        EXPECT_EQ(p.bitsPerPixel, 32);
        // A landscape frame: a transparent band of one sixteenth above and below it
        // (whole rows only; a row partly covered is partly opaque), the picture opaque.
        EXPECT_EQ(p.transparent, 2 * size * (size / 16));
        // At 16 pixels this asks for at least 192 of the 256 pixels to be fully opaque.
        EXPECT_GE(p.opaque, size * size * 3 / 4);
    }
}

// --- Manifest -----------------------------------------------------------------

std::string ManifestText() {
    ResourceFile exe;
    // An executable's manifest is the RT_MANIFEST resource with id 1, the one the loader reads
    // when the process starts.
    return exe.Bytes(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ProgramResources, ManifestAsksForCommonControlsSixAndRunsAsInvoker) {
    std::string manifest = ManifestText();
    ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";
    // These are substring checks on the raw text, so the exact quoting and spacing of each
    // attribute matter.
    EXPECT_TRUE(Contains(manifest, "name=\"Microsoft.Windows.Common-Controls\"")) << manifest;
    EXPECT_TRUE(Contains(manifest, "version=\"6.0.0.0\"")) << manifest;
    EXPECT_TRUE(Contains(manifest, "<requestedExecutionLevel level=\"asInvoker\"")) << manifest;
    // Per-monitor aware (v2) where the system knows it, system-aware before.
    EXPECT_TRUE(Contains(manifest, "WindowsSettings\">true</dpiAware>")) << manifest;
    EXPECT_TRUE(Contains(manifest, "WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")) << manifest;
}

// The compatibility list as the system returns it since Windows 10 (and Wine does):
// each element carries the highest version tested after its kind.
struct CompatibilityElement {
    // The fields must keep this order and these types, since elements are copied byte for byte out
    // of the loader's buffer.
    GUID id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
    ULONGLONG maxVersionTested;
};
struct CompatibilityInformation {
    DWORD count;
    // Count entries follow the header; offsetof(CompatibilityInformation, elements) gives where
    // they start.
    CompatibilityElement elements[1];
};

// The activation context the loader makes of the manifest.
class ProgramActivationContext {
public:
    // Builds the context from resource 1 of the program file itself. On failure CreateActCtxW
    // returns INVALID_HANDLE_VALUE, which Valid() checks and the test reports with GetLastError.
    ProgramActivationContext() {
        std::wstring path = Wide(ProgramPath());
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);
        context_ = CreateActCtxW(&request);
    }
    ~ProgramActivationContext() {
        if (Valid()) ReleaseActCtx(context_);
    }
    // Copying is deleted so the context is released only once.
    ProgramActivationContext(const ProgramActivationContext&) = delete;
    ProgramActivationContext& operator=(const ProgramActivationContext&) = delete;
    bool Valid() const { return context_ != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return context_; }

    template <class T>
    bool Query(ULONG infoClass, std::vector<unsigned char>& out) const {
        // The first call, with no buffer, only learns the size needed; it is expected to fail, so
        // its result is ignored.
        SIZE_T needed = 0;
        QueryActCtxW(0, context_, nullptr, infoClass, nullptr, 0, &needed);
        // The buffer holds at least sizeof(T), so the caller's read of T stays within it even if
        // the size query reported 0.
        out.assign(std::max<SIZE_T>(needed, sizeof(T)), 0);
        return QueryActCtxW(0, context_, nullptr, infoClass, out.data(), out.size(), &needed) != FALSE;
    }

private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST(ProgramResources, LoaderReadsAsInvokerAndWindowsSevenToElevenFromTheManifest) {
    ProgramActivationContext context;
    ASSERT_TRUE(context.Valid()) << "the loader rejects the manifest, error " << GetLastError();

    std::vector<unsigned char> buffer;
    ASSERT_TRUE(
        context.Query<ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION>(RunlevelInformationInActivationContext, buffer));
    const auto* runLevel = reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(buffer.data());
    // The loader must read the program as running at the invoker's level, with no UI access.
    EXPECT_EQ(runLevel->RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(runLevel->UiAccess, 0u);

    ASSERT_TRUE(context.Query<CompatibilityInformation>(CompatibilityInformationInActivationContext, buffer));
    CompatibilityInformation head;
    std::memcpy(&head, buffer.data(), sizeof head);
    // Checks that count elements fit in what the loader returned before any of them is read.
    ASSERT_LE(offsetof(CompatibilityInformation, elements) + head.count * sizeof(CompatibilityElement), buffer.size());
    std::set<std::wstring> systems;
    for (DWORD i = 0; i < head.count; ++i) {
        CompatibilityElement element;
        // Copying with memcpy, instead of casting, needs no particular alignment of the byte
        // buffer.
        std::memcpy(&element, buffer.data() + offsetof(CompatibilityInformation, elements) + i * sizeof element,
                    sizeof element);
        // Elements of other kinds are skipped; only operating-system entries are compared.
        if (element.type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
        wchar_t text[40];
        // StringFromGUID2 writes the braced, uppercase form: 38 characters plus the zero, which
        // fits in 40 and matches the literals below.
        StringFromGUID2(element.id, text, 40);
        systems.insert(text);
    }
    EXPECT_EQ(systems, (std::set<std::wstring>{
                           L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // Windows 7
                           L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // Windows 8
                           L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // Windows 8.1
                           L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // Windows 10 and 11
                       }));
}

// The running program gets version 6 of the common controls, not the system's old one.
TEST(ProgramResources, RunningProgramLoadsCommonControlsSix) {
    testing_support::TempDir dir;
    dir.AddFile("pictures\\a.bmp", SolidBmp(4, 4, RGB(10, 20, 30)));
    // The window's place and size matter little here; the program only has to start and show its
    // form.
    WriteSettingsFile(dir.Path() + "\\settings.ini", FullSettings(dir.Path() + "\\pictures\\", 100, 100, 280, 245));
    RunningProgram program(dir.Path());
    ASSERT_NE(program.WaitForMainWindow(), nullptr);

    // Listing another process's modules and reading their file names needs both query and read
    // access.
    const base::KernelObject process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.ProcessId()));
    ASSERT_TRUE(process);
    HMODULE modules[512];
    DWORD bytes = 0;
    // Both sizeof modules and bytes are counted in bytes. If more than 512 modules are loaded,
    // bytes can exceed the array, and the i < 512 bound below keeps the reads inside it.
    ASSERT_TRUE(EnumProcessModules(process.Get(), modules, sizeof modules, &bytes));
    std::vector<std::wstring> controls;
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t name[MAX_PATH];
        DWORD n = GetModuleFileNameExW(process.Get(), modules[i], name, MAX_PATH);
        std::wstring path(name, n);
        std::wstring lower = path;
        // The path is lowercased so the suffix and folder checks ignore the case the loader
        // reports.
        std::transform(lower.begin(), lower.end(), lower.begin(), std::towlower);
        if (lower.size() >= 12 && lower.compare(lower.size() - 12, 12, L"comctl32.dll") == 0) controls.push_back(lower);
    }
    // Exactly one copy is expected; a second comctl32.dll would mean both the side-by-side copy
    // and the system one were loaded.
    ASSERT_EQ(controls.size(), 1u) << "comctl32.dll copies loaded";
    EXPECT_NE(controls[0].find(L"\\winsxs\\"), std::wstring::npos)
        << std::string(controls[0].begin(), controls[0].end());
    EXPECT_NE(controls[0].find(L"common-controls"), std::wstring::npos);
    // The side-by-side copy's path carries the assembly's name and its version, which these checks
    // look for.
    EXPECT_NE(controls[0].find(L"_6.0."), std::wstring::npos);
}

}  // namespace
}  // namespace e2e
