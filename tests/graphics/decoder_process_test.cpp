// The decoding process: pictures of the system's formats decoded by the real codecs
// (Wine's) in a process of the test executable's own, started in the decoding role
// as the program starts itself; the faults a codec can make there cost one picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "graphics/decoder_process.h"
#include "graphics/picture.h"
#include "graphics/wic_codecs.h"
#include "graphics/wic_picture.h"
#include "support/canvas.h"
#include "support/crafted_system_files.h"
#include "support/system_encoder.h"
#include "support/test_support.h"

namespace {

using graphics::DecoderTrouble;
using testing_support::EncodedFrame;
using testing_support::Near;
using testing_support::Rgb;

const std::string kNotValid = "Bitmap image is not valid";

// A 37 x 23 picture of opaque colours that differ from pixel to pixel.
EncodedFrame Gradient() {
    EncodedFrame frame{37, 23, {}, {}};
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 |
                                   static_cast<std::uint32_t>(y * 11) << 8 | static_cast<std::uint32_t>((x + y) * 4));
    return frame;
}

Rgb DibPixel(const graphics::SystemPicture& picture, int x, int y) {
    const graphics::DibView dib = picture.GetDib();
    const std::uint64_t stride = base::DibRowStride(static_cast<std::uint64_t>(picture.Width()), 24);
    const std::uint8_t* p = dib.bits.data() + (picture.Height() - 1 - y) * stride + 3 * static_cast<std::size_t>(x);
    return {p[2], p[1], p[0]};
}

// The processes this one started that still run.
int ChildrenRunning() {
    base::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int children = 0;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId()) ++children;
    return children;
}

class DecodingProcess : public testing::Test {
protected:
    void SetUp() override {
        options_.formats = graphics::PictureFormats().WithSystemFormats(true);
        gradient_ =
            dir_.AddFile("gradient.png", testing_support::EncodeWithSystem(GUID_ContainerFormatPng, {Gradient()}));
        childrenBefore_ = ChildrenRunning();
    }

    // The gradient decodes in a decoding process, pixel for pixel, into memory shared
    // with it: what the program shows after any fault.
    void ExpectTheGradient() {
        std::unique_ptr<graphics::SystemPicture> picture = graphics::LoadSystemPicture(gradient_, RGB(0, 0, 0));
        ASSERT_EQ(picture->Width(), 37);
        ASSERT_EQ(picture->Height(), 23);
        const EncodedFrame expected = Gradient();
        int wrong = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                const std::uint32_t argb = expected.pixels[static_cast<std::size_t>(y * 37 + x)];
                if (!Near(DibPixel(*picture, x, y), testing_support::RgbOf(argb & 0xFFFFFF), 0)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        MEMORY_BASIC_INFORMATION memory{};
        ASSERT_NE(VirtualQuery(picture->GetDib().bits.data(), &memory, sizeof memory), 0u);
        EXPECT_EQ(memory.Type, static_cast<DWORD>(MEM_MAPPED)) << "the rows are not the decoding process's section";
        // It is shown as it is held.
        testing_support::Canvas canvas(37, 23);
        picture->Draw(canvas.Dc(), RECT{0, 0, 37, 23});
        EXPECT_TRUE(Near(canvas.Pixel(36, 22), testing_support::RgbOf(expected.pixels.back() & 0xFFFFFF), 0));
        EXPECT_EQ(ChildrenRunning(), childrenBefore_) << "a decoding process outlived its picture";
    }

    graphics::PictureOptions options_;  // the system's formats on
    testing_support::TempDir dir_;
    std::string gradient_;
    int childrenBefore_ = 0;
};

TEST_F(DecodingProcess, APngDecodedThereHasItsOwnPixels) {
    ExpectTheGradient();
    // What the process answers is what the program shows (the fault used below).
    std::unique_ptr<graphics::SystemPicture> forged =
        graphics::LoadSystemPicture(gradient_, RGB(0, 0, 0), {}, graphics::kPixelBudget, {{}, DecoderTrouble::Forge});
    ASSERT_EQ(forged->Width(), 1);
    EXPECT_TRUE(Near(DibPixel(*forged, 0, 0), testing_support::RgbOf(0), 0));
    // Through the one factory of every kind, too, and over the window's colour.
    std::unique_ptr<graphics::Picture> picture = graphics::LoadPictureFromFile(gradient_, options_, RGB(255, 255, 255));
    auto* system = dynamic_cast<graphics::SystemPicture*>(picture.get());
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(Near(DibPixel(*system, 3, 2), testing_support::RgbOf(Gradient().pixels[2 * 37 + 3] & 0xFFFFFF), 0));
}

// A process that crashes, hangs, spins, takes all memory or lies about the frame's
// size costs its picture "Bitmap image is not valid", is ended, and the next picture
// decodes as before. Wine accepts the job's memory, processor-time and fault limits
// but keeps none of them: here the spinning and the greedy process are ended by the
// program's own watch and the crash by the process's own fault filter, which on
// Windows back up the job; that the job itself ends them cannot be shown here.
TEST_F(DecodingProcess, AProcessThatCrashesHangsOrRunsAwayCostsOnePicture) {
    struct Case {
        const char* name;
        DecoderTrouble trouble;
        graphics::DecoderLimits limits;
    } cases[] = {
        {"crash", DecoderTrouble::Crash, {}},
        {"hang", DecoderTrouble::Hang, {1'500, 10'000, std::uint64_t{1} << 30}},
        {"spin", DecoderTrouble::Spin, {30'000, 500, std::uint64_t{1} << 30}},
        {"hog", DecoderTrouble::Hog, {30'000, 30'000, std::uint64_t{200} << 20}},
        {"lie", DecoderTrouble::Lie, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            graphics::LoadSystemPicture(gradient_, RGB(0, 0, 0), {}, graphics::kPixelBudget, {c.limits, c.trouble});
            ADD_FAILURE() << "decoded";
        } catch (const graphics::InvalidPictureError& e) {
            EXPECT_EQ(e.Message(), kNotValid);
        }
        EXPECT_EQ(ChildrenRunning(), childrenBefore_) << "the decoding process still runs";
        ExpectTheGradient();
    }
}

// The crafted files of the system's formats: refused by their headers before any
// codec sees them (the sizes they declare are far past the budget), each one picture
// lost and nothing else.
TEST_F(DecodingProcess, CraftedFilesCostTheirPictureAndNothingElse) {
    for (const testing_support::CraftedSystemFile& c : testing_support::kCraftedPastTheBudget) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.AddFile(c.name, c.bytes());
        // A decoding process asked would answer a picture without reading the file:
        // none is asked.
        try {
            graphics::LoadSystemPicture(path, RGB(0, 0, 0), {}, graphics::kPixelBudget, {{}, DecoderTrouble::Forge});
            ADD_FAILURE() << "decoded";
        } catch (const graphics::InvalidPictureError& e) {
            EXPECT_EQ(e.Message(), kNotValid);
        }
        EXPECT_THROW(graphics::LoadPictureFromFile(path, options_), graphics::InvalidPictureError);
        ExpectTheGradient();
    }
}

// Started with the role's argument but without a pipe the program made, the executable
// ends at once with 1: it runs no test, makes no window and reads nothing.
TEST(DecodingProcessRole, AStartWithoutThePipeEndsAtOnce) {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    for (const wchar_t* value : {L"", L"zz", L"12345678901234567", L"7fffffff"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(value)));
        std::wstring line = L"\"" + self + L"\" --zorvane-decoding-process=" + value;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
        base::KernelObject process(started.hProcess), thread(started.hThread);
        ASSERT_EQ(WaitForSingleObject(process.Get(), 60'000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(process.Get(), &code);
        EXPECT_EQ(code, 1u);
    }
}

}  // namespace
