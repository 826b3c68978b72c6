// A public page's profile: the three lists of "page/getInfo" as rows with label and text, and the boxes the
// view stacks from them.

#include "KNClasses/Home/UserHome/KNNPublicPageProfile.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/Json.h"
#include "platform/gfx/Screen.h"

#include <gtest/gtest.h>

namespace {

// Builds a model in the order a load uses: clearData first, then dealResult with the parsed reply.
// Text that does not parse becomes a null Value, so a bad reply still reaches the model.
std::shared_ptr<KNNPublicPageProfileModel> pageProfileOf(std::string_view reply) {
    auto model = KNNPublicPageProfileModel::create();
    model->clearData();
    model->dealResult(base::Json::read(reply).value_or(base::Value()));
    return model;
}

TEST(KNNPublicPageProfileModelTest, ListsKeepOnlyRowsWithLabelAndText) {
    // Of the five base_info entries one survives: the others have an empty value, an empty key,
    // the number 3 in place of text, and no key at all.
    const auto model = pageProfileOf(R"({"base_info":[{"key":"名称","value":"凯沃新闻"},{"key":"简称","value":""},
        {"key":"","value":"无名"},{"key":"类别","value":3},{"value":"缺键"}],
        "contact_info":[{"key":"电话","value":"010-1"}], "detail_info":"不是列表"})");
    ASSERT_NE(model->basicInfo(), nullptr);
    EXPECT_EQ(*model->basicInfo(), (KNNProfileItems{{"名称", "凯沃新闻"}}));
    EXPECT_EQ(*model->contactInfo(), (KNNProfileItems{{"电话", "010-1"}}));
    // A detail_info that is a string leaves the list null, while basicInfo after the second load
    // below is present but empty. Readers of these lists must allow for both.
    EXPECT_EQ(model->detailInfo(), nullptr);
    EXPECT_FALSE(model->isEmpty());
    // A later reply without a list leaves it as the load emptied it.
    model->clearData();
    model->dealResult(base::Json::read(R"({"detail_info":[]})").value_or(base::Value()));
    EXPECT_TRUE(model->basicInfo()->empty());
    EXPECT_TRUE(model->isEmpty());
    // Absent lists, a reply that is no dictionary and a list whose one row is filtered out all end
    // as an empty profile.
    for (const char* reply : {"{}", "[]", "null", R"({"base_info":[{"key":"简称","value":""}]})"}) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(pageProfileOf(reply)->isEmpty());
    }
}

class KNNPublicPageProfileViewTest : public testsupport::ScreensTest {};

TEST_F(KNNPublicPageProfileViewTest, BoxesStackByTheListsWithText) {
    // The frames below hold for this width: 320 less a margin of 8 on both sides gives boxes 304
    // wide.
    ASSERT_EQ(gfx::Screen::size().width, 320);
    struct Case {
        const char* reply;
        std::vector<std::string> titles;
    };
    // In the second case the base_info row has no value, so its box is left out and the detail box
    // moves up to y 0.
    const Case cases[] = {
        {R"({"contact_info":[{"key":"电话","value":"010-1"}]})", {"联系信息"}},
        {R"({"base_info":[{"key":"简称","value":""}],"detail_info":[{"key":"简介","value":"新闻"}]})", {"详细信息"}},
        {R"({"base_info":[{"key":"名称","value":"凯沃新闻"}],"detail_info":[{"key":"简介","value":"每天的新闻，很长很长很长很长很长很长很长很长很长很长很长很长"}],
            "contact_info":[{"key":"电话","value":"010-1"},{"key":"网站","value":"http://news"}]})",
         {"基本信息", "详细信息", "联系信息"}},
        {"{}", {}},
    };
    // The view starts with no height; load gives it the height of its stack.
    const auto view = KNNPublicPageProfileView::create(gfx::Rect(0, 0, 320, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // The same view loads every reply: the boxes of the last load are all it holds.
        view->load(pageProfileOf(c.reply));
        std::vector<std::string> titles;
        double y = 0;
        for (const auto& section : view->sections()) {
            titles.push_back(section->title());
            EXPECT_EQ(section->frame().x(), 8);
            EXPECT_EQ(section->frame().width(), 304);
            EXPECT_EQ(section->frame().y(), y);
            EXPECT_EQ(section->superview().get(), view.get());
            // The gap of 13 also follows the last box, so after the loop y is the height expected
            // of the whole view, or 0 without boxes.
            y += section->frame().height() + 13;
        }
        EXPECT_EQ(titles, c.titles);
        // Boxes left over from the previous reply would show up in this count even if sections()
        // had forgotten them.
        EXPECT_EQ(view->subviews().size(), c.titles.size());
        EXPECT_EQ(view->frame().height(), y);
    }
    writePicture(*view, "page_profile_boxes");
}

} // namespace
