// Shared by every test executable: the recorded error boxes, temporary folders,
// small file helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Error boxes shown since the last call (their final text, full stop included).
// The test main installs the recorder in place of the modal box.
// Puts the recorder in place of the modal box (the test main does this once).
void InstallErrorBoxRecorder();

std::vector<std::string> TakeErrorBoxes();
// Caption of the last error box recorded.
std::string LastErrorBoxCaption();

// The folder of the running test executable, with its trailing backslash.
std::string ExeDir();

// A fresh empty folder under the system temp folder, removed with everything in it
// when the object goes. Path() ends without a separator. Names are Windows-1251.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Creates a file (and its parent folders) below the folder; returns its full path.
    std::string AddFile(const std::string& relative, const std::vector<std::uint8_t>& bytes = {}) const;
    std::string AddFile(const std::string& relative, const std::string& text) const;
    // Creates a folder (and its parents) below the folder; returns its full path.
    std::string AddDir(const std::string& relative) const;

private:
    std::string path_;
};

// A valid 24-bit bottom-up BMP of w × h in one colour.
std::vector<std::uint8_t> SolidBmp(int w, int h, COLORREF colour);

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void RemoveTree(const std::string& path);

// Dispatches messages for about the given time, as the application's loop does.
void PumpMessagesFor(DWORD milliseconds);

}  // namespace testing_support
