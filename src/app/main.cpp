// The entry: the one program per settings file, application object, main window,
// event loop. Takes no arguments and returns 0 in every case; started by itself as
// the decoding process of the system's codecs, it serves that alone.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/main_window.h"
#include "app/single_instance.h"
#include "base/handles.h"
#include "graphics/decoder_process.h"
#include "settings/ini_file.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    // Started by the program itself to run the system's codecs: that and nothing else.
    if (const std::optional<int> decoded = graphics::ServeDecoderProcessRole()) return *decoded;
    // Before anything else: a start with the settings file of a program that runs
    // already hands that program its request and ends here, having read, written and
    // shown nothing. When that program does not take it (it hangs), the start says so
    // in the error box before it ends.
    const std::string settingsPath = settings::SettingsFilePath();
    app::SingleInstance instance(settingsPath);
    if (!instance.First()) {
        if (!instance.Answered()) {
            ui::Application::Instance().SetTitle("Zorvane");
            ui::Application::Instance().ShowException(app::RunningCopyDoesNotAnswer(settingsPath));
        }
        return 0;
    }

    ui::Application& application = ui::Application::Instance();
    try {
        base::ComScope com;
        // The application window takes the title when the main window, the first
        // window, sets the application up.
        application.SetTitle("Zorvane");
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
