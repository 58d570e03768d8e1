#include <gtest/gtest.h>

#include "base/exception.h"
#include "test_support.h"
#include "ui/application.h"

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

}  // namespace
