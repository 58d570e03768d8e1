/*
 * Encodes frames with the Windows Imaging Component into an in-memory stream and returns the
 * file's bytes. EncodeWithSystem creates the factory, a stream and an encoder, writes each frame
 * through WriteFrame and commits the encoder, then reads the stream back from its start.
 * WriteFrame writes either 8-bit indexes with a custom palette or 32-bit BGRA pixels through a
 * bitmap. Every failing call is recorded in the running test by Failed, and any failure makes the
 * whole result empty.
 */
#include "system_encoder.h"

#include <gtest/gtest.h>

#include "base/handles.h"

namespace testing_support {
namespace {

using base::ComPointer;

// Records a failed call in the test and says whether it failed.
bool Failed(HRESULT result, const char* what) {
    if (SUCCEEDED(result)) return false;
    // The HRESULT is printed in hex, for example 0x80004005.
    ADD_FAILURE() << what << " failed: 0x" << std::hex << static_cast<unsigned long>(result);
    return true;
}

bool WriteFrame(IWICImagingFactory& factory, IWICBitmapEncoder& encoder, const EncodedFrame& f) {
    ComPointer<IWICBitmapFrameEncode> frame;
    ComPointer<IPropertyBag2> properties;
    // The property bag returned here is passed straight to Initialize, with the encoder's default
    // options.
    if (Failed(encoder.CreateNewFrame(frame.Receive(), properties.Receive()), "CreateNewFrame")) return false;
    if (Failed(frame->Initialize(properties.Get()), "frame Initialize")) return false;
    if (Failed(frame->SetSize(f.width, f.height), "SetSize")) return false;
    const UINT width = static_cast<UINT>(f.width);
    if (!f.palette.empty()) {
        ComPointer<IWICPalette> palette;
        if (Failed(factory.CreatePalette(palette.Receive()), "CreatePalette")) return false;
        std::vector<WICColor> colours(f.palette.begin(), f.palette.end());
        if (Failed(palette->InitializeCustom(colours.data(), static_cast<UINT>(colours.size())), "palette"))
            return false;
        if (Failed(frame->SetPalette(palette.Get()), "SetPalette")) return false;
        WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
        if (Failed(frame->SetPixelFormat(&format), "SetPixelFormat")) return false;
        // Each pixel keeps only its low byte, which is the palette index.
        std::vector<BYTE> indexes(f.pixels.begin(), f.pixels.end());
        // The stride is width bytes and the buffer holds width × height bytes, one row after
        // another.
        if (Failed(frame->WritePixels(f.height, width, width * f.height, indexes.data()), "WritePixels")) return false;
        return !Failed(frame->Commit(), "frame Commit");
    }
    // 32-bit pixels through a bitmap, which the frame converts to whatever it stores.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (Failed(frame->SetPixelFormat(&format), "SetPixelFormat")) return false;
    // A copy is made because the bitmap call takes a non-const byte pointer.
    std::vector<std::uint32_t> pixels = f.pixels;
    ComPointer<IWICBitmap> bitmap;
    // In little-endian memory each 0xAARRGGBB value is stored as B, G, R, A, which is exactly
    // BGRA; the stride is 4 × width, so a 3-pixel-wide row takes 12 bytes.
    if (Failed(factory.CreateBitmapFromMemory(width, f.height, GUID_WICPixelFormat32bppBGRA, 4 * width,
                                              4 * width * f.height, reinterpret_cast<BYTE*>(pixels.data()),
                                              bitmap.Receive()),
               "CreateBitmapFromMemory"))
        return false;
    // With no rectangle, the whole bitmap is written.
    if (Failed(frame->WriteSource(bitmap.Get(), nullptr), "WriteSource")) return false;
    return !Failed(frame->Commit(), "frame Commit");
}

}  // namespace

std::vector<std::uint8_t> EncodeWithSystem(const GUID& container, const std::vector<EncodedFrame>& frames) {
    ComPointer<IWICImagingFactory> factory;
    if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Receive())),
               "the imaging factory"))
        return {};
    ComPointer<IStream> stream;
    // With a null HGLOBAL, the stream allocates its own memory, which is freed when the stream is
    // released.
    if (Failed(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()), "CreateStreamOnHGlobal")) return {};
    ComPointer<IWICBitmapEncoder> encoder;
    if (Failed(factory->CreateEncoder(container, nullptr, encoder.Receive()), "CreateEncoder")) return {};
    if (Failed(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "encoder Initialize")) return {};
    for (const EncodedFrame& f : frames)
        if (!WriteFrame(*factory.Get(), *encoder.Get(), f)) return {};
    // The stream holds the complete file only after this commit.
    if (Failed(encoder->Commit(), "encoder Commit")) return {};

    STATSTG stat{};
    // The stream's size is read before its bytes, so the buffer can be sized first.
    if (Failed(stream->Stat(&stat, STATFLAG_NONAME), "Stat")) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    ULONG read = 0;
    // The encoder leaves the stream position at the end, so reading must first seek back to the
    // start.
    if (Failed(stream->Seek(start, STREAM_SEEK_SET, nullptr), "Seek") ||
        Failed(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), "Read"))
        return {};
    // Trimmed to the count actually read.
    bytes.resize(read);
    return bytes;
}

EncodedFrame SolidFrame(int width, int height, std::uint32_t argb) {
    // With an empty palette, WriteFrame takes the 32-bit path.
    return {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, argb), {}};
}

}  // namespace testing_support
