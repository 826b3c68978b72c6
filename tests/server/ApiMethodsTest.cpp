// The methods the stand-in answers now: sign-in, members, shares and statuses, batches and the failover host.
#include "tests/server/StandInFixture.h"

#include "server/ApiSignature.h"

#include "platform/base/Json.h"

namespace servertest {
namespace {

using server::ApiSignature;
using server::FormParams;

using ApiMethodsTest = StandInFixture;

// Drives a running server over HTTP and compares its JSON replies, error codes and request log
// with expected values. A test either posts the login form, whose password travels as an md5 hex
// digest, or asks the server object for a session; callAs then makes the member's calls with it.
// Calls made before any session exists are signed with the app secret instead. Faults, update
// offers and failover addresses are set on the server object first, because they shape the replies
// that follow. What a caller cannot see in a reply, such as which secret signed a call, is read
// back through lastRequest.
FormParams loginParams(const std::string& user, const std::string& password) {
    return {{"user", user}, {"password", ApiSignature::md5Hex(password)}, {"isverify", "0"}};
}

TEST_F(ApiMethodsTest, LoginOpensASessionThatSignsLaterCalls) {
    base::Value login = json(call("client/login", loginParams("13800000001", "xiaoming123"), kAppSecret));
    ASSERT_FALSE(login.contains("error_code")) << base::Json::write(login);
    EXPECT_EQ(login["uid"].asInt64(), 200000001);
    EXPECT_EQ(login["user_name"].asString(), "王小明");
    EXPECT_EQ(login["login_count"].asInt64(), 1);
    EXPECT_EQ(login["fill_stage"].asInt64(), 0);
    EXPECT_TRUE(login["now"].asInt64() > 1300000000);
    // A missing field reads as an empty optional, so value_or turns it into "" and the check fails
    // with the key's name instead of reading through nothing.
    for (auto key : {"session_key", "secret_key", "ticket", "web_ticket", "head_url", "vip_url"})
        EXPECT_FALSE(login[key].asString().value_or("").empty()) << key;
    EXPECT_EQ(login["secret_key"].asString()->size(), 32u);
    EXPECT_TRUE(server.lastRequest("client/login")->signedWithAppSecret);

    // The session is put together by hand from the reply, so the next call succeeds only if the
    // two keys the login handed out really belong to an open session.
    server::Session session;
    session.sessionKey = std::string(*login["session_key"].asString());
    session.secretKey = std::string(*login["secret_key"].asString());
    base::Value again = json(callAs(session, "client/getLoginInfo"));
    // Asking for the login info gives back the same keys rather than a new session, yet it counts
    // as a login: the count goes from 1 to 2.
    EXPECT_EQ(again["session_key"], login["session_key"]);
    EXPECT_EQ(again["secret_key"], login["secret_key"]);
    EXPECT_EQ(again["login_count"].asInt64(), 2);
    EXPECT_EQ(server.lastRequest()->uid, kXiaoming);
}

TEST_F(ApiMethodsTest, LoginErrors) {
    struct Case {
        const char* name;
        FormParams params;
        int code;
    };
    // One row per refusal. The last row leaves the password field out altogether, which answers
    // 100 as a malformed call, while a password that is present but wrong answers 10002.
    const Case cases[] = {
        {"unknown account", loginParams("nobody@kelvor.test", "x"), 10001},
        {"wrong password", loginParams("lina@kelvor.test", "lina2013"), 10002},
        {"frozen", loginParams("zhangwei@kelvor.test", "zhangwei88"), 10003},
        {"code needed", loginParams("zhaomin@kelvor.test", "zhaomin2013"), 10006},
        {"missing password", {{"user", "lina@kelvor.test"}}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Value reply = json(call("client/login", c.params, kAppSecret));
        EXPECT_EQ(reply["error_code"].asInt64(), c.code);
    }
    // Two refusals carry more than a code. A frozen account's reply has a page to open, with the
    // member's id in its query.
    base::Value frozen = json(call("client/login", loginParams("zhangwei@kelvor.test", "zhangwei88"), kAppSecret));
    EXPECT_EQ(frozen["click_url"].asString(),
              server.baseUrl(server::Endpoint::Api) + "/account/unfreeze?uid=200000003");
    // Here error_msg is not a sentence but the address of the captcha picture, so a caller must
    // not treat it as text to show.
    base::Value code = json(call("client/login", loginParams("zhaomin@kelvor.test", "zhaomin2013"), kAppSecret));
    EXPECT_EQ(code["error_msg"].asString(), server.imageUrl() + "/captcha/4294967397.jpg");

    // The same credentials pass once isverify goes from 0 to 1 and the picture's code is sent
    // along. The id is 2^32 + 101, so a reply cut to 32 bits would give 101 and fail.
    FormParams verified = loginParams("zhaomin@kelvor.test", "zhaomin2013");
    verified.set("isverify", "1");
    verified.set("verifycode", "7k3m");
    base::Value in = json(call("client/login", verified, kAppSecret));
    EXPECT_EQ(in["uid"].asInt64(), 4294967397);
}

TEST_F(ApiMethodsTest, MembersAsTheViewerSeesThem) {
    server::Session session = server.signIn(kXiaoming);

    base::Value own = json(callAs(session, "user/getInfo", {{"type", "16777215"}, {"head_url_switch", "31"}}));
    EXPECT_EQ(own["uid"].asInt64(), 200000001); // no uid: the viewer
    EXPECT_EQ(own["gender"].asString(), "男");
    EXPECT_EQ(own["hometown_info"]["city"].asString(), "海淀");
    EXPECT_EQ(own["university_list"][0]["university_name"].asString(), "北京大学");
    EXPECT_TRUE(own["college_list"].isArray());

    // The two calls shape a member differently: user/getInfo answers uid and a gender in words,
    // profile/getInfo answers user_id and a gender as a number.
    base::Value lina = json(callAs(session, "profile/getInfo", {{"uid", "200000002"}, {"type", "65535"}}));
    EXPECT_EQ(lina["user_id"].asInt64(), 200000002);
    EXPECT_EQ(lina["user_name"].asString(), "李娜");
    EXPECT_EQ(lina["gender"].asInt64(), 0);
    EXPECT_EQ(lina["network"][0].asString(), "复旦大学");
    EXPECT_EQ(lina["birth"]["year"].asString(), "1991");
    EXPECT_EQ(lina["is_friend"].asInt64(), 1);
    EXPECT_EQ(lina["friend_count"].asInt64(), 2);
    EXPECT_EQ(lina["share_friend_count"].asInt64(), 1); // 赵敏
    // The short address must lead to the local machine, so following it stays off the network.
    // Only the start is compared, as the port follows it.
    EXPECT_TRUE(lina["tiny_url"].asString()->starts_with("http://127.0.0.1:"));

    // An id beyond 32 bits comes back whole.
    base::Value zhaomin = json(callAs(session, "profile/getInfo", {{"uid", "4294967397"}}));
    EXPECT_EQ(zhaomin["user_id"].asInt64(), 4294967397);
    EXPECT_EQ(zhaomin["user_name"].asString(), "赵敏");

    // A page is looked up by the same call as a member and is never reported as a friend here.
    base::Value page = json(callAs(session, "profile/getInfo", {{"uid", std::to_string(kNewsPage)}}));
    EXPECT_EQ(page["user_name"].asString(), "凯沃新闻");
    EXPECT_EQ(page["is_friend"].asInt64(), 0);

    // An id nobody has answers an error, not an empty profile.
    EXPECT_EQ(json(callAs(session, "user/getInfo", {{"uid", "123"}}))["error_code"].asInt64(), 20000);
}

// A profile's focus and blocklist flags are the viewer's lists as they stand, seeded and changed.
TEST_F(ApiMethodsTest, AProfileFlagsTheViewersFocusAndBlocklist) {
    server::Session session = server.signIn(kXiaoming);
    // Asks the server afresh on each use, so two calls around a change show its effect. The pair
    // keeps the optionals: a missing flag is an empty optional and does not pass for 0.
    const auto flags = [&](const std::string& uid) {
        const base::Value profile = json(callAs(session, "profile/getInfo", {{"uid", uid}}));
        return std::pair{profile["is_focus_friend"].asInt64(), profile["in_block_list"].asInt64()};
    };
    EXPECT_EQ(flags("4294967397"), std::pair(std::optional<int64_t>(1), std::optional<int64_t>(0)));
    EXPECT_EQ(flags("200000002"), std::pair(std::optional<int64_t>(0), std::optional<int64_t>(0)));

    // These must succeed before the flags are read again, hence ASSERT. The blocklist calls name
    // the parameter uids, the focus calls uid.
    ASSERT_EQ(json(callAs(session, "friends/addToBlocklist", {{"uids", "200000002"}}))["result"].asInt64(), 1);
    ASSERT_EQ(json(callAs(session, "friends/addFocusFriend", {{"uid", "200000002"}}))["result"].asInt64(), 1);
    EXPECT_EQ(flags("200000002"), std::pair(std::optional<int64_t>(1), std::optional<int64_t>(1)));
    // Another member's lists are their own.
    server::Session lina = server.signIn(200000002);
    // 王小明 has blocked 李娜, but her view of him shows 0: a block is not mirrored to the other side.
    EXPECT_EQ(json(callAs(lina, "profile/getInfo", {{"uid", "200000001"}}))["in_block_list"].asInt64(), 0);

    // One list is changed for each member, so the checks below show the lists are independent: 李娜
    // leaves the blocklist but keeps her focus flag, and 赵敏 loses hers.
    ASSERT_EQ(json(callAs(session, "friends/delFromBlocklist", {{"uids", "200000002"}}))["result"].asInt64(), 1);
    ASSERT_EQ(json(callAs(session, "friends/delFocusFriend", {{"uid", "4294967397"}}))["result"].asInt64(), 1);
    EXPECT_EQ(flags("200000002"), std::pair(std::optional<int64_t>(1), std::optional<int64_t>(0)));
    EXPECT_EQ(flags("4294967397"), std::pair(std::optional<int64_t>(0), std::optional<int64_t>(0)));
}

// The people search matches a part of the name, the name's pinyin in any case and with blanks, or the whole id.
TEST_F(ApiMethodsTest, PeopleSearchMatchesNamesTheirPinyinAndIds) {
    server::Session session = server.signIn(kXiaoming);
    struct Case {
        std::string text;
        std::string first; // the first name found, empty for none
    };
    // "Li Na" matches because case and blanks are dropped, "li1" does not because the digit
    // counts. "2000000" is only the beginning of 200000002, and ids match whole, so it finds
    // nobody.
    for (const Case& c : {Case{"李", "李娜"}, Case{"lina", "李娜"}, Case{"Li Na", "李娜"}, Case{"200000002", "李娜"},
                          Case{"2000000", ""}, Case{"zzq", ""}, Case{"li1", ""}}) {
        const base::Value found =
            json(callAs(session, "friends/search", {{"name", c.text}, {"page", "1"}, {"page_size", "10"}}));
        // Without this an error reply would pass for an empty result, since both read as "" in the
        // comparison below.
        ASSERT_TRUE(found["friends"].isArray()) << c.text;
        EXPECT_EQ(found["friends"][0]["user_name"].asString().value_or(""), c.first) << c.text;
    }
}

TEST_F(ApiMethodsTest, SharesAndStatusesByIdAndOwner) {
    server::Session session = server.signIn(kLina);

    // The viewer is 李娜 while uid names the owner, 王小明: an item is addressed by its own id together
    // with its owner's.
    base::Value status = json(callAs(session, "status/get", {{"id", "3000000000101"}, {"uid", "200000001"}}));
    EXPECT_EQ(status["id"].asInt64(), 3000000000101);
    EXPECT_EQ(status["content"].asString(), "今天天气不错，去颐和园走走。");
    EXPECT_EQ(status["user_name"].asString(), "王小明");

    FormParams shareParams{{"id", "5000000000101"}, {"uid", "200000001"}, {"with_source", "1"}, {"need_html", "1"}};
    base::Value share = json(callAs(session, "share/get", shareParams));
    EXPECT_EQ(share["title"].asString(), "冬天的北京");
    EXPECT_EQ(share["source_owner_name"].asString(), "李娜");
    EXPECT_TRUE(share["content"].asString()->starts_with("<p>"));
    EXPECT_EQ(share["url"].asString(), server.baseUrl(server::Endpoint::Api) + "/blog/200000001/880001");

    // The same share without the two switches must leave out both its text and the source's owner,
    // so a caller cannot count on those fields being there.
    base::Value bare = json(callAs(session, "share/get", {{"id", "5000000000101"}, {"uid", "200000001"}}));
    EXPECT_FALSE(bare.contains("content"));
    EXPECT_FALSE(bare.contains("source_owner_name"));

    // The share exists, but under 200000001. Asked for under another owner it answers 20000, the
    // code an unknown member gets.
    EXPECT_EQ(
        json(callAs(session, "share/get", {{"id", "5000000000101"}, {"uid", "200000002"}}))["error_code"].asInt64(),
        20000);
    // The client sends the call without id and uid when the item lacks them.
    EXPECT_EQ(json(callAs(session, "status/get"))["error_code"].asInt64(), 100);
}

// A check-in's comment list also serves the single check-in when asked "with_pci".
TEST_F(ApiMethodsTest, ACheckInComesWithItsCommentsWhenAsked) {
    server::Session session = server.signIn(kLina);
    base::Value single = json(callAs(session, "place/getCheckinComments", {{"id", "51005"}, {"with_pci", "1"}}));
    EXPECT_EQ(single["pci"]["id"].asInt64(), 51005);
    EXPECT_TRUE(single.contains("reply_list"));
    EXPECT_FALSE(json(callAs(session, "place/getCheckinComments", {{"id", "51005"}})).contains("pci"));
    // No check-in has the id 9, and this call has its own code for that, 20105 rather than 20000.
    EXPECT_EQ(
        json(callAs(session, "place/getCheckinComments", {{"id", "9"}, {"with_pci", "1"}}))["error_code"].asInt64(),
        20105);
}

// One inner call of a batch as the client writes it: the query text of its parameters, signed over the
// encoded parts with the user secret.
std::string innerCall(FormParams params, const server::Session& session) {
    params = withCommon(std::move(params));
    // The session key has to go in before the text is encoded, because the signature covers the
    // encoded text. The sig part is appended last and is not signed itself.
    params.set("session_key", session.sessionKey);
    std::string query = params.encode();
    return query + "&sig=" + ApiSignature::signQuery(query, session.secretKey);
}

TEST_F(ApiMethodsTest, BatchRunsEachSignedInnerCall) {
    server::Session session = server.signIn(kXiaoming);
    std::string forged = innerCall({{"method", "status.get"}, {"id", "3000000000201"}, {"uid", "200000002"}}, session);
    // Swaps the id after signing, so the sig still belongs to the old text. The 16 is the length
    // of "id=3000000000201", 3 characters and 13 digits; uid=200000002 cannot match the search.
    forged.replace(forged.find("id=3000000000201"), 16, "id=3000000000101");
    server.failNext("profile.getInfo", server::Fault::error(20003, "需要密码"));
    server.failNextRequests(server::Fault::ServerError); // a rule without a method never reaches inner calls

    std::vector<std::string> feed = {
        innerCall({{"method", "user.getInfo"}, {"uid", "200000002"}}, session),
        innerCall({{"method", "profile.getInfo"}, {"uid", "4294967397"}}, session),
        innerCall({{"method", "status.get"}, {"id", "3000000000201"}, {"uid", "200000002"}}, session),
        forged,
    };
    // The array is written by hand: at size 1 only "[" is there, so the first text gets no comma
    // and later ones do. Nothing is escaped, so the encoded texts must hold no quotes or
    // backslashes.
    std::string methodFeed = "[";
    for (const auto& text : feed)
        methodFeed += (methodFeed.size() > 1 ? ",\"" : "\"") + text + "\"";
    methodFeed += "]";

    // The first batch uses up the method-less fault and fails as a whole with 500. Its inner calls
    // are not run, so the profile.getInfo fault is still waiting for the second batch.
    EXPECT_EQ(callAs(session, "batch/run", {{"method_feed", methodFeed}}).status, 500);
    base::Value results = json(callAs(session, "batch/run", {{"method_feed", methodFeed}}));
    ASSERT_TRUE(results.isArray()) << base::Json::write(results);
    ASSERT_EQ(results.size(), 4u);
    // Results stand in the order of the feed, and a failing call takes only its own place: the
    // third succeeds although the second was refused.
    EXPECT_EQ(results[0]["user_name"].asString(), "李娜");
    EXPECT_EQ(results[1]["error_code"].asInt64(), 20003);
    EXPECT_EQ(results[1]["error_msg"].asString(), "需要密码");
    EXPECT_EQ(results[2]["content"].asString(), "论文终于交了！");
    EXPECT_EQ(results[3]["error_code"].asInt64(), 104);
    EXPECT_EQ(results[3]["request_args"][0]["value"].asString(), "status.get");

    // This is the second batch, the latest one logged. The log tells the two failures apart: the
    // forged call has an invalid signature, the other only the error code that was set up.
    auto logged = server.lastRequest("batch/run");
    ASSERT_TRUE(logged);
    ASSERT_EQ(logged->innerCalls.size(), 4u);
    EXPECT_EQ(logged->innerCalls[0].method, "user.getInfo");
    EXPECT_EQ(logged->innerCalls[0].params.value("uid"), "200000002");
    EXPECT_TRUE(logged->innerCalls[0].signatureValid);
    EXPECT_EQ(logged->innerCalls[1].errorCode, 20003);
    EXPECT_FALSE(logged->innerCalls[3].signatureValid);
    EXPECT_EQ(logged->innerCalls[3].errorCode, 104);
}

// The update check offers nothing unless the server is asked to: the client's own version is the latest.
TEST_F(ApiMethodsTest, TheUpdateCheckOffersOnlyWhatTheServerIsAskedFor) {
    using server::UpdateOffer;
    struct Case {
        UpdateOffer offer;
        const char* version;
        const char* lastTag;
        int64_t type;
    };
    // Newer offers 2 to 5.9 until lastTag names that release, then 0; 3.9 gets 1 even with the
    // tag, and a client already at 9.0.0 gets 0. Forced ignores the tag but not the version, with
    // 9.0 counting as 9.0.0. Review is silenced by its own tag, review-9.0.0.
    const Case cases[] = {
        {UpdateOffer::None, "5.9", "", 0},
        {UpdateOffer::None, "1.0", "", 0},
        {UpdateOffer::Newer, "5.9", "", 2},
        {UpdateOffer::Newer, "5.9", "release-9.0.0", 0},
        {UpdateOffer::Newer, "3.9", "release-9.0.0", 1},
        {UpdateOffer::Newer, "9.0.0", "", 0},
        {UpdateOffer::Forced, "5.9", "release-9.0.0", 1},
        {UpdateOffer::Forced, "9.0", "", 0},
        {UpdateOffer::Review, "5.9", "", 3},
        {UpdateOffer::Review, "5.9", "review-9.0.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.lastTag + " offer " + std::to_string(int(c.offer)));
        // The offer stays set on the server, so every row sets its own before calling.
        server.setUpdateOffer(c.offer);
        FormParams params{{"version", c.version}};
        // An empty tag is left out of the form rather than sent as an empty value.
        if (*c.lastTag) {
            params.set("lastTag", c.lastTag);
        }
        const base::Value reply = json(call("phoneclient/getUpdateInfo", params, kAppSecret));
        EXPECT_EQ(reply["type"].asInt64(), c.type);
        // The details come exactly when there is an offer, so type 0 must arrive without
        // configInfo.
        EXPECT_EQ(reply.contains("configInfo"), c.type != 0);
    }
}

TEST_F(ApiMethodsTest, FailoverHostListsApiBases) {
    // Before any login the list is asked for with the app secret alone. Unless told otherwise the
    // server names just its own API address.
    base::Value list = json(http.post(server.failoverUrl() + "/mcsurl/get", signedBody(withCommon({}), kAppSecret)));
    ASSERT_EQ(list["mcs_url_list"].size(), 1u);
    EXPECT_EQ(list["mcs_url_list"][0]["mcs_url"].asString(), server.apiUrl());
    EXPECT_EQ(server.lastRequest()->endpoint, server::Endpoint::Failover);

    // Replaces the default list. The order matters, as the reply must keep the first address
    // first; this one is only listed, not contacted by the test.
    server.setMcsUrls({"http://127.0.0.1:1/api", server.apiUrl()});
    server::Session session = server.signIn(kLina);
    // With a session the same call carries the session key and is signed with the member's secret,
    // and is accepted as well.
    base::Value two = json(http.post(server.failoverUrl() + "/mcsurl/get",
                                     signedBody(withCommon({{"session_key", session.sessionKey}}), session.secretKey)));
    ASSERT_EQ(two["mcs_url_list"].size(), 2u);
    EXPECT_EQ(two["mcs_url_list"][0]["mcs_url"].asString(), "http://127.0.0.1:1/api");

    // The API host does not answer it, nor the failover host anything else.
    EXPECT_EQ(json(call("mcsurl/get", {}, kAppSecret))["error_code"].asInt64(), 3);
    // A login sent to the failover host answers 3, the same code the API host gives for
    // mcsurl/get, so each host knows only its own methods.
    EXPECT_EQ(
        json(http.post(server.failoverUrl() + "/client/login",
                       signedBody(withCommon(loginParams("lina@kelvor.test", "lina2012")), kAppSecret)))["error_code"]
            .asInt64(),
        3);
}

} // namespace
} // namespace servertest
