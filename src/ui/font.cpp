#include "ui/font.h"

#include <map>
#include <utility>

#include "base/handles.h"
#include "base/text.h"
#include "ui/dpi.h"

namespace ui {
namespace {

constexpr const wchar_t* kDesignedFace = L"MS Sans Serif";
constexpr const wchar_t* kShellDialogFace = L"MS Shell Dlg 2";
constexpr int kDesignedHeight = 11;

HFONT CreateFormFont(const wchar_t* face, int dpi, bool underline) {
    return CreateFontW(-ScaleToDpi(kDesignedHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

HFONT FormFont(int dpi, bool underline) {
    // Made on first use and never deleted: every control of every form shows them.
    static std::map<std::pair<int, bool>, HFONT> fonts;
    HFONT& font = fonts[{dpi, underline}];
    if (!font) font = CreateFormFont(DefaultFontFace(dpi).c_str(), dpi, underline);
    return font;
}

}  // namespace

std::wstring SelectedFace(HFONT font) {
    base::WindowDc screen(nullptr);
    HDC dc = screen.Get();
    base::SelectedObject selected(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    if (!GetTextFaceW(dc, LF_FACESIZE, face)) return L"";
    return face;
}

std::wstring DefaultFontFace(int dpi) {
    base::GdiObject<HFONT> designed(CreateFormFont(kDesignedFace, dpi, false));
    return lstrcmpiW(SelectedFace(designed.Get()).c_str(), kDesignedFace) == 0 ? kDesignedFace : kShellDialogFace;
}

HFONT DefaultFont(int dpi) { return FormFont(dpi, false); }

HFONT DefaultUnderlinedFont(int dpi) { return FormFont(dpi, true); }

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
