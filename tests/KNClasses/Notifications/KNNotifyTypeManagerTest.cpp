// The notice type codes: the sets, the like conversion and the pages of a notice's object.

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using M = KNNotifyTypeManager;

// The sets are checked independently of one another, because a code may sit in several of them or
// in an unexpected one: 167 is supported, an at code and a mapping code, while 220 is an at code
// that is not supported.
TEST(KNNotifyTypeManagerTest, SetsHoldTheirCodesAndNothingOutside) {
    struct Case {
        int32_t type;
        bool supported, tip, at, friendRequest, mapping, like;
    };
    // The flags follow the order of the struct's fields. Several rows sit on both sides of an
    // edge, so a bound that is off by one fails: 10001 is supported and 10002 is not, 100020 is in
    // two sets and 100021 in none.
    const std::vector<Case> cases = {
        {-16, false, false, false, false, false, false},     {0, false, false, false, false, false, false},
        {1000000, false, false, false, false, false, false}, {4, true, false, false, false, false, false},
        {36, true, false, false, true, false, false},        {166, true, false, false, false, false, false},
        {167, true, false, true, false, true, false},        {220, false, false, true, false, false, false},
        {543, true, true, false, false, false, false},       {581, true, false, false, true, false, false},
        {651, true, true, false, false, false, false},       {661, true, false, false, false, false, false},
        {10001, true, false, false, false, false, false},    {10002, false, false, false, false, false, false},
        {100011, true, false, true, false, false, false},    {100020, true, false, true, false, false, false},
        {100021, false, false, false, false, false, false},  {300001, false, false, false, false, false, true},
        {300004, false, false, false, false, false, false},  {400701, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(M::isSupportMessage(c.type), c.supported);
        EXPECT_EQ(M::isTipsMessage(c.type), c.tip);
        EXPECT_EQ(M::isAtMessage(c.type), c.at);
        EXPECT_EQ(M::isSupportFriendsRequestMessage(c.type), c.friendRequest);
        EXPECT_EQ(M::isMappingType(c.type), c.mapping);
        EXPECT_EQ(M::isLikeMessage(c.type), c.like);
    }
    // The table samples codes, while this sweep fixes the size of the supported set between -1 and
    // 500000. Adding or dropping a supported code changes the 63 even if no row names it.
    int supported = 0;
    for (int32_t type = -1; type <= 500000; ++type) {
        supported += M::isSupportMessage(type) ? 1 : 0;
    }
    EXPECT_EQ(supported, 63);
}

// Several like codes can lead to one type, as 400701 and 300006 both give 16, and -1 comes back
// unchanged.
TEST(KNNotifyTypeManagerTest, LikesConvertToWhatWasLiked) {
    EXPECT_EQ(M::convertType(400701), 16);
    EXPECT_EQ(M::convertType(300006), 16);
    EXPECT_EQ(M::convertType(400008), 100002);
    EXPECT_EQ(M::convertType(400002), 100003);
    EXPECT_EQ(M::convertType(-1), -1);
    // The presence of "likeMsg" counts, not its value.
    EXPECT_EQ(M::convertLikeTypeToParentType(
                  base::Value(base::Dictionary{{"likeMsg", base::Value("0")}, {"type", base::Value(17)}})),
              635);
    // A type sent as digits in a string is read as its number, but a boolean is not taken for 1:
    // it gives -1, just as a missing type does.
    EXPECT_EQ(M::convertLikeTypeToParentType(base::Value(base::Dictionary{{"type", base::Value("17")}})), 17);
    EXPECT_EQ(M::convertLikeTypeToParentType(base::Value(base::Dictionary{{"type", base::Value(true)}})), -1);
    EXPECT_EQ(M::convertLikeTypeToParentType(base::Value(base::Dictionary{})), -1);
}

TEST(KNNotifyTypeManagerTest, JumpUrlsPointAtTheObjectWithEscapedValues) {
    // The settings object is shared by the whole process, so the host is remembered here and put
    // back at the end. Otherwise later tests would build their links on m.example.cn.
    auto& settings = TesselSettings::shareInstance();
    const auto host = settings.defaultHost();
    settings.setDefaultHost(std::string("m.example.cn"));
    // One id is a number and the other a string, and both must land in the path. The name mixes
    // Chinese text, a space and an ampersand, which become percent codes such as %20 and %26; a
    // raw ampersand would start a new query parameter.
    const base::Value entry(base::Dictionary{
        {"owner_id", base::Value(42)}, {"source_id", base::Value("77")}, {"owner_name", base::Value("王 小明&")}});
    struct Case {
        int32_t type;
        std::string url;
    };
    // The rows differ in what they use of the same entry: 16 adds the owner's name, 26 needs the
    // owner alone, and 501 leads to the bare host.
    const std::vector<Case> cases = {
        {16, "http://m.example.cn/status/42/77/comments?user_name=%E7%8E%8B%20%E5%B0%8F%E6%98%8E%26"},
        {197, "http://m.example.cn/photo/42/77/comments"},
        {26, "http://m.example.cn/gossip/42"},
        {337, "http://m.example.cn/place/favorite/42/77/comments"},
        {100002, "http://m.example.cn/share/42/77/album/comments"},
        {100015, "http://m.example.cn/share/42/77/video/comments"},
        {501, "http://m.example.cn/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M::getJumpUrl(c.type, entry), c.url) << c.type;
    }
    // A missing id leaves its place empty instead of a placeholder text.
    EXPECT_EQ(M::getJumpUrl(19, base::Value(base::Dictionary{{"owner_id", base::Value(42)}})),
              "http://m.example.cn/album/42//comments");
    EXPECT_NE(M::getJumpUrl(180, entry).find("/blog/42/77/comments?no_collection=1&f_share=1"), std::string::npos);
    settings.setDefaultHost(host);
}

} // namespace
