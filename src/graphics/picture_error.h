// What the picture readers throw. Plain C++ (no Windows headers): the readers that
// also build on the host for fuzzing throw these too.
#pragma once

#include <exception>
#include <string>

#include "base/exception.h"

namespace graphics {

// A damaged or unsupported picture: "Bitmap image is not valid",
// "Unknown picture file extension (.%s)".
class InvalidPictureError : public base::Error {
public:
    using base::Error::Error;
};

// A fatal libjpeg error: "JPEG error #%d" with libjpeg's message code.
class JpegError : public base::Error {
public:
    explicit JpegError(int code) : base::Error("JPEG error #" + std::to_string(code)), code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// A decode ended because its caller no longer wanted it (a read-ahead thrown away):
// no error of the picture's, never shown to the user.
class DecodeCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "decode cancelled"; }
};

}  // namespace graphics
