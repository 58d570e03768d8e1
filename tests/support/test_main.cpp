// Main of every test executable: COM is initialised as the program does it, and the
// application object (its window, the window classes) is set up before any test, as
// the program's first window sets it up, so a test that reads it before making a
// window finds it; the error box records instead of blocking. Started as a decoding
// process, it serves that and runs no test.
#include <gtest/gtest.h>

#include <objbase.h>

#include "graphics/decoder_process.h"
#include "ui/application.h"

namespace testing_support {
void InstallErrorBoxRecorder();
}

int main(int argc, char** argv) {
    // A test that loads a picture of the system's formats starts this executable again
    // as its decoding process, as the program starts itself.
    if (const std::optional<int> decoded = graphics::ServeDecoderProcessRole()) return *decoded;
    testing::InitGoogleTest(&argc, argv);
    // COM for the thread, as the program's entry has it (the folder browser and the
    // system's picture decoders need it).
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ui::Application::Instance().Initialize();
    ui::Application::Instance().SetTitle("Zorvane");
    testing_support::InstallErrorBoxRecorder();
    return RUN_ALL_TESTS();
}
