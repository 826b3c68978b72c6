// The developer page of raw feeds: one page of 1000 from the server, a row of marked-up text per feed.

#include "KNClasses/NewsFeed/KNNTestViewController.h"

#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using feedtest::FeedScreenTest;

class KNNTestViewControllerTest : public FeedScreenTest {};

TEST_F(KNNTestViewControllerTest, OneLargePageOfRawFeeds) {
    auto page = KNBaseViewController::make<KNNTestViewController>();
    show(page);
    waitForCall("feed/get");
    EXPECT_EQ(sent("feed/get", "page_size"), "1000");
    EXPECT_EQ(sent("feed/get", "has_at_id"), "1");
    EXPECT_EQ(sent("feed/get", "type").rfind("102,103,104,", 0), 0u);
    ASSERT_TRUE(runUntil([&] { return page->data().isArray(); }));
    EXPECT_EQ(page->numberOfRowsInSection(*page->mtableView(), 0), static_cast<int>(page->data().size()));
    EXPECT_EQ(*page->heightForRowAtIndexPath(*page->mtableView(), ui::IndexPath::forRow(0, 0)), 200);
}

TEST(KNNTestViewControllerRowTest, MissingKeysPrintAsNull) {
    const base::Value feed(base::Dictionary{{"user_name", "李娜"}, {"title", "论文"}, {"url", "http://x"}});
    EXPECT_EQ(KNNTestViewController::rowText(feed), "李娜 (null) 论文 (null) (null) http://x");
}

} // namespace
