// The failures the program reports to the user. Every message is UTF-8 text
// and reaches the error box through ui::Application::HandleException.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace base {

class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file that cannot be opened for reading: "Cannot open file %s".
class FileOpenError : public Error {
public:
    explicit FileOpenError(const std::string& path) : Error("Cannot open file " + path) {}
};

// A file that cannot be created: "Cannot create file %s".
class FileCreateError : public Error {
public:
    explicit FileCreateError(const std::string& path) : Error("Cannot create file " + path) {}
};

// A list that refuses an item.
class ListInsertError : public Error {
public:
    ListInsertError() : Error("Unable to insert a line") {}
};

// A system resource that cannot be had (a window, the notification icon).
class OutOfResourcesError : public Error {
public:
    explicit OutOfResourcesError(std::string message) : Error(std::move(message)) {}
};

// The system's own text for an error code (GetLastError), in UTF-8, without
// the line break the system ends it with; the code in decimal when the system has
// no text for it.
std::string SystemMessage(unsigned long code);

}  // namespace base
