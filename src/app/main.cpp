// The entry: application object, main window, event loop. Takes no arguments and
// returns 0 in every case.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "app/main_window.h"
#include "graphics/picture.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    ui::Application& application = ui::Application::Instance();
    try {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        application.Initialize();
        application.SetTitle("Zorvane");
        graphics::ReadScreenDepth();
        auto window = std::make_unique<app::MainWindow>();
        window->CreateSettingsWindow();
        application.Run(showCommand);
        window.reset();
    } catch (...) {
        application.HandleException();
    }
    return 0;
}
