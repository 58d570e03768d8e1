#include "graphics/bmp_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/dib.h"
#include "base/exception.h"
#include "base/handles.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/pixel_budget.h"

namespace graphics {
namespace {

// Decoded rows are collected into strips of about this size and written a strip at
// a time.
constexpr std::uint64_t kStripBytes = std::uint64_t{1} << 20;

// The BMP file being made, under a temporary name beside its path until Commit puts
// it in place; removed when it goes uncommitted.
class BmpFileWriter {
public:
    explicit BmpFileWriter(const std::string& path) : path_(path), temp_(path + ".tmp") {
        // A folder of that name, or a read-only file, cannot be replaced.
        const DWORD attributes = GetFileAttributesA(path_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
            throw base::FileCreateError(path_);
        file_.Reset(CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file_) throw base::FileCreateError(path_);
    }
    ~BmpFileWriter() {
        if (committed_) return;
        file_.Reset();
        DeleteFileA(temp_.c_str());
    }
    BmpFileWriter(const BmpFileWriter&) = delete;
    BmpFileWriter& operator=(const BmpFileWriter&) = delete;

    void WriteAt(std::uint64_t offset, const std::uint8_t* data, std::uint64_t size) {
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(file_.Get(), position, nullptr, FILE_BEGIN)) throw base::FileCreateError(path_);
        while (size > 0) {
            const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD written = 0;
            if (!WriteFile(file_.Get(), data, piece, &written, nullptr) || written != piece)
                throw base::FileCreateError(path_);
            data += piece;
            size -= piece;
        }
    }

    void Commit() {
        if (!CloseHandle(file_.Release())) throw base::FileCreateError(path_);
        if (!MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) throw base::FileCreateError(path_);
        committed_ = true;
    }

private:
    std::string path_;
    std::string temp_;
    base::FileHandle file_;
    bool committed_ = false;
};

// Decoded JPEG rows into the file, each at its place: the file is bottom-up, so a
// strip of rows is kept bottom-up too and lands in one write.
class BmpFileRows : public JpegRowSink {
public:
    explicit BmpFileRows(const std::string& path) : path_(path) {}

    void Prepare(const JpegLayout& layout) override {
        layout_ = layout;
        stride_ = base::DibRowStride(layout.width, layout.bitsPerPixel);
        stripRows_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(kStripBytes / stride_, 1, layout.height));
        strip_.assign(static_cast<std::size_t>(stripRows_ * stride_), 0);  // the padding stays zero
        writer_.emplace(path_);
    }

    void Start(std::span<const JpegColour> palette) override {
        std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + palette.size() * sizeof(RGBQUAD));
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = static_cast<LONG>(layout_.width);
        header.biHeight = static_cast<LONG>(layout_.height);
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(layout_.bitsPerPixel);
        header.biCompression = BI_RGB;
        header.biClrUsed = static_cast<DWORD>(palette.size());
        std::memcpy(info.data(), &header, sizeof header);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const RGBQUAD entry{palette[i].blue, palette[i].green, palette[i].red, 0};
            std::memcpy(info.data() + sizeof header + i * sizeof entry, &entry, sizeof entry);
        }
        const std::vector<std::uint8_t> headers = EncodeBmpHeaders(info);
        pixelsAt_ = headers.size();
        writer_->WriteAt(0, headers.data(), headers.size());
    }

    JpegRowSpace Space(std::uint32_t row) override {
        bandRow_ = row;
        bandRows_ = std::min(stripRows_, layout_.height - row);
        return {strip_.data() + (bandRows_ - 1) * stride_, -static_cast<std::ptrdiff_t>(stride_), bandRows_};
    }

    void Decoded(std::uint32_t rows) override {
        if (rows < bandRow_ + bandRows_) return;
        // The band's last row is the lowest in the picture, the first in the file.
        const std::uint64_t fileRow = layout_.height - (bandRow_ + bandRows_);
        writer_->WriteAt(pixelsAt_ + fileRow * stride_, strip_.data(), bandRows_ * stride_);
    }

    void Commit() { writer_->Commit(); }

private:
    std::string path_;
    JpegLayout layout_;
    std::uint64_t stride_ = 0;
    std::uint32_t stripRows_ = 0;
    std::vector<std::uint8_t> strip_;
    std::uint32_t bandRow_ = 0;
    std::uint32_t bandRows_ = 0;
    std::uint64_t pixelsAt_ = 0;
    std::optional<BmpFileWriter> writer_;
};

void ConvertJpeg(const std::string& picturePath, const std::string& bmpPath) {
    PictureFile file = PictureFile::Open(picturePath);
    JpegHeader header;
    if (const int code = ReadJpegHeader(JpegInputOf(file), JpegOptionsForScreen(false, false), header))
        throw JpegError(code);
    BmpFileRows rows(bmpPath);
    int code = 0;
    try {
        code = DecodeJpeg(JpegInputOf(file), JpegOptionsForScreen(header.greyscale, true), rows);
    } catch (const std::bad_alloc&) {
        code = JERR_OUT_OF_MEMORY;
    }
    if (code != 0) throw JpegError(code);
    rows.Commit();
}

void ConvertBitmap(const std::string& picturePath, const std::string& bmpPath) {
    std::vector<std::uint8_t> bytes = EncodeBmp(Bitmap::LoadFromFile(picturePath)->GetDib());
    BmpFileWriter writer(bmpPath);
    writer.WriteAt(0, bytes.data(), bytes.size());
    writer.Commit();
}

}  // namespace

void ConvertToBmpFile(const std::string& picturePath, const std::string& bmpPath) {
    switch (PictureKindOf(picturePath)) {
        case PictureKind::Bitmap:
            ConvertBitmap(picturePath, bmpPath);
            return;
        case PictureKind::Jpeg:
            ConvertJpeg(picturePath, bmpPath);
            return;
        case PictureKind::None:
            break;
    }
    throw UnknownExtensionError(picturePath);
}

}  // namespace graphics
