#include "graphics/wic_picture.h"

#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/dib_row.h"
#include "base/exception.h"
#include "base/wide_path.h"
#include "graphics/bmp_reader.h"
#include "base/handles.h"
#include "graphics/wic_codecs.h"

namespace graphics {
namespace {

// Rows are copied out of the decoder about this many bytes at a time.
constexpr std::uint64_t kStripBytes = std::uint64_t{1} << 20;

[[noreturn]] void Invalid() { throw InvalidPictureError(kInvalidBitmapMessage); }

void Check(HRESULT result) {
    if (FAILED(result)) Invalid();
}

// The frame's rows through a converter to 32-bit premultiplied pixels (blue, green,
// red, alpha), into a bottom-up 24-bit DIB, each pixel composed over the background,
// a strip at a time: the converted frame is never held whole.
std::unique_ptr<SystemPicture> ComposeConverted(IWICImagingFactory& factory, IWICBitmapSource& source, FrameSize size,
                                                COLORREF background) {
    ComPointer<IWICFormatConverter> converter;
    Check(factory.CreateFormatConverter(converter.Receive()));
    Check(converter->Initialize(&source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                WICBitmapPaletteTypeCustom));

    const std::uint64_t dibStride = base::DibRowStride(size.width, 24);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(size.width);
    header.biHeight = static_cast<LONG>(size.height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(dibStride * size.height);  // within the budget
    std::vector<std::uint8_t> info(sizeof header);
    std::memcpy(info.data(), &header, sizeof header);
    // Not cleared: every row is written, its padding too, and a codec that fails
    // halfway has cost only the rows it decoded.
    PixelMemory bits = PixelMemory::Take(static_cast<std::size_t>(dibStride * size.height));

    const std::uint32_t under[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    const UINT stride = 4 * size.width;
    const UINT stripRows = static_cast<UINT>(std::clamp<std::uint64_t>(kStripBytes / stride, 1, size.height));
    std::vector<BYTE> strip(static_cast<std::size_t>(stride) * stripRows);
    for (UINT first = 0; first < size.height; first += stripRows) {
        const UINT count = std::min(stripRows, size.height - first);
        const WICRect rect{0, static_cast<INT>(first), static_cast<INT>(size.width), static_cast<INT>(count)};
        Check(converter->CopyPixels(&rect, stride, stride * count, strip.data()));
        for (UINT r = 0; r < count; ++r) {
            const BYTE* in = strip.data() + static_cast<std::size_t>(r) * stride;
            BYTE* out = bits.Data() + (size.height - 1 - (first + r)) * dibStride;
            for (UINT x = 0; x < size.width; ++x, in += 4, out += 3) {
                const std::uint32_t uncovered = 255 - in[3];
                for (int c = 0; c < 3; ++c)
                    out[c] =
                        static_cast<BYTE>(std::min<std::uint32_t>(255, in[c] + (under[c] * uncovered + 127) / 255));
            }
            std::memset(out, 0, static_cast<std::size_t>(dibStride - 3 * std::uint64_t{size.width}));
        }
    }
    return std::make_unique<SystemPicture>(std::move(info), std::move(bits));
}

}  // namespace

int SystemPicture::Width() const { return reinterpret_cast<const BITMAPINFOHEADER*>(info_.data())->biWidth; }

int SystemPicture::Height() const { return reinterpret_cast<const BITMAPINFOHEADER*>(info_.data())->biHeight; }

FrameSize SystemDecodeSize(std::uint32_t width, std::uint32_t height, const PixelBudget& budget) {
    if (width == 0 || height == 0) return {};
    if (FitsPixelBudget(width, height, 24, budget)) return {width, height};
    const double pixels = static_cast<double>(width) * height;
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
    while (over - fits > 1) {
        const std::uint32_t middle = fits + (over - fits) / 2;
        const FrameSize size = sizeFor(middle);
        (FitsPixelBudget(size.width, size.height, 24, budget) ? fits : over) = middle;
    }
    return sizeFor(fits);
}

std::unique_ptr<SystemPicture> LoadSystemPicture(const std::string& path, COLORREF background,
                                                 const PixelBudget& budget) {
    ComPointer<IStream> stream;
    if (FAILED(SHCreateStreamOnFileEx(base::WidePath(path).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                      FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.Receive())))
        throw base::FileOpenError(path);
    ComPointer<IWICImagingFactory> factory = CreateImagingFactory();
    if (!factory) Invalid();
    ComPointer<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Receive()));
    ComPointer<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, frame.Receive()));
    UINT width = 0, height = 0;
    Check(frame->GetSize(&width, &height));
    const FrameSize size = SystemDecodeSize(width, height, budget);
    if (size.width == 0) Invalid();

    if (size.width == width && size.height == height)
        return ComposeConverted(*factory.Get(), *frame.Get(), size, background);
    ComPointer<IWICBitmapScaler> scaler;
    Check(factory->CreateBitmapScaler(scaler.Receive()));
    Check(scaler->Initialize(frame.Get(), size.width, size.height, WICBitmapInterpolationModeFant));
    return ComposeConverted(*factory.Get(), *scaler.Get(), size, background);
}

}  // namespace graphics
