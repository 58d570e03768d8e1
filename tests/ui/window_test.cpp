// Windows that cannot be made, and the form's geometry without a window.
#include <gtest/gtest.h>

#include <type_traits>

#include "base/exception.h"
#include "ui/form.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace {

static_assert(!std::is_copy_constructible_v<ui::PopupMenu> && !std::is_copy_assignable_v<ui::PopupMenu>);

TEST(Window, CreationTheSystemRefusesThrowsItsMessage) {
    try {
        ui::CreateWindowOrThrow({.className = L"ZorvaneNoSuchClass", .style = WS_POPUP, .width = 10, .height = 10});
        ADD_FAILURE() << "a window of an unregistered class was made";
    } catch (const base::OutOfResourcesError& e) {
        // The system's own text for the missing class (Windows and Wine use different codes).
        EXPECT_TRUE(e.Message() == base::SystemMessage(ERROR_CANNOT_FIND_WND_CLASS) ||
                    e.Message() == base::SystemMessage(ERROR_CLASS_DOES_NOT_EXIST))
            << e.Message();
        EXPECT_FALSE(e.Message().empty());
    }
}

TEST(Window, RegisteredClassGivesAWindow) {
    ui::UtilityWindow window;
    EXPECT_TRUE(IsWindow(window.Handle()));
}

// Without a window every getter reads an empty rectangle, never stack garbage.
TEST(Form, GeometryWithoutAWindowIsZero) {
    ui::Form form;
    ASSERT_EQ(form.Handle(), nullptr);
    const struct {
        const char* what;
        int value;
    } getters[] = {{"Left", form.Left()},
                   {"Top", form.Top()},
                   {"Width", form.Width()},
                   {"Height", form.Height()},
                   {"ClientWidth", form.ClientWidth()},
                   {"ClientHeight", form.ClientHeight()}};
    for (const auto& g : getters) EXPECT_EQ(g.value, 0) << g.what;
    EXPECT_FALSE(form.Visible());
}

TEST(SystemMessage, TextWithoutTheLineBreakAndTheCodeWhenThereIsNone) {
    const std::string text = base::SystemMessage(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    EXPECT_EQ(base::SystemMessage(0x2FFFFFFF), "System error 805306367");
}

}  // namespace
