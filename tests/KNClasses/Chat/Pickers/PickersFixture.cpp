/*
 * Builds the state that the picker tests start from and drives the screen they show. The
 * constructor sets the shared configuration and the member's id and then stores the friends list,
 * so the data is in place before a test creates its screen. show() puts that screen into a
 * navigation stack and settles it, and tapRow() acts on its tables. Conversations opened through
 * the routes end up in `opened` in the order they came.
 */
#include "tests/KNClasses/Chat/Pickers/PickersFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Pinyin.h"

#include "platform/base/DispatchQueue.h"

namespace pickerstest {

base::Array storedFriends() {
    const auto person = [](int64_t id, std::string name, std::string network) {
        base::Dictionary entry{
            {"user_id", base::Value(id)}, {"head_url", base::Value("")}, {"network", base::Value(std::move(network))}};
        // An empty name leaves the key out altogether instead of storing an empty string, so
        // 200000006 is a friend with no "user_name" entry.
        if (!name.empty()) {
            entry.set("user_name", base::Value(std::move(name)));
        }
        return base::Value(std::move(entry));
    };
    return base::Array{person(200000002, "李娜", "凯沃中学"), person(200000003, "张伟", "凯沃中学"),
                       person(200000004, "张三", ""), person(200000005, "王芳", "凯沃大学"), person(200000006, "", "")};
}

PickersTest::PickersTest() {
    Pinyin::sharedInstance().waitForMap();
    auto config = std::make_shared<KCConfig>();
    config->setTalkServerAddr("talk.kelvor.com");
    KCConfig::setGlobalConfig(config);
    KCMainUser::sharedInstance()->setUserId(200000001);
    testsupport::restart<KCDataPersistenceAssistant>();
    KCDataPersistenceAssistant::saveFriendList(base::Value(storedFriends()));
    KNChatPickerRoutes::setDialogueOpener(
        [this](const base::Value& params, const std::shared_ptr<KSChatMessage>& message) {
            opened.push_back({params, message});
        });
}

PickersTest::~PickersTest() {
    navigation.reset();
    KCConfig::setGlobalConfig(nullptr);
}

void PickersTest::show(const std::shared_ptr<ui::ViewController>& screen) {
    navigation = KNNavigationController::create(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    settle();
}

void PickersTest::settle() {
    // Each round finishes the background work and then what it posted to the run loop. Repeating
    // it lets such work queue more work, up to three rounds deep.
    for (int i = 0; i < 3; ++i) {
        base::DispatchQueue::global().drain();
        runUntilIdle();
    }
    advanceBy(0.6);
    window->layoutIfNeeded();
}

void PickersTest::tapRow(ui::TableView& table, const ui::IndexPath& path) {
    // The row is scrolled into view and laid out first, so that the table has a cell for it to
    // tap.
    table.scrollToRowAtIndexPath(path, ui::TableViewScrollPosition::Top, false);
    window->layoutIfNeeded();
    const auto cell = table.cellForRowAtIndexPath(path);
    ASSERT_NE(cell, nullptr) << path.description();
    const gfx::Rect frame = cell->frame();
    input().tap(table.convertPointTo({frame.x() + 150, frame.y() + frame.height() / 2}, nullptr));
    advanceBy(0.5);
}

} // namespace pickerstest
