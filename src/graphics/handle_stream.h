// A read-only COM stream over an open file handle, for the system's codecs in the
// decoding process: the file the program opened and checked is the one decoded.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "base/handles.h"

namespace graphics {

// The stream reads at its own position (each read names its offset), so clones share
// the handle without sharing a position. The handle must stay open while the stream
// or a clone of it lives.
base::ComPointer<IStream> StreamOnFileHandle(HANDLE file);

}  // namespace graphics
