#include "ui/font.h"

#include "base/handles.h"
#include "base/text.h"

namespace ui {

namespace {
HFONT CreateFormFont(bool underline) {
    return CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}
}  // namespace

HFONT DefaultFont() {
    static HFONT font = CreateFormFont(false);
    return font;
}

HFONT DefaultUnderlinedFont() {
    static HFONT font = CreateFormFont(true);
    return font;
}

SIZE TextExtent(const std::string& text, HFONT font) {
    SIZE size{0, 0};
    std::wstring wide = base::Widen(text);
    base::WindowDc screen(nullptr);
    HDC dc = screen.Get();
    HGDIOBJ old = SelectObject(dc, font);
    base::ScopeExit deselect([dc, old] { SelectObject(dc, old); });
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    size.cy = tm.tmHeight;
    if (!wide.empty()) GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size;
}

}  // namespace ui
