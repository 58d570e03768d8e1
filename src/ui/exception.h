// The failures the program reports to the user. Every message is Windows-1251 text
// and reaches the error box through Application::HandleException.
#pragma once

#include <exception>
#include <string>

namespace ui {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file that cannot be opened for reading: "Cannot open file %s".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& path) : Exception("Cannot open file " + path) {}
};

// A file that cannot be created: "Cannot create file %s".
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& path) : Exception("Cannot create file " + path) {}
};

// A list that refuses an item.
class EStringListError : public Exception {
public:
    EStringListError() : Exception("Unable to insert a line") {}
};

// A system resource that cannot be had (the notification icon).
class EOutOfResources : public Exception {
public:
    explicit EOutOfResources(std::string message) : Exception(std::move(message)) {}
};

}  // namespace ui
