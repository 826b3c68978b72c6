// The e-mail completion list under an account field, headless: what it offers for each text, when it shows,
// what a tap on a row hands to the delegate, and how it looks in the skin.
#include "KNClasses/Accounts/KNLoginEmailPromptView.h"
#include "KNClasses/Accounts/KNLoginEmailPromptCell.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class RecordingPromptDelegate final : public KPLoginEmailPromptDelegate {
public:
    void SelectEmailAddress(const std::string& address) override { chosen.push_back(address); }
    std::vector<std::string> chosen;
};

class KNLoginEmailPromptViewTest : public testsupport::UiTest {
protected:
    static constexpr double kFieldBottom = 100;

    KNLoginEmailPromptViewTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        window = showKeyWindow();
        view = KNLoginEmailPromptView::create({{30, 0}, {260, 120}});
        view->setDelegate(delegate);
        window->addSubview(view);
    }

    // The text of every row, blanks included, as the table shows it.
    std::vector<std::string> rowTexts() {
        auto& table = *view->tableView();
        std::vector<std::string> rows;
        for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
            rows.push_back(view->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, 0))->textLabel()->text());
        }
        return rows;
    }

    // "name" joined to every domain.
    std::vector<std::string> allFor(const std::string& name) const {
        std::vector<std::string> all;
        for (const auto& suffix : view->emailAddressesOriginal()) {
            all.push_back(name + suffix);
        }
        return all;
    }

    void tapRow(int row) {
        const gfx::Point inWindow{view->frame().origin.x + 100, view->frame().origin.y + 1 + 30 * row + 15};
        input().tap(inWindow);
        runUntilIdle();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<KNLoginEmailPromptView> view;
    std::shared_ptr<RecordingPromptDelegate> delegate = std::make_shared<RecordingPromptDelegate>();
};

TEST_F(KNLoginEmailPromptViewTest, TheNameIsWhatComesBeforeTheFirstAt) {
    EXPECT_EQ(KNLoginEmailPromptView::filterAitAndAfterChars(std::nullopt), std::nullopt);
    EXPECT_EQ(KNLoginEmailPromptView::filterAitAndAfterChars("tom"), "tom");
    EXPECT_EQ(KNLoginEmailPromptView::filterAitAndAfterChars("tom@a@b"), "tom");
    EXPECT_EQ(KNLoginEmailPromptView::filterAitAndAfterChars("@qq.com"), "");
    EXPECT_EQ(KNLoginEmailPromptView::filterAitAndAfterChars("张三@qq"), "张三");
}

TEST_F(KNLoginEmailPromptViewTest, CompletionsFollowTheTypedText) {
    ASSERT_EQ(view->emailAddressesOriginal().size(), 20u);
    EXPECT_TRUE(view->isHidden());

    struct Case {
        const char* text;
        std::vector<std::string> offered;
        bool shown;
    };
    const Case cases[] = {
        // No "@" yet: everything is computed, nothing shown.
        {"tom", allFor("tom"), false},
        {"tom@", allFor("tom"), true},
        {"tom@y", {"tom@yahoo.com", "tom@yahoo.com.cn", "tom@yahoo.cn", "tom@yeah.net"}, true},
        {"tom@yahoo.com", {"tom@yahoo.com", "tom@yahoo.com.cn"}, true},
        // Letter case counts.
        {"tom@Y", {}, false},
        // A text longer than every completion it begins with.
        {"tom@qq.comx", {}, false},
        {"@", allFor(""), true},
        // Deleting widens the list again.
        {"tom@", allFor("tom"), true},
        {"张三@1", {"张三@163.com", "张三@126.com", "张三@139.com", "张三@189.cn"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view->setHidden(!c.shown); // the list must be shown or hidden by the text, whatever it was
        view->accountTextChanged(c.text, kFieldBottom);
        EXPECT_EQ(view->emailAddressesCurrent(), c.offered);
        EXPECT_EQ(view->isHidden(), !c.shown);
        if (c.shown) {
            EXPECT_EQ(view->frame(), (gfx::Rect{{30, kFieldBottom}, {260, 120}}));
        }
        // Twenty rows whatever is offered: the completions, then blanks.
        std::vector<std::string> rows;
        for (const auto& address : c.offered) {
            rows.push_back("     " + address);
        }
        rows.resize(20);
        EXPECT_EQ(rowTexts(), rows);
    }
}

TEST_F(KNLoginEmailPromptViewTest, ARowHandsItsAddressToTheDelegateAndTheListHides) {
    view->accountTextChanged("tom@yahoo.com", kFieldBottom);
    ASSERT_FALSE(view->isHidden());
    tapRow(1);
    EXPECT_EQ(delegate->chosen, std::vector<std::string>{"tom@yahoo.com.cn"});
    EXPECT_TRUE(view->isHidden());

    // A blank row hands nothing on, and hides the list all the same.
    view->accountTextChanged("tom@yahoo.com", kFieldBottom);
    ASSERT_FALSE(view->isHidden());
    tapRow(3);
    EXPECT_EQ(delegate->chosen.size(), 1u);
    EXPECT_TRUE(view->isHidden());
}

TEST_F(KNLoginEmailPromptViewTest, ARefreshBringsTheListBackToItsFirstRows) {
    view->accountTextChanged("tom@", kFieldBottom);
    view->tableView()->setContentOffset({0, 300});
    view->accountTextChanged("tom@1", kFieldBottom);
    EXPECT_EQ(view->tableView()->contentOffset(), (gfx::Point{0, 0}));
    EXPECT_EQ(rowTexts()[0], "     tom@163.com");
}

TEST_F(KNLoginEmailPromptViewTest, LooksOfThePanelAndItsRows) {
    EXPECT_EQ(view->tableView()->frame(), (gfx::Rect{{1, 1}, {258, 118}}));
    EXPECT_EQ(view->subviews().back(), view->tableView()); // over the panel background
    ASSERT_NE(view->backgroundView()->image(), nullptr);
    EXPECT_EQ(view->backgroundView()->layer()->cornerRadius(), 5);

    view->accountTextChanged("averyveryverylongname@", kFieldBottom);
    auto cell = std::dynamic_pointer_cast<KNLoginEmailPromptCell>(
        view->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->font().pointSize(), 19);
    EXPECT_EQ(cell->textLabel()->textColor(), gfx::Color::rgb255(87, 87, 87));
    EXPECT_EQ(cell->textLabel()->lineBreakMode(), gfx::LineBreakMode::TruncateHead);
    EXPECT_EQ(cell->separatorView()->frame(), (gfx::Rect{{6, 30}, {246, 1}}));
    EXPECT_NE(cell->separatorView()->image(), nullptr);

    ASSERT_TRUE(ui::Snapshot::writePng(ui::Snapshot::view(*view),
                                       std::filesystem::current_path() / "KNLoginEmailPromptView.png"));
}

} // namespace
