// The forms of the stand-in's web host that a person fills in inside the client: the phone binding binds only a
// well-formed number of a known member, the feedback keeps only a text of a sensible length; and the apps
// centre's icons and the site's style sheet.

#include "tests/server/StandInFixture.h"

#include <gtest/gtest.h>

namespace {

using servertest::HttpReply;

class WebFormsTest : public servertest::StandInFixture {
protected:
    std::string web(const std::string& path) const { return server.baseUrl(server::Endpoint::Web) + path; }
};

TEST_F(WebFormsTest, ThePhoneFormBindsOnlyAWellFormedNumberOfAKnownMember) {
    std::vector<uint64_t> bound;
    server.webHost().setMobileBinding([&bound](uint64_t uid) { bound.push_back(uid); });
    const std::string me = std::to_string(servertest::kXiaoming);

    const HttpReply form = http.get(web("/redirect/3g/bindmobile?id=" + me));
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"id\" value=\"" + me + "\""), std::string::npos) << form.body;
    EXPECT_NE(form.body.find("method=\"post\""), std::string::npos);
    EXPECT_TRUE(bound.empty()) << "showing the form binds nothing";

    struct Case {
        std::string body;
        const char* answer;
    } cases[] = {
        {"id=" + me + "&mobile=", "请输入11位手机号"},
        {"id=" + me + "&mobile=1380013800", "请输入11位手机号"},
        {"id=" + me + "&mobile=23800138000", "请输入11位手机号"},
        {"id=" + me + "&mobile=1380013800x", "请输入11位手机号"},
        {"id=999&mobile=13800138000", "帐号有误"},
        {"mobile=13800138000", "帐号有误"},
        {"id=" + me + "&mobile=13800138000", "已绑定手机号 13800138000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const HttpReply reply = http.post(web("/redirect/3g/bindmobile"), c.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find(c.answer), std::string::npos) << reply.body;
    }
    EXPECT_EQ(bound, std::vector<uint64_t>{servertest::kXiaoming});

    // What the form sends back is shown as text, not as markup.
    const HttpReply hostile = http.get(web("/redirect/3g/bindmobile?id=%22%3E%3Cscript%3E"));
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos) << hostile.body;
}

TEST_F(WebFormsTest, FeedbackIsKeptOnlyWhenItHasTextWithinItsLimit) {
    EXPECT_NE(http.post(web("/help/guestbook.do"), "content=").body.find("请先写下"), std::string::npos);
    const HttpReply tooLong = http.post(web("/help/guestbook.do"), "content=" + std::string(10001, 'a'));
    // Refused by the form's limit or by the listener's bound on a form's size.
    EXPECT_TRUE(tooLong.status == 413 || tooLong.body.find("请先写下") != std::string::npos) << tooLong.status;
    EXPECT_NE(http.post(web("/help/guestbook.do"), "content=%E5%BE%88%E5%A5%BD%E7%94%A8").body.find("感谢"),
              std::string::npos);
    EXPECT_EQ(server.webHost().feedback(), std::vector<std::string>{"很好用"});
}

TEST_F(WebFormsTest, TheAppsCentreShowsEachAppWithItsIconAndPage) {
    const HttpReply centre = http.get(web("/?access_version=1"));
    for (const char* slug : {"games", "music", "reading"}) {
        SCOPED_TRACE(slug);
        EXPECT_NE(centre.body.find(std::string("/apps/icon/") + slug + ".svg"), std::string::npos) << centre.body;
        EXPECT_NE(centre.body.find(std::string("href=\"/apps/") + slug + "\""), std::string::npos);
        const HttpReply icon = http.get(web(std::string("/apps/icon/") + slug + ".svg"));
        EXPECT_EQ(icon.status, 200);
        EXPECT_EQ(icon.header("Content-Type"), "image/svg+xml");
        EXPECT_TRUE(icon.body.starts_with("<svg")) << icon.body;
        EXPECT_EQ(http.get(web(std::string("/apps/") + slug)).status, 200);
    }
    // The site's own style sheet lays the rows out.
    const HttpReply sheet = http.get(web("/css/min.client.kelvor.css"));
    EXPECT_EQ(sheet.status, 200);
    EXPECT_TRUE(sheet.header("Content-Type").starts_with("text/css"));
    EXPECT_NE(sheet.body.find(".kv-app"), std::string::npos);
    EXPECT_EQ(http.get(web("/css/other.css")).status, 404);
    EXPECT_EQ(http.get(web("/apps/icon/chess.svg")).status, 404);
    EXPECT_EQ(http.get(web("/apps/icon/games.png")).status, 404);
}

} // namespace
