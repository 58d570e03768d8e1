// Putting a finished new copy of a file in the old one's place.
#pragma once

#include <string>

namespace base {

// Puts `replacement`, a finished file beside `target` (closed, on the same volume),
// in the place of `target`, in one step: whoever opens `target` sees the old file or
// the new one, never a part.
//
// An existing target is replaced with ReplaceFileW, so the file stays what it was
// for the system and its user: its access rules (an explicit DACL, not the folder's
// inherited one), its owner, its attributes (hidden, system, not indexed), its
// creation time and its short name stay; only the contents are new. What the
// system's replace did not keep of the access rules, the owner, those attributes or
// the creation time is put back afterwards where the system lets it (not every
// implementation keeps them all; an owner other than the caller needs a privilege).
// A target that does not exist is made by renaming the replacement.
//
// Another program that holds the target open for a moment (without sharing its
// deletion) is waited for as RetryWhileFileBusy waits. A read-only target is not
// replaced. False on failure, with the system's error code for GetLastError; the
// replacement then still exists under its own name (the caller removes it) and the
// target is as it was, except when the system had moved the target away and could
// not move the replacement in: then the replacement is renamed into its place.
bool ReplaceKeepingIdentity(const std::wstring& target, const std::wstring& replacement);

}  // namespace base
