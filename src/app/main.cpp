// The entry: the one program per settings file, application object, main window,
// event loop. Takes no arguments and returns 0 in every case.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "app/main_window.h"
#include "app/single_instance.h"
#include "base/handles.h"
#include "graphics/screen_depth.h"
#include "settings/ini_file.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    // Before anything else: a start with the settings file of a program that runs
    // already hands that program its request and ends here, having read, written and
    // shown nothing.
    app::SingleInstance instance(settings::SettingsFilePath());
    if (!instance.First()) return 0;

    ui::Application& application = ui::Application::Instance();
    try {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        application.Initialize();
        application.SetTitle("Zorvane");
        graphics::ReadScreenDepth();
        auto window = std::make_unique<app::MainWindow>();
        // Requests that came during the start-up are answered from the loop.
        instance.Serve([&window] { window->AnswerSecondStart(); });
        // Refused before the window goes, on every way out: the exit steps run with
        // its end, and a later start waits for them to finish.
        base::ScopeExit refuse([&instance] { instance.StopServing(); });
        window->CreateSettingsWindow();
        application.Run(showCommand);
    } catch (...) {
        instance.StopServing();
        application.HandleException();
    }
    return 0;
}
