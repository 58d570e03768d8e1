// The recursive walk that lists every JPEG and BMP file below a folder.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "graphics/picture.h"
#include "slideshow/picture_list.h"

namespace slideshow {

// Called once each folder's entries are listed; the program dispatches its pending
// messages there, so the window stays alive during a long walk.
using AfterFolder = std::function<void()>;

// The step at its first call, then at most once per period: a message
// pump that keeps the window answering within the period without asking the system
// for messages after every folder (each ask costs about as much as a small folder's
// listing under some systems). An empty step stays empty.
AfterFolder AtMostEvery(std::chrono::milliseconds period, AfterFolder step);

// Appends the path of every picture (formats.IsPictureName) in folder and below
// it, depth first, in the order the file system returns the entries. folder must end
// with "\" and is used as it stands. afterEachFolder, when set, runs after each
// folder, the ones that cannot be read included. A folder that cannot be read adds
// nothing. A directory reached again through a link below itself is not walked a
// second time.
// The folders are read through the wide functions, so every name the file system
// holds is listed as it is (UTF-8 in the list), whatever its alphabet. Paths of
// MAX_PATH characters or more are read in their "\\?\" form (base::WidePath): the
// walk goes as deep as the system's own limit of 32,767 characters.
// The walk only reads formats, which the caller keeps unchanged until it returns: it
// runs on any thread.
void WalkFolder(const std::string& folder, PictureList& list, const graphics::PictureFormats& formats,
                const AfterFolder& afterEachFolder = {});

// The walk of a folder that turned up below the start of an earlier walk (a watched
// folder's new subfolder): as WalkFolder(folder), with the folders from start down to
// folder counted as the descent, so that folder, when it is a link leading back to
// one of them, adds nothing. folder begins with start; both end with "\".
void WalkFolderBelow(const std::string& start, const std::string& folder, PictureList& list,
                     const graphics::PictureFormats& formats, const AfterFolder& afterEachFolder = {});

}  // namespace slideshow
