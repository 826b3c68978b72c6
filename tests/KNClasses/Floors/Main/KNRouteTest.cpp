// The features' routes: the navigation value each face writes is what its screen reads, and it reads back
// to the same parameters; a route opens the screen registered under its name, and nothing while none is.
// The faces are headers over the shell alone, so this program links no feature.

#include "tests/KNClasses/Floors/Main/MainFixture.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Main/KNRoute.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Publishing/PublishingRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace maintest {
namespace {

base::Value json(std::string_view text) {
    return base::Json::read(text).value_or(base::Value());
}

struct ValueCase {
    const char* what;
    std::function<base::Value()> written;
    const char* json;
    // The value read back and written again.
    std::function<base::Value(const base::Value&)> again;
};

template <class Route> std::function<base::Value(const base::Value&)> readBack(const Route&) {
    return [](const base::Value& value) { return Route::ParamsType::fromValue(value).toValue(); };
}

TEST(KNRouteValueTest, EachFaceWritesWhatItsScreenReadsAndReadsItBack) {
    using P = PhotosRoutes;
    const ValueCase cases[] = {
        {"a photo without its owner sends nulls",
         [] {
             return P::Photo{std::nullopt, 7, std::nullopt, std::nullopt, base::Value()}.toValue();
         },
         R"({"noWhisper":"","pid":7,"shareId":null,"shareLikeInfo":null,"shareUid":null,"uid":null})",
         readBack(P::kPhoto)},
        {"an own album carries no share",
         [] {
             return P::Album{3, 9, 0, 5, base::Value(int64_t{1})}.toValue();
         },
         R"({"aid":9,"noWhisper":"","uid":3})", readBack(P::kAlbum)},
        {"a shared album carries the share and its likes",
         [] {
             return P::Album{3, 9, 40, 5, base::Value(base::Dictionary{{"count", base::Value(int64_t{2})}})}.toValue();
         },
         R"({"aid":9,"noWhisper":"","shareId":40,"shareLikeInfo":{"count":2},"shareUid":5,"uid":3})",
         readBack(P::kAlbum)},
        {"the publisher's kind travels beside its info",
         [] {
             return PublishingRoutes::Publisher{PublishingRoutes::kCheckIn, {{"poi", "西湖"}}}.toValue();
         },
         R"({"poi":"西湖","publishType":2})", readBack(PublishingRoutes::kPublisher)},
        {"a member's home sends only what the opener knows",
         [] {
             return HomeRoutes::UserHome{4294967397, "李娜", std::nullopt}.toValue();
         },
         R"({"fid":4294967397,"name":"李娜"})", readBack(HomeRoutes::kUserHome)},
        {"a page's home", [] { return HomeRoutes::PageHome{600001}.toValue(); }, R"({"pageId":600001})",
         readBack(HomeRoutes::kPageHome)},
        {"a group's page with the opening's statistics",
         [] {
             return GroupsRoutes::GroupPage{7002, R"({"source":"ggp-news"})"}.toValue();
         },
         R"({"groupid":7002,"log_info":"{\"source\":\"ggp-news\"}"})", readBack(GroupsRoutes::kGroupPage)},
        {"a conversation sends no absent field",
         [] {
             return ChatRoutes::Dialogue{"88100", "北大校友", "YES", std::nullopt}.toValue();
         },
         R"({"group":"YES","name":"北大校友","uid":"88100"})", readBack(ChatRoutes::kDialogue)},
        {"a blog",
         [] {
             return TesselRoutes::Blog{11, 3, "小明", 601, true}.toValue();
         },
         R"({"blogId":11,"isCollection":true,"type":601,"userId":3,"userName":"小明"})", readBack(TesselRoutes::kBlog)},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const base::Value written = c.written();
        EXPECT_EQ(written, json(c.json));
        EXPECT_EQ(c.again(written), written);
    }
}

TEST(KNRouteValueTest, OlderSpellingsAndTextIdsAreReadAsTheScreensReadThem) {
    // Ids written as text by older openers, and the older key of a group's id.
    EXPECT_EQ(PhotosRoutes::Album::fromValue(json(R"({"uid":"3","aid":"9"})")).aid, 9);
    EXPECT_EQ(HomeRoutes::UserHome::fromValue(json(R"({"fid":"4294967397"})")).fid, 4294967397);
    EXPECT_EQ(GroupsRoutes::GroupPage::fromValue(json(R"({"groupId":88100})")).groupId, 88100);
    EXPECT_EQ(KNRouteValue::idOfText("4294967397"), 4294967397);
    // A publisher opened by name without a kind stays a status, and its info keeps no kind.
    const auto plain = PublishingRoutes::Publisher::fromValue(json(R"({"poi":"西湖"})"));
    EXPECT_EQ(plain.publishType, PublishingRoutes::kStatus);
    EXPECT_EQ(base::Value(plain.info), json(R"({"poi":"西湖"})"));
}

using KNRouteTest = MainTest;

TEST_F(KNRouteTest, ARouteOpensTheScreenOfItsNameWithItsValue) {
    // "album" is a recording screen here; "publisher" is registered by no one.
    auto host = KNBaseViewController::make<Section>();
    const auto navigation = KNNavigationController::create(host);
    PhotosRoutes::kAlbum.pushOver(*host, {3, 9, std::nullopt, std::nullopt, base::Value()});
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    const auto album = std::dynamic_pointer_cast<Section>(navigation->topViewController());
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->params, json(R"({"aid":9,"noWhisper":"","uid":3})"));

    EXPECT_EQ(PublishingRoutes::kPublisher.make({}), nullptr);
    PublishingRoutes::present({PublishingRoutes::kPhoto, {}});
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

} // namespace
} // namespace maintest
