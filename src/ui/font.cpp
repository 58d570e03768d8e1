#include "ui/font.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "base/dib.h"
#include "base/handles.h"
#include "base/text.h"
#include "ui/dpi.h"

namespace ui {
namespace {

constexpr const wchar_t* kDesignedFace = L"MS Sans Serif";
constexpr const wchar_t* kShellDialogFace = L"MS Shell Dlg 2";
constexpr int kDesignedHeight = 11;

// A check box's glyph and the gap between it and the text, at 96 DPI; a push button's
// edge on either side of its text.
constexpr int kCheckGlyph = 13;
constexpr int kCheckGap = 4;
constexpr int kButtonEdge = 3;

HFONT CreateFormFont(const wchar_t* face, int pixelHeight, bool underline) {
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

std::vector<DesignedCaption>& DesignedCaptions() {
    static std::vector<DesignedCaption> captions;
    return captions;
}

// The forms' font at one DPI, plain and underlined: one face and one fitted height.
struct FormFonts {
    HFONT regular = nullptr;
    HFONT underlined = nullptr;
};

// Made on first use and never deleted: every control of every form shows them. A new
// set of captions starts a new cache; the fonts of the old one stay with the controls
// that show them.
std::map<int, FormFonts>& FontCache() {
    static std::map<int, FormFonts> fonts;
    return fonts;
}

// How far right of its start a one-line text's drawing reaches. At some sizes a face
// draws wider than it measures, and a control sized to the measure cuts the text.
int InkedWidth(const std::string& text, HFONT font, SIZE extent) {
    const int width = extent.cx + extent.cy * 2, height = extent.cy;
    if (width <= 0 || height <= 0) return 0;
    const BITMAPINFO info = base::TopDown32BitInfo(width, height);
    void* bits = nullptr;
    base::GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    base::MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!bitmap || !dc || !bits) return extent.cx;
    const base::SelectedObject drawnOn(dc.Get(), bitmap.Get()), inFont(dc.Get(), font);
    PatBlt(dc.Get(), 0, 0, width, height, WHITENESS);
    SetTextColor(dc.Get(), RGB(0, 0, 0));
    SetBkMode(dc.Get(), TRANSPARENT);
    const std::wstring wide = base::Widen(text);
    TextOutW(dc.Get(), 0, 0, wide.c_str(), static_cast<int>(wide.size()));
    GdiFlush();
    int inked = 0;
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = width - 1; x >= inked; --x)
            if ((pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) != 0xFFFFFF) {
                inked = x + 1;
                break;
            }
    return inked;
}

// Every designed caption measures within its room and is drawn within it.
bool EveryCaptionFits(HFONT font, int dpi) {
    for (const DesignedCaption& c : DesignedCaptions()) {
        const SIZE extent = TextExtent(c.text, font);
        const int room = c.place == CaptionPlace::SizedToText ? extent.cx : CaptionRoom(c.place, c.width, dpi);
        if (extent.cx > room || InkedWidth(c.text, font, extent) > room) return false;
    }
    return true;
}

// The character height at which every designed caption fits: the designed one when
// they fit in it, else the tallest smaller one where they do, down to three quarters
// of it. A font narrowed by its average width instead would keep the height, but
// Wine draws such a font wider than it measures it, so a caption that measures whole
// is drawn cut; it does so for some heights too, which the ink check passes over.
int FittedHeight(const wchar_t* face, int dpi) {
    const int designed = ScaleToDpi(kDesignedHeight, dpi);
    const int least = (designed * 3 + 3) / 4;
    for (int height = designed; height > least; --height) {
        base::GdiObject<HFONT> font(CreateFormFont(face, height, false));
        if (EveryCaptionFits(font.Get(), dpi)) return height;
    }
    return least;
}

// The face and the fit are worked out once per DPI, for both fonts.
const FormFonts& FormFontsAt(int dpi) {
    FormFonts& fonts = FontCache()[dpi];
    if (!fonts.regular) {
        const std::wstring face = DefaultFontFace(dpi);
        const int height = face == kDesignedFace ? ScaleToDpi(kDesignedHeight, dpi) : FittedHeight(face.c_str(), dpi);
        fonts.regular = CreateFormFont(face.c_str(), height, false);
        fonts.underlined = CreateFormFont(face.c_str(), height, true);
    }
    return fonts;
}

}  // namespace

int CaptionRoom(CaptionPlace place, int designedWidth, int dpi) {
    const int width = ScaleToDpi(designedWidth, dpi);
    switch (place) {
    case CaptionPlace::AfterCheckGlyph: return width - ScaleToDpi(kCheckGlyph, dpi) - ScaleToDpi(kCheckGap, dpi);
    case CaptionPlace::InButton: return width - 2 * ScaleToDpi(kButtonEdge, dpi);
    case CaptionPlace::SizedToText: return width;
    }
    return width;
}

void FitFormFontTo(std::vector<DesignedCaption> captions) {
    auto same = [](const DesignedCaption& a, const DesignedCaption& b) {
        return a.text == b.text && a.place == b.place && a.width == b.width;
    };
    std::vector<DesignedCaption>& kept = DesignedCaptions();
    if (std::equal(kept.begin(), kept.end(), captions.begin(), captions.end(), same)) return;
    kept = std::move(captions);
    FontCache().clear();
}

std::wstring SelectedFace(HFONT font) {
    base::WindowDc screen(nullptr);
    HDC dc = screen.Get();
    base::SelectedObject selected(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    if (!GetTextFaceW(dc, LF_FACESIZE, face)) return L"";
    return face;
}

std::wstring DefaultFontFace(int dpi) {
    base::GdiObject<HFONT> designed(CreateFormFont(kDesignedFace, ScaleToDpi(kDesignedHeight, dpi), false));
    return lstrcmpiW(SelectedFace(designed.Get()).c_str(), kDesignedFace) == 0 ? kDesignedFace : kShellDialogFace;
}

HFONT DefaultFont(int dpi) { return FormFontsAt(dpi).regular; }

HFONT DefaultUnderlinedFont(int dpi) { return FormFontsAt(dpi).underlined; }

SIZE TextExtent(const std::string& text, HFONT font) {
    SIZE size{0, 0};
    std::wstring wide = base::Widen(text);
    base::WindowDc screen(nullptr);
    HDC dc = screen.Get();
    base::SelectedObject selected(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
    if (!wide.empty()) GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size;
}

}  // namespace ui
