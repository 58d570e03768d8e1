// The picture formats the system itself can read: the decoders the Windows Imaging
// Component has installed (on current Windows also the store's extensions: HEIC,
// WebP, AVIF, ...), and the switch that lets the walk and the loader use them.
#pragma once

#include <wincodec.h>

#include <string>
#include <vector>

#include "base/handles.h"

namespace graphics {

using base::ComPointer;

// The imaging factory, made for one task and released with it; empty when COM is not
// initialised on this thread or the component is missing.
ComPointer<IWICImagingFactory> CreateImagingFactory();

// The file extensions of every installed decoder but the JPEG and BMP ones (those
// files are the program's own readers' alone), lower case and without the dot
// ("png", "gif", "tiff", ...), each once, sorted. The decoders are asked at the
// first call and the answer is kept for the run (a codec installed meanwhile counts
// from the next start). Empty when the system cannot be asked.
const std::vector<std::string>& SystemDecoderExtensions();

// True when one of those extensions is the given one, compared without regard to
// ASCII case.
bool IsSystemDecoderExtension(const std::string& extension);

// Whether the walk and the loader take the system's formats besides JPEG and BMP (the
// option "Все форматы изображений"; off until switched on). Switching it on asks the
// decoders, once.
void UseSystemCodecs(bool on);
bool SystemCodecsInUse();

}  // namespace graphics
