#pragma once
// The pickers over a signed-in member whose friends list is stored: a navigation stack in the key window,
// the stored friends read by the pickers' models, taps on rows and a record of the conversations opened.

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class KSChatMessage;

namespace pickerstest {

// 200000002 李娜, 200000003 张伟, 200000004 张三, 200000005 王芳 (network 凯沃大学), 200000006 without a name.
base::Array storedFriends();

class PickersTest : public testsupport::ScreensTest {
protected:
    PickersTest();
    ~PickersTest() override;

    // Stores the friends for the member and shows `screen` as the root of a stack in the window.
    void show(const std::shared_ptr<ui::ViewController>& screen);
    // Lets the cache reads and animations run.
    void settle();
    void tapRow(ui::TableView& table, const ui::IndexPath& path);
    // Names shown in a table section (from the model rows, in order).
    std::shared_ptr<KNNavigationController> navigation;

    struct Opened {
        base::Value params;
        std::shared_ptr<KSChatMessage> forwardMsg;
    };
    std::vector<Opened> opened;
};

} // namespace pickerstest
