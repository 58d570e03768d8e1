// The decoding process: the system's codecs run in a process of the program's own,
// the program's executable started again in a private role, so that a codec that
// crashes, hangs or takes all memory costs one picture and nothing else.
//
// The process is in a job object that ends it when the program lets the job go, holds
// its memory and processor time, and keeps it off the desktop's windows, clipboard,
// atoms, display settings and system parameters; the program also watches its memory
// and time itself while it waits (Wine keeps none of a job's limits) and ends it at
// the first limit passed, and at the wait's end. The program asks, through a pipe
// only the two share, for the first frame of an open file; the process answers the
// frame's size, the program decides the size it is decoded at and makes a
// shared-memory section of exactly that picture's bytes, and the process decodes into
// it.
//
// Every executable that may load a picture of the system's formats calls
// ServeDecoderProcessRole first in its entry and ends with its answer when it has one.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/handles.h"
#include "graphics/pixel_budget.h"

namespace graphics {

// What one decode may cost the decoding process. The program uses the defaults.
struct DecoderLimits {
    std::uint32_t wallMilliseconds = 10'000;            // from its start to the last row
    std::uint32_t cpuMilliseconds = 10'000;             // processor time, user and kernel
    std::uint64_t memoryBytes = 2 * kPixelBudgetBytes;  // its own memory; the picture's rows are the section's
};

// What a test asks the decoding process to do instead of decoding: the faults it must
// survive. The program always passes None; nothing a user does reaches the others.
enum class DecoderTrouble : std::uint32_t {
    None,
    Crash,  // an access violation, unhandled
    Hang,   // waits forever
    Spin,   // takes the processor forever
    Hog,    // takes memory until it is stopped
    Lie,    // answers a frame of 2^32 - 1 pixels each way
    Forge,  // answers a black frame of 1 x 1 without reading the file
};

struct DecodeOptions {
    DecoderLimits limits;
    DecoderTrouble trouble = DecoderTrouble::None;
    // An event that, once set, ends the wait for the process (and so the process) at
    // once with DecodeCancelled: a read-ahead thrown away. None: the wait runs on.
    HANDLE cancel = nullptr;
};

// A picture's rows in a shared-memory section, mapped for reading; unmapped and let go
// with the object.
class SharedPixels {
public:
    SharedPixels() = default;
    SharedPixels(base::KernelObject section, const std::uint8_t* view, std::size_t size)
        : section_(std::move(section)), view_(view), size_(size) {}
    SharedPixels(SharedPixels&& other) noexcept;
    SharedPixels& operator=(SharedPixels&& other) noexcept;
    SharedPixels(const SharedPixels&) = delete;
    SharedPixels& operator=(const SharedPixels&) = delete;
    ~SharedPixels();

    const std::uint8_t* Data() const { return view_; }
    std::size_t Size() const { return size_; }

private:
    base::KernelObject section_;
    const std::uint8_t* view_ = nullptr;
    std::size_t size_ = 0;
};

// The first frame decoded: its own size, the size decoded at (SystemDecodeSize of the
// frame's under the budget), and the rows of that as a bottom-up 24-bit DIB holds
// them, composed over the background.
struct DecodedFrame {
    std::uint32_t frameWidth = 0, frameHeight = 0;
    std::uint32_t width = 0, height = 0;
    SharedPixels rows;
};

// Decodes the first frame of `file` (open for reading) in a decoding process. Throws
// InvalidPictureError("Bitmap image is not valid") for anything but a decoded frame:
// a codec's failure, a frame past the budget, a process that crashes, passes a limit
// or answers out of turn, and a process that cannot be started; DecodeCancelled once
// options.cancel is set. Blocks the calling thread for at most the wall limit and the
// time to end the process.
DecodedFrame DecodeInDecoderProcess(HANDLE file, COLORREF background, const PixelBudget& budget = kPixelBudget,
                                    const DecodeOptions& options = {});

// When this process was started as a decoding process (its command line holds the
// role's argument), serves its one request and returns the exit code to end with;
// otherwise returns nothing at once, having touched nothing. Call it first thing in
// the entry, before any window is made.
std::optional<int> ServeDecoderProcessRole();

}  // namespace graphics
