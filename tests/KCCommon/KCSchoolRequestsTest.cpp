// The registration guide's school and friend requests against the stand-in server's schools
// (server/world/schools.json): nearby schools for a position, the search by name and kind, the member's name
// and school, and the recommended friends.
#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCGetGuideRecommendRequest.h"
#include "KCCommon/KCGetNearBySchoolRequest.h"
#include "KCCommon/KCGetSearchSchoolInfoRequest.h"
#include "KCCommon/KCUserFullSimpleInfoRequest.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace apitest {
namespace {

// Zhongguancun, in millionths of a degree.
constexpr const char* kLat = "39980000";
constexpr const char* kLon = "116310000";

using Schools = std::optional<std::vector<KCSchoolBaseInfo>>;

// Keeps every report, so a test can check that there was exactly one. A report without a value
// means that the query failed, while an empty vector means that no school was found.
class RecordingSchoolsDelegate final : public KCGetNearBySchoolRequestDelegate {
public:
    void onKCGetNearBySchoolRequestFinished(const Schools& schools) override { reports.push_back(schools); }
    std::vector<Schools> reports;
};

// A literal that is not valid JSON fails the test here, yet a null value is returned, so the
// caller's comparison can go on without touching a missing result.
base::Value json(std::string_view text) {
    auto read = base::Json::read(text);
    EXPECT_TRUE(read) << text;
    return std::move(read).value_or(base::Value());
}

std::vector<std::string> texts(const base::Value& list) {
    std::vector<std::string> out;
    for (const auto& entry : list.asArray()) {
        // An entry that is not text becomes "?" and keeps its place, so a list comparison fails
        // visibly instead of passing over it.
        out.push_back(std::string(entry.asString().value_or("?")));
    }
    return out;
}

class KCSchoolRequestsTest : public ApiFixture {
protected:
    // Asks for the schools near the position and waits until the delegate heard of it.
    std::shared_ptr<RecordingSchoolsDelegate> nearBy(const char* lat, const char* lon) {
        auto delegate = std::make_shared<RecordingSchoolsDelegate>();
        auto request = KCGetNearBySchoolRequest::create();
        request->setDelegate(delegate);
        request->getNearBySchool(lat, lon);
        EXPECT_TRUE(runUntil([&] { return !delegate->reports.empty(); }));
        // Waiting ends with the first report. Settling afterwards gives a second one the chance to
        // arrive, without which the checks for exactly one report would prove little.
        settle();
        return delegate;
    }

    // Attaches the recorder before sending, so that no outcome is missed, and then waits for it. A
    // request created in the argument list lives until this function returns, because the
    // temporary pointer lasts for the caller's whole expression.
    template <class Request, class Send>
    std::shared_ptr<Calls> call(const std::shared_ptr<Request>& request, Send send) {
        auto calls = record(*request);
        send(*request);
        waitFor(*calls);
        return calls;
    }

    // Runs one search that must complete exactly once and returns its entries as "id,name" texts.
    // The reply's list is called university_list for every kind of school, not only for
    // universities.
    std::vector<std::string> search(std::function<void(KCGetSearchSchoolInfoRequest&)> send) {
        auto calls = call(KCGetSearchSchoolInfoRequest::create(), std::move(send));
        EXPECT_EQ(calls->completions, 1);
        return texts(calls->reply["university_list"]);
    }
};

TEST_F(KCSchoolRequestsTest, NearbySchoolsReachTheDelegateNearestFirst) {
    auto delegate = nearBy(kLat, kLon);
    ASSERT_EQ(delegate->reports.size(), 1u);
    ASSERT_TRUE(delegate->reports[0]);
    // Every kind but universities, within the stand-in's radius; the fourth middle school is too far.
    EXPECT_EQ(*delegate->reports[0], (std::vector<KCSchoolBaseInfo>{{"3001", "北京市海淀区职业学校"},
                                                                    {"5001", "北京市中关村第一小学"},
                                                                    {"4001", "北京市中关村中学"},
                                                                    {"2002", "中国人民大学附属中学"},
                                                                    {"2001", "北京大学附属中学"}}));
    auto sent = server.lastRequest("place/getNearBySchools");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.get("lat_gps"), kLat);
    EXPECT_EQ(sent->params.get("lon_gps"), kLon);
    // Each digit stands for a kind of school. Universities are 0 and are left out, so 1 to 4 cover
    // the rest.
    EXPECT_EQ(sent->params.get("school_type"), "1234");
    EXPECT_EQ(sent->params.get("session_key"), session.sessionKey);
    EXPECT_EQ(sent->params.get("uniq_id"), UIDeviceIdentifierAddition::macAddress());

    // Nowhere near a school: an empty list, which is not the same as no list.
    auto nowhere = nearBy("0", "0");
    ASSERT_EQ(nowhere->reports.size(), 1u);
    ASSERT_TRUE(nowhere->reports[0]);
    EXPECT_TRUE(nowhere->reports[0]->empty());
}

TEST_F(KCSchoolRequestsTest, AFailedNearbyQueryTellsTheDelegateNothingOnceAndShowsNothing) {
    // Covers both ways to fail: an error reported by the API and a failure of the server itself.
    // The delegate cannot tell them apart, as it gets a report without a value in either case.
    for (auto fault : {server::Fault::error(10001, "账号不存在"), server::Fault(server::Fault::ServerError)}) {
        // Cleared in each round, so that the check at the end judges this fault alone.
        shown->clear();
        server.failNext("place/getNearBySchools", fault);
        auto delegate = nearBy(kLat, kLon);
        ASSERT_EQ(delegate->reports.size(), 1u);
        EXPECT_FALSE(delegate->reports[0]);
        EXPECT_TRUE(shown->headsUps().empty());
    }
}

TEST_F(KCSchoolRequestsTest, NearbyRepliesBecomeSchoolRecords) {
    struct Case {
        const char* reply;
        Schools schools;
    };
    // Ids may come as numbers or as text and end up as text, so 7 becomes "7"; a null id counts as
    // missing. If "schools" is absent, null or an object there is no list at all, whereas an array
    // whose entries are all skipped gives an empty one.
    const Case cases[] = {
        {R"({"schools":[{"school_id":7,"school_name":"一中"},{"school_id":"8","school_name":"二中"}]})",
         std::vector<KCSchoolBaseInfo>{{"7", "一中"}, {"8", "二中"}}},
        // An entry without a name or an id, or no entry at all, is skipped; the list stays a list.
        {R"({"schools":[{"school_id":7},{"school_name":"无号"},{"school_id":9,"school_name":"九中"},3]})",
         std::vector<KCSchoolBaseInfo>{{"9", "九中"}}},
        {R"({"schools":[{"school_name":"无号"}]})", std::vector<KCSchoolBaseInfo>{}},
        {R"({"schools":[{"school_id":null,"school_name":"空号"}]})", std::vector<KCSchoolBaseInfo>{}},
        {R"({})", std::nullopt},
        {R"({"schools":null})", std::nullopt},
        {R"({"schools":{"school_id":7,"school_name":"一中"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(KCGetNearBySchoolRequest::schoolsOfReply(json(c.reply)), c.schools);
    }
}

TEST_F(KCSchoolRequestsTest, AKindMaskBecomesKindDigits) {
    struct Case {
        int32_t mask;
        const char* digits;
    };
    // Bit n gives digit n for the kinds 0 to 4: 1 | 4 | 16 sets bits 0, 2 and 4 and reads "024".
    // The value 32 gives "5" only when it stands alone; next to bit 0 it is dropped and "0"
    // remains. An unknown bit such as 64 adds nothing.
    const Case cases[] = {{1 | 4 | 16, "024"}, {31, "01234"}, {8, "3"}, {0, ""}, {32, "5"}, {32 | 1, "0"}, {64, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(KCGetSearchSchoolInfoRequest::schoolTypeForMask(c.mask), c.digits);
    }
}

TEST_F(KCSchoolRequestsTest, TheSearchFindsSchoolsOfTheAskedKinds) {
    // Universities to junior high schools: not the primary school.
    EXPECT_EQ(search([](auto& r) { r.getSearchSchoolInfo("北京"); }),
              (std::vector<std::string>{"1001,北京大学", "2001,北京大学附属中学", "2004,北京市第四中学",
                                        "3001,北京市海淀区职业学校", "4001,北京市中关村中学"}));
    auto sent = server.lastRequest("user/searchInfo");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.get("type"), "4");
    EXPECT_EQ(sent->params.get("session_key"), session.sessionKey);
    // The search terms travel as JSON text inside one parameter. Parsing both sides keeps the
    // order of the keys and the spacing out of the comparison.
    const base::Value school = json(sent->params.value("school"));
    // The call above passed no mask, so these four digits come from the default, which corresponds
    // to 1 | 2 | 4 | 8 = 15.
    EXPECT_EQ(school, json(R"({"school_name":"北京","school_type":"0123","parse_type":1})"));

    EXPECT_EQ(search([](auto& r) { r.getSearchUniversityInfo("大学"); }),
              (std::vector<std::string>{"1001,北京大学", "1002,复旦大学", "1003,清华大学"}));
    // The mask 8 is bit 3, so it asks for kind "3" alone. The other names that contain "中学" belong
    // to other kinds and are left out.
    EXPECT_EQ(search([](auto& r) { r.getSearchSchoolInfo("中学", 8); }),
              (std::vector<std::string>{"4001,北京市中关村中学"}));

    // Errors reach the caller only.
    server.failNext("user/searchInfo", server::Fault::error(10001, "账号不存在"));
    // Uses call directly, because search expects a completion and would itself fail the test on an
    // error.
    auto failed = call(KCGetSearchSchoolInfoRequest::create(), [](auto& r) { r.getSearchSchoolInfo("北京"); });
    EXPECT_EQ(failed->errors, 1);
    EXPECT_TRUE(shown->headsUps().empty());
}

TEST_F(KCSchoolRequestsTest, TheNameAndSchoolAreStoredOnce) {
    const KCSchoolBaseInfo school("2001", "北京大学附属中学");
    // Makes a new request on each call, so a refusal the second time comes from what the server
    // has stored and not from state left in the request object.
    auto fill = [&] {
        return call(KCUserFullSimpleInfoRequest::create(),
                    [&](KCUserFullSimpleInfoRequest& r) { r.fullUserSimpleInfo("王小明", school); });
    };
    EXPECT_EQ(fill()->completions, 1);
    auto sent = server.lastRequest("user/simpleFillInfo");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.get("name"), "王小明");
    EXPECT_EQ(sent->params.get("school_name"), "北京大学附属中学");
    EXPECT_EQ(sent->params.get("school_id"), "2001");
    EXPECT_EQ(sent->params.get("session_key"), session.sessionKey);
    EXPECT_EQ(sent->params.get("uniq_id"), UIDeviceIdentifierAddition::macAddress());

    // Sends the same name and school again. Even identical data is refused with the code for
    // information that is already filled in, so callers must expect this when they repeat the
    // step.
    auto again = fill();
    ASSERT_EQ(again->errors, 1);
    EXPECT_EQ(again->error->code(), KCUserFullSimpleInfoRequest::kInfoAlreadyFilledCode);
}

TEST_F(KCSchoolRequestsTest, RecommendationsCarryThePositionOnlyWhenItIsWhole) {
    auto request = KCGetGuideRecommendRequest::create();
    auto classmates = call(request, [](KCGetGuideRecommendRequest& r) {
        // Gives a latitude but an empty longitude. Half a position is useless to the server, so
        // neither coordinate may be sent.
        r.getFriendsRecommendInfo("13912345678", "中国人民大学附属中学", 2002, std::string(kLat), std::string());
    });
    ASSERT_EQ(classmates->completions, 1);
    auto sent = server.lastRequest("friends/guideRecommend");
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->params.has("lat_gps"));
    EXPECT_FALSE(sent->params.has("lon_gps"));
    EXPECT_EQ(sent->params.get("phone_no"), "13912345678");
    EXPECT_EQ(sent->params.get("school_id"), "2002");
    // The caller never names a page size; the request adds it.
    EXPECT_EQ(sent->params.get("page_size"), "50");
    EXPECT_EQ(sent->params.get("session_key"), session.sessionKey);
    EXPECT_EQ(request->phoneNumber(), "13912345678");
    EXPECT_EQ(request->schoolName(), "中国人民大学附属中学");
    // The request object keeps the latitude it was given, although it was not sent, so these
    // getters do not show what went over the wire.
    EXPECT_EQ(request->lat(), kLat);
    EXPECT_EQ(request->lon(), "");
    // 陈静 went to that school; the member's friends are never recommended.
    const base::Value& friends = classmates->reply["friends"];
    ASSERT_EQ(friends.asArray().size(), 1u);
    EXPECT_EQ(friends[0]["user_id"].asInt64(), 200000005);
    EXPECT_EQ(friends[0]["user_name"].asString(), "陈静");
    // The type tells how the member was found: 1 through the school here, 2 through the position
    // in the second call below.
    EXPECT_EQ(friends[0]["type"].asInt64(), 1);
    EXPECT_FALSE(friends[0]["reason"].asString().value_or("").empty());

    // A school far away with a whole position: the same member, found nearby.
    auto nearby = call(request, [](KCGetGuideRecommendRequest& r) {
        // The same request object is used again with another school and a complete position, so
        // both coordinates must now appear although the previous call left them out.
        r.getFriendsRecommendInfo("13912345678", "北京市第四中学", 2004, std::string(kLat), std::string(kLon));
    });
    // Fetched again because sent still holds the first call's request, which has no coordinates.
    sent = server.lastRequest("friends/guideRecommend");
    EXPECT_EQ(sent->params.get("lat_gps"), kLat);
    EXPECT_EQ(sent->params.get("lon_gps"), kLon);
    ASSERT_EQ(nearby->reply["friends"].asArray().size(), 1u);
    EXPECT_EQ(nearby->reply["friends"][0]["user_id"].asInt64(), 200000005);
    EXPECT_EQ(nearby->reply["friends"][0]["type"].asInt64(), 2);
}

} // namespace
} // namespace apitest
