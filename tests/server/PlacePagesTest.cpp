// The place pages of the stand-in's web host: by the place's key, by a member's own place id, and nothing for
// what names no place of the world; each check-in with who, when, what they said and their photo.

#include "server/PlacePages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string expand(std::string_view text) {
    std::string out(text);
    if (out.starts_with("{img}")) {
        out.replace(0, 5, "http://img.test");
    }
    return out;
}

TEST(PlacePagesTest, PagesAreFoundByKeyOrOwnPlaceIdAndNothingElse) {
    struct Case {
        const char* path;
        const char* shows; // nullptr: no page
    } cases[] = {
        {"/place/poi/B0FFF1", "颐和园"},
        {"/place/poi/B0FFF2", "北京大学"},
        {"/place/poi/200000002/51002", "北京大学"},
        {"/place/poi/200000002/51001", "颐和园"},
        {"/place/poi/UNKNOWN", nullptr},
        {"/place/poi/", nullptr},
        {"/place/poi/200000002/0", nullptr},
        {"/place/poi/200000002/51002x", nullptr},
        {"/place/poi/200000002/99999", nullptr},
        {"/place/nearby-new", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto page = server::PlacePages::pageFor(c.path, expand);
        ASSERT_EQ(page.has_value(), c.shows != nullptr);
        if (c.shows) {
            EXPECT_NE(page->find(std::string("<title>") + c.shows + "</title>"), std::string::npos) << *page;
            EXPECT_NE(page->find("条签到"), std::string::npos);
        }
    }
}

TEST(PlacePagesTest, ACheckInShowsWhoWhenWhatTheySaidAndTheirPhoto) {
    struct Case {
        const char* path;
        std::vector<std::string> shows;
        const char* count;
    } cases[] = {
        // A check-in with a comment and no photo: the place's comment, in Beijing time.
        {"/place/poi/B0FFF2",
         {"src=\"http://img.test/head/200000002_head.jpg\"", "<b>李娜</b>", "12月11日 06:26", "回母校看看"},
         "1条签到"},
        // A check-in with photos: its first photo; the post's own text stands for what was said.
        {"/place/poi/B0FFF5",
         {"<b>李娜</b>", "<p class=\"kv-said\">签到</p>",
          "class=\"kv-pic\" src=\"http://img.test/feed/s_p64.jpg?w=200&amp;h=150\""},
         "1条签到"},
        // A status and a photo post at one place, each once though the files list the status again.
        {"/place/poi/B0FFF1",
         {"论文终于交了！晚上一起吃火锅 @王小明 (大笑)", "冬天的北京", "http://img.test/feed/s_p1.jpg"},
         "2条签到"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto page = server::PlacePages::pageFor(c.path, expand);
        ASSERT_TRUE(page);
        for (const auto& part : c.shows) {
            EXPECT_NE(page->find(part), std::string::npos) << part << "\n" << *page;
        }
        EXPECT_NE(page->find(c.count), std::string::npos) << *page;
        EXPECT_EQ(page->find("{img}"), std::string::npos) << "every picture's host is filled in";
    }
}

} // namespace
