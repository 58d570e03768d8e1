// The entry: application object, main window, event loop. Takes no arguments and
// returns 0 in every case.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "app/unit1.h"
#include "graphics/picture.h"
#include "ui/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    ui::Application& app = ui::Application::Instance();
    try {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        app.Initialize();
        app.SetTitle("Zorvane");
        graphics::ReadScreenDepth();
        std::unique_ptr<TForm1> form = std::make_unique<TForm1>();
        app.Run(showCommand);
        form.reset();
    } catch (...) {
        app.HandleException();
    }
    return 0;
}
