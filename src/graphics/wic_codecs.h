// The picture formats the system itself can read: the decoders the Windows Imaging
// Component has installed (on current Windows also the store's extensions: HEIC,
// WebP, AVIF, ...). Which of them the walk and the loader use is a value of its own
// (PictureFormats, picture.h).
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
// ("png", "gif", "tiff", ...), each once, sorted. The decoders are asked at each call,
// on the calling thread, and nothing keeps the answer: the caller does
// (PictureFormats::WithSystemFormats asks once per owner, on the window thread). Empty
// when the system cannot be asked, as on a thread that has not initialised COM.
std::vector<std::string> AskSystemDecoderExtensions();

}  // namespace graphics
