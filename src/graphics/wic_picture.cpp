/*
 * Turns a file the system's imaging codecs can read into a bottom-up 24-bit DIB picture.
 * LoadSystemPicture opens the file and has CheckDeclaredSize read its header through ReadFileAt.
 * It then lets DecodeInDecoderProcess decode the file and wraps the rows in a SystemPicture with a
 * matching header. Inside the decoding process, DecodeFirstFrame asks its place callback for a
 * size and rows, and ComposeConverted writes the converted pixels strip by strip.
 */
#include "graphics/wic_picture.h"

#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/dib.h"
#include "base/dib_row.h"
#include "base/exception.h"
#include "base/handles.h"
#include "base/wide_path.h"
#include "graphics/bmp_reader.h"
#include "graphics/declared_size.h"
#include "graphics/wic_codecs.h"

namespace graphics {
namespace {

// Rows are copied out of the decoder about this many bytes at a time.
constexpr std::uint64_t kStripBytes = std::uint64_t{1} << 20;

// Check and the refusals below all end here, as the same InvalidPictureError.
[[noreturn]] void Invalid() { throw InvalidPictureError(kInvalidBitmapMessage); }

void Check(HRESULT result) {
    if (FAILED(result)) Invalid();
}

// The frame's rows through a converter to 32-bit premultiplied pixels (blue, green,
// red, alpha), into bottom-up 24-bit DIB rows, each pixel composed over the
// background, a strip at a time: the converted frame is never held whole.
void ComposeConverted(IWICImagingFactory& factory, IWICBitmapSource& source, const FrameTarget& target,
                      COLORREF background) {
    ComPointer<IWICFormatConverter> converter;
    Check(factory.CreateFormatConverter(converter.Receive()));
    Check(converter->Initialize(&source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom));

    const FrameSize size = target.size;
    const std::uint64_t dibStride = base::DibRowStride(size.width, 24);
    const std::uint32_t under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    const UINT stride = 4 * size.width;
    // As many rows as fit in about kStripBytes, never fewer than one nor more than the frame has.
    // A 1000-pixel-wide frame has a stride of 4000 bytes, so 1048576 / 4000 gives 262 rows per
    // strip, and a frame 100 rows high is read in one strip.
    const UINT stripRows = static_cast<UINT>(std::clamp<std::uint64_t>(kStripBytes / stride, 1, size.height));
    std::vector<BYTE> strip(static_cast<std::size_t>(stride) * stripRows);
    for (UINT first = 0; first < size.height; first += stripRows) {
        const UINT count = std::min(stripRows, size.height - first);
        const WICRect rect{0, static_cast<INT>(first), static_cast<INT>(size.width), static_cast<INT>(count)};
        Check(converter->CopyPixels(&rect, stride, stride * count, strip.data()));
        for (UINT r = 0; r < count; ++r) {
            const BYTE* in = strip.data() + static_cast<std::size_t>(r) * stride;
            // Source row first + r lands at DIB row height - 1 - (first + r), since DIB rows run
            // bottom-up: the frame's top row is the last one in memory.
            BYTE* out = target.rows + (size.height - 1 - (first + r)) * dibStride;
            for (UINT x = 0; x < size.width; ++x, in += 4, out += 3) {
                // Premultiplied colour already carries alpha, so only the background's share is
                // added, rounded. With alpha 128, colour 64 and background 255, uncovered is 127,
                // (255 * 127 + 127) / 255 is 127, and the result is 191. The min keeps the sum
                // within a byte.
                const std::uint32_t uncovered = 255 - in[3];
                for (int c = 0; c < 3; ++c)
                    out[c] =
                        static_cast<BYTE>(std::min<std::uint32_t>(255, in[c] + (under[c] * uncovered + 127) / 255));
            }
            // After the pixel loop, out points past the row's 3 * width bytes; the rest of the
            // stride is zeroed (a 5-pixel row has 15 bytes in a 16-byte stride, so one byte).
            std::memset(out, 0, static_cast<std::size_t>(dibStride - 3 * std::uint64_t{size.width}));
        }
    }
}

// Reads `into.size()` bytes of the open file at `offset`; the count read.
std::size_t ReadFileAt(HANDLE file, std::uint64_t offset, std::span<std::uint8_t> into) {
    OVERLAPPED at{};
    // The 64-bit offset is split into the low and high halves OVERLAPPED holds, so the read starts
    // there rather than at the file pointer. A failed read counts as nothing read.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, into.data(), static_cast<DWORD>(into.size()), &got, &at)) return 0;
    return got;
}

}  // namespace

int SystemPicture::Width() const { return reinterpret_cast<const BITMAPINFOHEADER*>(info_.data())->biWidth; }

int SystemPicture::Height() const { return reinterpret_cast<const BITMAPINFOHEADER*>(info_.data())->biHeight; }

FrameSize SystemDecodeSize(std::uint32_t width, std::uint32_t height, const PixelBudget& budget) {
    if (width == 0 || height == 0) return {};
    if (FitsPixelBudget(width, height, 24, budget)) return {width, height};
    const double pixels = static_cast<double>(width) * height;
    // The product is taken in double so that large sides cannot overflow; past the limit the zero
    // size means refused.
    if (pixels > static_cast<double>(kSystemReduceLimit) * static_cast<double>(budget.pixels)) return {};
    // The longest side that fits, found by halving; the other side keeps the
    // proportions (at least one pixel).
    const bool wide = width >= height;
    const std::uint32_t longSide = wide ? width : height, shortSide = wide ? height : width;
    auto sizeFor = [&](std::uint32_t side) {
        const auto other =
            static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::uint64_t{shortSide} * side / longSide));
        return wide ? FrameSize{side, other} : FrameSize{other, side};
    };
    std::uint32_t fits = 1, over = longSide;  // sizeFor(fits) fits; sizeFor(over) does not
    // over starts at the full long side, which has just been found not to fit. The gap halves on
    // each try, so about log2 of the long side tries settle the largest side that fits.
    while (over - fits > 1) {
        const std::uint32_t middle = fits + (over - fits) / 2;
        const FrameSize size = sizeFor(middle);
        (FitsPixelBudget(size.width, size.height, 24, budget) ? fits : over) = middle;
    }
    return sizeFor(fits);
}

std::unique_ptr<SystemPicture> LoadSystemPicture(const std::string& path, COLORREF background,
                                                 const DrawOptions& drawing, const PixelBudget& budget,
                                                 const DecodeOptions& options) {
    base::FileHandle file(CreateFileW(base::WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw base::FileOpenError(path);
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file.Get(), &fileSize)) throw base::FileOpenError(path);
    // What the codec would hold is judged against the program's own budget, whatever
    // size the picture is decoded at.
    const HANDLE handle = file.Get();
    const DeclaredSize declared = CheckDeclaredSize(
        [handle](std::uint64_t offset, std::span<std::uint8_t> into) { return ReadFileAt(handle, offset, into); },
        static_cast<std::uint64_t>(fileSize.QuadPart), kPixelBudget);
    if (declared.verdict == DeclaredVerdict::PastBudget) Invalid();

    DecodedFrame frame = DecodeInDecoderProcess(file.Get(), background, budget, options);
    BITMAPINFOHEADER header = base::DibHeader(frame.width, frame.height, 24);
    header.biSizeImage = static_cast<DWORD>(frame.rows.Size());  // within the budget
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER));
    std::memcpy(info.data(), &header, info.size());
    return std::make_unique<SystemPicture>(std::move(info), std::move(frame.rows), drawing);
}

void DecodeFirstFrame(IStream& stream, COLORREF background,
                      const std::function<FrameTarget(std::uint32_t width, std::uint32_t height)>& place) {
    ComPointer<IWICImagingFactory> factory = CreateImagingFactory();
    if (!factory) Invalid();
    ComPointer<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoderFromStream(&stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.Receive()));
    ComPointer<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, frame.Receive()));
    UINT width = 0, height = 0;
    Check(frame->GetSize(&width, &height));
    if (width == 0 || height == 0) Invalid();
    const FrameTarget target = place(width, height);
    // An unchanged size is converted straight from the frame; any other size the callback answers
    // goes through the scaler.
    if (target.size.width == width && target.size.height == height) {
        ComposeConverted(*factory.Get(), *frame.Get(), target, background);
        return;
    }
    ComPointer<IWICBitmapScaler> scaler;
    Check(factory->CreateBitmapScaler(scaler.Receive()));
    Check(scaler->Initialize(frame.Get(), target.size.width, target.size.height, WICBitmapInterpolationModeFant));
    ComposeConverted(*factory.Get(), *scaler.Get(), target, background);
}

}  // namespace graphics
