// The @-picker opened from an editor's @ button against the stand-in: the friends tab when nobody was
// mentioned yet, a pick as a token and as "@name(id)" in the editor, the eleventh pick refused, cancel
// inserting nothing; and the token field's backspace that selects, then removes, the last token.

#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Publisher/KNAtFriendViewController.h"
#include "KNClasses/Floors/Publisher/KNCustomText.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/Pinyin.h"

#include "platform/base/DispatchQueue.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using publishtest::PublisherTest;

class AtPickerTest : public PublisherTest {
protected:
    void SetUp() override {
        PublisherTest::SetUp();
        Pinyin::sharedInstance().waitForMap();
    }

    // The picker on top of the modal stack, once its lists have come.
    std::shared_ptr<KNAtFriendViewController> picker() {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
            base::DispatchQueue::global().drain();
            settle();
        }
        const auto top = KSAppDelegate::sharedInstance()->currentModelViewContrller();
        const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top);
        const auto screen = nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : top;
        return std::dynamic_pointer_cast<KNAtFriendViewController>(screen);
    }
};

TEST_F(AtPickerTest, APickBecomesATokenAndAMentionInTheEditor) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    const auto editor = publisher->currentViewControl();
    type("周末约");
    tap(*editor->bottombar()->atButton());
    const auto at = picker();
    ASSERT_NE(at, nullptr);
    // The frequently mentioned first, as the stand-in lists them.
    EXPECT_EQ(at->currentAtType(), KNAtFriendsModel::kRecent);
    EXPECT_EQ(at->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(callsOf("at/getFreqAtFriends"), 1u);
    // The friends come beside it, and are kept for the inline suggestions.
    EXPECT_EQ(callsOf("friends/getFriends"), 1u);
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().size(), 3u);

    at->isCheckedCell(ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(at->isChecked(200000002));
    ASSERT_EQ(at->searchBar()->pairs().size(), 1u);
    EXPECT_EQ(at->searchBar()->pairs()[0].value, "李娜");
    settle();
    ui::Snapshot::writePng(ui::Snapshot::screen(), "at_picker.png");

    tap(*at->accessoryBar()->rightButton());
    settle();
    EXPECT_EQ(editor->contentView()->text(), "周末约@李娜(200000002)");
    EXPECT_EQ(KSAppDelegate::sharedInstance()->currentModelViewContrller()->view()->subviews().empty(), false);

    // The friends tab: pinyin sections, 李娜 under L and 张伟, 赵敏 under Z.
    tap(*editor->bottombar()->atButton());
    const auto again = picker();
    ASSERT_NE(again, nullptr);
    again->selectTab(KNAtFriendsModel::kFriends);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        base::DispatchQueue::global().drain();
        settle();
    }
    EXPECT_EQ(again->tableView()->numberOfSections(), 2);
    EXPECT_EQ(again->sectionIndexTitlesForTableView(*again->tableView()), (std::vector<std::string>{"L", "Z"}));
}

TEST_F(AtPickerTest, TheEleventhPickIsRefusedAndCancelInsertsNothing) {
    const auto publisher = open(KNPublisherViewController::kStatus);
    tap(*publisher->currentViewControl()->bottombar()->atButton());
    const auto at = picker();
    ASSERT_NE(at, nullptr);
    for (int64_t id = 1; id <= 10; ++id) {
        ASSERT_TRUE(at->atModel().AtAFriend(id, "朋友"));
    }
    at->isCheckedCell(ui::IndexPath::forRow(0, 0));
    settle();
    EXPECT_FALSE(at->isChecked(200000002));
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"系统服务繁忙，请稍后再试"}); // 40056 has no text here
    pressAlertButton(1);

    tap(*at->accessoryBar()->backButton());
    settle();
    EXPECT_EQ(publisher->currentViewControl()->contentView()->text(), "");
}

struct Deletions final : KNCustomTextDelegate {
    void customTextDidDelete(int64_t key) override { keys.push_back(key); }
    void textDidChange(KNCustomText&, const std::string& text) override { texts.push_back(text); }
    std::vector<int64_t> keys;
    std::vector<std::string> texts;
};

TEST_F(AtPickerTest, BackspaceSelectsTheLastTokenThenRemovesIt) {
    auto client = std::make_shared<Deletions>();
    auto field = KNCustomText::create(gfx::Rect(0, 44, 320, 41), client);
    KSAppDelegate::sharedInstance()->window()->addSubview(field);
    field->addItemWithKey(200000002, "李娜", false);
    field->addItemWithKey(200000002, "李娜", false);
    field->addItemWithKey(4294967397, "赵敏", false);
    ASSERT_EQ(field->pairs().size(), 2u);
    EXPECT_EQ(field->textField()->text(), "  ");

    field->textField()->becomeFirstResponder();
    runUntilIdle();
    ui::Keyboard::sharedInstance().pressBackspace();
    runUntilIdle();
    EXPECT_EQ(field->selectedKey(), 4294967397);
    EXPECT_TRUE(field->buttons().back()->isSelected());
    ui::Keyboard::sharedInstance().pressBackspace();
    runUntilIdle();
    EXPECT_EQ(client->keys, std::vector<int64_t>{4294967397});
    ASSERT_EQ(field->pairs().size(), 1u);

    // Typed text reaches the client without its blanks.
    ui::Keyboard::sharedInstance().typeText("zh");
    runUntilIdle();
    ASSERT_FALSE(client->texts.empty());
    EXPECT_EQ(client->texts.back(), "zh");
    EXPECT_FALSE(field->deleteItemWithKey(1));
    field->removeFromSuperview();
}

} // namespace
