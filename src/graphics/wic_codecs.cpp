/*
 * Asks the Windows Imaging Component for its installed decoders and gathers the file extensions
 * they claim, leaving out the JPEG and BMP containers. AskSystemDecoderExtensions gets a factory
 * through CreateImagingFactory and walks the decoder enumerator one component at a time. It reads
 * each decoder's extension list into a wide string and hands it to AddExtensions, which splits,
 * trims and lower-cases it. The gathered list is then sorted and made unique.
 */
#include "graphics/wic_codecs.h"

#include <algorithm>

#include "base/text.h"

namespace graphics {
namespace {

// Only the letters A to Z change; every other byte, including those of multi-byte UTF-8
// characters, is kept as it is.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// ".tif,.tiff" into the list, without the dots. Windows separates them by commas;
// Wine also by semicolons (".jxr;.hdp;.wdp").
void AddExtensions(const std::wstring& listed, std::vector<std::string>& out) {
    std::size_t start = 0;
    // The bound is inclusive so that the piece after the last separator is still read; start then
    // passes the size and ends the loop. Empty pieces, as from a trailing comma, are dropped.
    while (start <= listed.size()) {
        std::size_t end = listed.find_first_of(L",;", start);
        if (end == std::wstring::npos) end = listed.size();
        std::wstring one = listed.substr(start, end - start);
        one.erase(0, one.find_first_not_of(L" ."));
        if (!one.empty()) out.push_back(LowerAscii(base::Narrow(one)));
        start = end + 1;
    }
}

}  // namespace

std::vector<std::string> AskSystemDecoderExtensions() {
    std::vector<std::string> extensions;
    ComPointer<IWICImagingFactory> factory = CreateImagingFactory();
    if (!factory) return extensions;
    ComPointer<IEnumUnknown> components;
    if (FAILED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, components.Receive())))
        return extensions;
    for (;;) {
        ComPointer<IUnknown> component;
        ULONG fetched = 0;
        // Next gives S_FALSE with nothing fetched once the enumerator is exhausted, which ends the
        // walk.
        if (components->Next(1, component.Receive(), &fetched) != S_OK || fetched != 1) break;
        ComPointer<IWICBitmapDecoderInfo> info = component.As<IWICBitmapDecoderInfo>();
        if (!info) continue;
        // JPEG and BMP files stay with the program's own readers, whatever they are named.
        GUID container{};
        if (FAILED(info->GetContainerFormat(&container)) || IsEqualGUID(container, GUID_ContainerFormatJpeg) ||
            IsEqualGUID(container, GUID_ContainerFormatBmp))
            continue;
        UINT length = 0;
        if (FAILED(info->GetFileExtensions(0, nullptr, &length)) || length == 0) continue;
        std::wstring listed(length, L'\0');
        if (FAILED(info->GetFileExtensions(length, listed.data(), &length))) continue;
        listed.resize(std::min<std::size_t>(listed.size(), length > 0 ? length - 1 : 0));  // the count holds the end
        AddExtensions(listed.c_str(), extensions);
    }
    std::sort(extensions.begin(), extensions.end());
    extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
    return extensions;
}

ComPointer<IWICImagingFactory> CreateImagingFactory() {
    ComPointer<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Receive()))))
        factory.Reset();
    return factory;
}

}  // namespace graphics
