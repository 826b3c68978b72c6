// The developer page of raw feeds: one page of 1000 from the server, a row of marked-up text per feed.

#include "KNClasses/NewsFeed/KNNTestViewController.h"
#include "KNClasses/Floors/RichText/KNNAttributedLabel.h"
#include "platform/base/Text.h"

#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using feedtest::FeedScreenTest;

class KNNTestViewControllerTest : public FeedScreenTest {};

TEST_F(KNNTestViewControllerTest, OneLargePageOfRawFeeds) {
    auto page = KNBaseViewController::make<KNNTestViewController>();
    show(page);
    // Seeing the request does not mean the answer has been taken in; the test below waits
    // separately until data() is an array before it counts rows.
    waitForCall("feed/get");
    EXPECT_EQ(sent("feed/get", "page_size"), "1000");
    EXPECT_EQ(sent("feed/get", "has_at_id"), "1");
    // rfind with position 0 matches only at the start, so this checks the first three types and
    // leaves the rest of the list open.
    EXPECT_EQ(sent("feed/get", "type").rfind("102,103,104,", 0), 0u);
    ASSERT_TRUE(runUntil([&] { return page->data().isArray(); }));
    EXPECT_EQ(page->numberOfRowsInSection(*page->mtableView(), 0), static_cast<int>(page->data().size()));
    EXPECT_EQ(*page->heightForRowAtIndexPath(*page->mtableView(), ui::IndexPath::forRow(0, 0)), 200);
}

TEST_F(KNNTestViewControllerTest, RowsShowTheMarkupWithTheirMentionsAsLinks) {
    auto page = KNBaseViewController::make<KNNTestViewController>();
    show(page);
    ASSERT_TRUE(runUntil([&] { return page->data().isArray(); }));
    // The row is searched for by its markup, so the test does not depend on where the server
    // places the mentioning feed. It stays empty when no feed matches, which the assertion below
    // catches before the index is used.
    std::optional<int> mentioning;
    for (size_t i = 0; i < page->data().size() && !mentioning; ++i) {
        if (KNNTestViewController::rowText(page->data()[i]).find("@王小明(200000001)") != std::string::npos) {
            mentioning = static_cast<int>(i);
        }
    }
    ASSERT_TRUE(mentioning) << "the stand-in's feeds mention a member";
    const auto cell = page->cellForRowAtIndexPath(*page->mtableView(), ui::IndexPath::forRow(*mentioning, 0));
    const auto label = std::dynamic_pointer_cast<KNNAttributedLabel>(
        cell->contentView()->viewWithTag(KNNTestViewController::kLabelTag));
    ASSERT_TRUE(label);
    // The label's text is read only after the pending work has run, since the markup may not be
    // processed when the cell is returned.
    runUntilIdle();
    ASSERT_TRUE(label->attributedText());
    // The attributed string holds UTF-16, while the expected pieces are UTF-8 literals, so it is
    // converted before the search.
    const std::string shown = base::text::fromUtf16(label->attributedText()->string());
    EXPECT_NE(shown.find("@王小明"), std::string::npos);
    EXPECT_EQ(shown.find("(200000001)"), std::string::npos) << "the markup is processed, not printed";
    bool linked = false;
    // One matching link anywhere is enough, as the feed may carry other links too.
    for (const auto& link : label->customLinks()) {
        linked = linked || link.url == "zuzo://userid/200000001";
    }
    EXPECT_TRUE(linked);
    EXPECT_EQ(label->font().pointSize(), KNNTestViewController::kFontSize);
    EXPECT_TRUE(label->underlineLinks());
    EXPECT_EQ(label->lineBreakMode(), gfx::LineBreakMode::CharWrap);
}

TEST(KNNTestViewControllerRowTest, MissingKeysPrintAsNull) {
    // Three of the six printed fields are absent here, the second, fourth and fifth. Each still
    // takes its place in the row, so the fields after it do not move up.
    const base::Value feed(base::Dictionary{{"user_name", "李娜"}, {"title", "论文"}, {"url", "http://x"}});
    EXPECT_EQ(KNNTestViewController::rowText(feed), "李娜 (null) 论文 (null) (null) http://x");
}

} // namespace
