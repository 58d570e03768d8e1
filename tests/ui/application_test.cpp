#include <gtest/gtest.h>

#include "base/exception.h"
#include "test_support.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/timer.h"

namespace {

TEST(ErrorBox, FullStopRule) {
    struct Case {
        std::string message, shown;
    } cases[] = {
        {"Cannot open file C:\\a.jpg", "Cannot open file C:\\a.jpg."},
        {"JPEG error #53", "JPEG error #53."},
        {"Unknown picture file extension (.png)", "Unknown picture file extension (.png)"},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"done.", "done."},
        {"stop!", "stop!"},
        {"\"quoted\"", "\"quoted\""},
        {"Нет файла", "Нет файла."},  // a Cyrillic letter has a code above the full stop
        {"slash/", "slash/."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(ErrorBox, GuardShowsWhatAHandlerThrowsWithTheTitle) {
    testing_support::TakeErrorBoxes();
    ui::Guarded([] { throw base::FileOpenError("x.bmp"); });
    ui::Guarded([] { throw 42; });
    ui::Guarded([] {});
    EXPECT_EQ(testing_support::TakeErrorBoxes(), (std::vector<std::string>{"Cannot open file x.bmp.", ""}));
    EXPECT_EQ(testing_support::LastErrorBoxCaption(), "Zorvane");
}

// Events go on while a box is open; a failure among them is not stacked on it.
TEST(ErrorBox, FailureWhileABoxIsOpenIsNotStacked) {
    ui::Application& app = ui::Application::Instance();
    std::vector<std::string> shown;
    app.SetErrorBox([&](const std::string& text, const std::string&) {
        shown.push_back(text);
        if (shown.size() < 5) ui::Guarded([] { throw base::Error("nested"); });
    });
    ui::Guarded([] { throw base::Error("first"); });
    ui::Guarded([] { throw base::Error("second"); });
    EXPECT_EQ(shown, (std::vector<std::string>{"first.", "second."}));
    testing_support::InstallErrorBoxRecorder();
}

// The box is modal to the whole program, as a task-modal box is: while it is open
// every top-level window of the thread is disabled (the box in place of the real one
// runs inside that bracket), and afterwards exactly the windows that were enabled
// are enabled again.
TEST(ErrorBox, DisablesEveryWindowOfTheProgramWhileOpen) {
    ui::Application& app = ui::Application::Instance();
    ui::Form main, other, keptDisabled;
    main.CreateHandle(10, 10, 200, 150, "main");
    other.CreateHandle(240, 10, 200, 150, "other");
    keptDisabled.CreateHandle(10, 200, 200, 150, "kept disabled");
    main.Show();
    other.Show();
    EnableWindow(keptDisabled.Handle(), FALSE);
    ui::Timer timer;

    const std::map<HWND, bool> before = testing_support::ThreadWindows();
    for (HWND w : {app.Handle(), main.Handle(), other.Handle(), timer.Handle()}) {
        ASSERT_TRUE(before.count(w));
        ASSERT_TRUE(before.at(w));
    }
    ASSERT_FALSE(before.at(keptDisabled.Handle()));

    std::vector<std::map<HWND, bool>> during;
    app.SetErrorBox(
        [&](const std::string&, const std::string&) { during.push_back(testing_support::ThreadWindows()); });
    ui::Guarded([] { throw base::Error("first"); });
    ui::Guarded([] { throw base::Error("second"); });
    testing_support::InstallErrorBoxRecorder();

    ASSERT_EQ(during.size(), 2u);
    for (const std::map<HWND, bool>& open : during) {
        for (const auto& [window, enabled] : before) {
            ASSERT_TRUE(open.count(window));
            EXPECT_FALSE(open.at(window)) << "enabled under the box: " << window;
        }
    }
    EXPECT_EQ(testing_support::ThreadWindows(), before);
}

}  // namespace
