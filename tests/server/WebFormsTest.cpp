// The forms of the stand-in's web host that a person fills in inside the client: the phone binding binds only a
// well-formed number of a known member, the feedback keeps only a text of a sensible length, the registration
// and password forms lead to their text message only when sent well, the sign-in form returns only to the
// host's own pages, and a grant is only ever the authorise form's post; and the apps centre's icons and the
// site's style sheet.

#include "tests/server/StandInFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using servertest::HttpReply;

// These tests post plain, unsigned form bodies straight to the web host, unlike the fixture's API
// helpers, which sign theirs. Each test gets a freshly started server, so the lists it reads back
// hold only what that test sent.
class WebFormsTest : public servertest::StandInFixture {
protected:
    std::string web(const std::string& path) const { return server.baseUrl(server::Endpoint::Web) + path; }
};

TEST_F(WebFormsTest, ThePhoneFormBindsOnlyAWellFormedNumberOfAKnownMember) {
    std::vector<uint64_t> bound;
    // The callback appends to a local vector, so a binding made by any request in this test shows
    // up in the final comparison.
    server.webHost().setMobileBinding([&bound](uint64_t uid) { bound.push_back(uid); });
    const std::string me = std::to_string(servertest::kXiaoming);

    const HttpReply form = http.get(web("/redirect/3g/bindmobile?id=" + me));
    EXPECT_EQ(form.status, 200);
    // The id from the link has to travel on in the form, since the post below names the member by
    // that field.
    EXPECT_NE(form.body.find("name=\"id\" value=\"" + me + "\""), std::string::npos) << form.body;
    EXPECT_NE(form.body.find("method=\"post\""), std::string::npos);
    EXPECT_TRUE(bound.empty()) << "showing the form binds nothing";

    // Each number breaks one condition: none at all, ten digits, eleven digits beginning with 2,
    // and eleven characters ending in a letter. The next two send a good number with an unknown id
    // and with no id. Only the last row is right in both, and it comes last so that the earlier
    // ones are refused with nothing yet bound.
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
        // A refusal is still a page with status 200, so only the text in the body tells the cases
        // apart.
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find(c.answer), std::string::npos) << reply.body;
    }
    // Comparing the whole vector proves both that the good case bound the member and that the six
    // refused ones reported nothing.
    EXPECT_EQ(bound, std::vector<uint64_t>{servertest::kXiaoming});

    // What the form sends back is shown as text, not as markup.
    const HttpReply hostile = http.get(web("/redirect/3g/bindmobile?id=%22%3E%3Cscript%3E"));
    // The id decodes to "><script>, which would close the quoted value attribute and open an
    // element if it were put into the page unescaped.
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos) << hostile.body;
}

TEST_F(WebFormsTest, FeedbackIsKeptOnlyWhenItHasTextWithinItsLimit) {
    EXPECT_NE(http.post(web("/help/guestbook.do"), "content=").body.find("请先写下"), std::string::npos);
    // The text is 10001 characters long, and either answer accepted below means that it was
    // refused.
    const HttpReply tooLong = http.post(web("/help/guestbook.do"), "content=" + std::string(10001, 'a'));
    // Refused by the form's limit or by the listener's bound on a form's size.
    EXPECT_TRUE(tooLong.status == 413 || tooLong.body.find("请先写下") != std::string::npos) << tooLong.status;
    EXPECT_NE(http.post(web("/help/guestbook.do"), "content=%E5%BE%88%E5%A5%BD%E7%94%A8").body.find("感谢"),
              std::string::npos);
    // The escaped bytes are the UTF-8 form of these three characters. As the only entry, it also
    // shows that neither the empty nor the overlong text was stored.
    EXPECT_EQ(server.webHost().feedback(), std::vector<std::string>{"很好用"});
}

TEST_F(WebFormsTest, TheRegistrationAndPasswordFormsLeadToTheTextMessageOnlyWhenSentWell) {
    for (const char* path : {"/register", "/reset_password"}) {
        const HttpReply form = http.get(web(path));
        EXPECT_NE(form.body.find("method=\"post\""), std::string::npos) << form.body;
        // Showing the form must not offer the sms: link yet; the cases below get it only in answer
        // to a valid post.
        EXPECT_EQ(form.body.find("sms:"), std::string::npos) << "the text message comes once the form is sent";
    }
    // The number 13800000001 is well formed but is already a login of the built-in world, so it is
    // told apart from a malformed one. In the password rows %40 stands for @, and an empty account
    // gets the same answer as an unknown one.
    struct Case {
        const char* path;
        const char* body;
        const char* answer;
    } cases[] = {
        {"/register", "mobile=", "请输入11位手机号"},
        {"/register", "mobile=2390000000x", "请输入11位手机号"},
        {"/register", "mobile=13800000001", "已注册"},
        {"/register", "mobile=13912345678", "sms:1069009988"},
        {"/reset_password", "account=", "没有这个帐号"},
        {"/reset_password", "account=nobody%40kelvor.test", "没有这个帐号"},
        {"/reset_password", "account=xiaoming%40kelvor.test", "sms:1069009988"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        const HttpReply reply = http.post(web(c.path), c.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find(c.answer), std::string::npos) << reply.body;
    }
    // One number and one member are recorded, although seven forms were posted: a refused form
    // leaves no trace in either list.
    EXPECT_EQ(server.webHost().registrations(), std::vector<std::string>{"13912345678"});
    EXPECT_EQ(server.webHost().passwordResets(), std::vector<uint64_t>{servertest::kXiaoming});
    // A notice never carries the sender's markup.
    const HttpReply hostile = http.post(web("/register"), "mobile=%3Cscript%3E");
    // This value also fails the number check, so the test covers the notice shown for a refused
    // number.
    EXPECT_EQ(hostile.body.find("<script>"), std::string::npos) << hostile.body;
}

TEST_F(WebFormsTest, TheSignInFormReturnsOnlyToThisHostAndAGrantIsOnlyThePostOfTheAuthoriseForm) {
    // The first two rows fail on the password. The third returns to a path on this host with its
    // query intact, "?client_id=c1" included. The last two sign in well but ask for another site,
    // once by a full address and once as "//elsewhere.test/", which starts with a slash like a
    // local path yet which a browser reads as another host; both end on the default page instead.
    struct Case {
        const char* body;
        const char* location; // empty: the form again, with no ticket
    } cases[] = {
        {"email=xiaoming%40kelvor.test&password=wrong&from=%2Foauth%2Fv2%2Fauthorize", ""},
        {"email=xiaoming%40kelvor.test&password=&from=%2F", ""},
        {"email=xiaoming%40kelvor.test&password=xiaoming123&from=%2Foauth%2Fv2%2Fauthorize%3Fclient_id%3Dc1",
         "/oauth/v2/authorize?client_id=c1"},
        {"email=13800000001&password=xiaoming123&from=http%3A%2F%2Felsewhere.test%2F", "/mlogin/auth/done"},
        {"email=13800000001&password=xiaoming123&from=%2F%2Felsewhere.test%2F", "/mlogin/auth/done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const HttpReply reply = http.post(web("/mlogin/auth/login"), c.body);
        EXPECT_EQ(reply.header("Location"), c.location);
        // The cookie and the redirect go together: a failed sign-in must set no cookie, and a good
        // one must set it even when its return address was replaced.
        EXPECT_EQ(reply.header("Set-Cookie").empty(), std::string(c.location).empty());
        if (std::string(c.location).empty()) {
            EXPECT_NE(reply.body.find("name=\"password\""), std::string::npos) << reply.body;
        }
    }

    // The ticket is taken from the host directly, so the rest of the test doesn't depend on the
    // sign-in form or on cookies; it is passed as "sid".
    const std::string ticket = server.webHost().signIn(servertest::kXiaoming);
    // The address is itself a parameter value, so its colon and slashes are escaped before it is
    // joined into the query and the form bodies below.
    const std::string redirect =
        "redirect_uri=" + httplib::detail::encode_query_param(web("/oauth/login_success.html"));
    const HttpReply page =
        http.get(web("/oauth/v2/authorize?client_id=c1&scope=read_user&token_type=bearer&sid=" + ticket + "&" +
                     redirect + "&cancel_url=http%3A%2F%2Fx.test%2Fcancel"));
    EXPECT_NE(page.body.find("<form id=\"decide\" method=\"post\" action=\"/oauth/v2/grant\">"), std::string::npos)
        << page.body;
    // The page has to hand the ticket on in its form, because the grant is decided by the post
    // alone.
    EXPECT_NE(page.body.find("name=\"sid\" value=\"" + ticket + "\""), std::string::npos);
    // Without a ticket the page asks the member to sign in and comes back to itself.
    const HttpReply signIn = http.get(web("/oauth/v2/authorize?client_id=c1&" + redirect));
    // The ampersand appears as &amp; because the address stands inside an HTML attribute; a
    // browser turns it back into & when it submits the form.
    EXPECT_NE(signIn.body.find("name=\"from\" value=\"/oauth/v2/authorize?client_id=c1&amp;"), std::string::npos)
        << signIn.body;

    // This link carries the same ticket and redirect address as the post below, so the request
    // method is what makes the difference.
    EXPECT_NE(http.get(web("/oauth/v2/grant?client_id=c1&sid=" + ticket + "&" + redirect)).status, 200);
    EXPECT_TRUE(server.webHost().grants().empty()) << "a link gives no token away";
    const HttpReply granted = http.post(
        web("/oauth/v2/grant"), "client_id=c1&scope=read_user&token_type=bearer&sid=" + ticket + "&" + redirect);
    EXPECT_EQ(granted.status, 200);
    // This one is an assertion that stops the test, since the lines after it index the first
    // grant.
    ASSERT_EQ(server.webHost().grants().size(), 1u);
    EXPECT_EQ(server.webHost().grants()[0].uid, servertest::kXiaoming);
    // The token follows a #, in the fragment of the address, which a browser keeps to itself and
    // doesn't send to the server.
    EXPECT_NE(granted.body.find("#access_token=" + server.webHost().grants()[0].accessToken), std::string::npos);
}

TEST_F(WebFormsTest, TheAppsCentreShowsEachAppWithItsIconAndPage) {
    const HttpReply centre = http.get(web("/?access_version=1"));
    for (const char* slug : {"games", "music", "reading"}) {
        SCOPED_TRACE(slug);
        EXPECT_NE(centre.body.find(std::string("/apps/icon/") + slug + ".svg"), std::string::npos) << centre.body;
        EXPECT_NE(centre.body.find(std::string("href=\"/apps/") + slug + "\""), std::string::npos);
        const HttpReply icon = http.get(web(std::string("/apps/icon/") + slug + ".svg"));
        EXPECT_EQ(icon.status, 200);
        // The icon's type is compared whole, while the style sheet's type further down may be
        // followed by a charset.
        EXPECT_EQ(icon.header("Content-Type"), "image/svg+xml");
        EXPECT_TRUE(icon.body.starts_with("<svg")) << icon.body;
        EXPECT_EQ(http.get(web(std::string("/apps/") + slug)).status, 200);
    }
    // The site's own style sheet lays the rows out.
    const HttpReply sheet = http.get(web("/css/min.client.kelvor.css"));
    EXPECT_EQ(sheet.status, 200);
    EXPECT_TRUE(sheet.header("Content-Type").starts_with("text/css"));
    EXPECT_NE(sheet.body.find(".kv-app"), std::string::npos);
    // Unknown names must give 404 rather than a default: another style sheet, an app that isn't
    // listed, and a listed app with the wrong extension.
    EXPECT_EQ(http.get(web("/css/other.css")).status, 404);
    EXPECT_EQ(http.get(web("/apps/icon/chess.svg")).status, 404);
    EXPECT_EQ(http.get(web("/apps/icon/games.png")).status, 404);
}

} // namespace
