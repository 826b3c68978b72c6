// A public page record read from a reply's page object, written back as a dictionary and archived: the head
// address under "user_urls" wins, an empty link stays empty, and the link is neither written back nor archived.

#include "KNClasses/Floors/FriendsShared/KCPageInfo.h"

#include "platform/base/Json.h"
#include "platform/base/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

base::Value json(const char* text) {
    return base::Json::read(text).value_or(base::Value());
}

TEST(PageInfoTest, TheHeadUnderUserUrlsWinsAndAnEmptyLinkStaysEmpty) {
    struct Case {
        const char* reply;
        const char* head;
        const char* link;
    };
    const Case cases[] = {
        {R"({"head_url":"top","user_urls":{"head_url":"inner","flex_url":"flex"}})", "inner", "flex"},
        {R"({"head_url":"top","user_urls":{"flex_url":""}})", "top", ""},
        {R"({"head_url":"top"})", "top", ""},
        {R"({})", "", ""},
    };
    for (const Case& c : cases) {
        const KCPageInfo page = KCPageInfo::fromDictionary(json(c.reply));
        EXPECT_EQ(page.headURL, c.head) << c.reply;
        EXPECT_EQ(page.flexURL, c.link) << c.reply;
    }
}

TEST(PageInfoTest, ARecordGoesBackAsADictionaryAndThroughTheArchiveWithoutItsLink) {
    const KCPageInfo page = KCPageInfo::fromDictionary(
        json(R"({"id":"600100001","page_name":"凯沃新闻","fans_count":12873,"classification":"媒体","is_checked":1,
                 "desc":"每日新闻","is_fan":"1","user_urls":{"head_url":"http://img/h.jpg","flex_url":"http://img/f"}})"));
    EXPECT_EQ(page.pageId, 600100001) << "an id given as text";
    EXPECT_TRUE(page.isFan);
    EXPECT_TRUE(page.thepageChecked);

    const base::Value written = page.encodeWithDictionary();
    EXPECT_EQ(written["head_url"].asString(), "http://img/h.jpg") << "the chosen head at the top level";
    EXPECT_FALSE(written.contains("flex_url"));
    KCPageInfo withoutLink = page;
    withoutLink.flexURL.clear();
    EXPECT_EQ(KCPageInfo::fromDictionary(written), withoutLink);

    const auto archived = base::KeyedArchiver::archivedData(page);
    const auto decoded = base::KeyedUnarchiver::unarchiveObjectWithData<KCPageInfo>(archived);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, withoutLink) << "the link is not archived";

    // A nameless record still writes the later keys; the mention picker's item reads the same object.
    KCPageInfo nameless;
    nameless.desc = "简介";
    EXPECT_EQ(nameless.encodeWithDictionary()["desc"].asString(), "简介");
    const KCPageitem item = KCPageitem::fromDictionary(written);
    EXPECT_EQ(item.pageName, "凯沃新闻");
    EXPECT_FALSE(item.selected);
}

} // namespace
