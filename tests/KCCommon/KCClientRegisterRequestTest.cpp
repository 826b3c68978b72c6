// Registration by phone against the stand-in server: the SMS code, the account with its generated password and
// the sign-in with it, the new member's name check and first password; and how the code step reads the replies.
#include "tests/KCCommon/LoginFixture.h"

#include "KCCommon/KCChangePasswordRequest.h"
#include "KCCommon/KCClientRegisterRequest.h"
#include "KCCommon/KCUserFullSimpleInfoRequest.h"
#include "KCCommon/KCValidateNameRequest.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/Json.h"

#include "server/api/AccountsApi.h"

namespace logintest {
namespace {

using RegisterResult = KCClientRegisterRequest::RegisterResult;
using server::AccountsApi;

// Has no account when a test begins. Once a test has registered it, asking for another code is
// refused with kNumberRegisteredCode.
constexpr const char* kNewNumber = "13912345678";

// Unreadable text is reported together with the text itself, and a default value is returned so
// that the calling test can go on to its own checks.
base::Value json(std::string_view text) {
    auto read = base::Json::read(text);
    EXPECT_TRUE(read) << text;
    return std::move(read).value_or(base::Value());
}

class KCClientRegisterRequestTest : public LoginFixture {
protected:
    // Sends with `send` and waits for the request's callbacks.
    template <class Request, class Send>
    std::shared_ptr<apitest::Calls> call(const std::shared_ptr<Request>& request, Send send) {
        // The callbacks are recorded before the request is sent, so that no reply can be missed. A
        // temporary from create() lives until this function has returned, so the request outlasts
        // the wait.
        auto calls = record(*request);
        send(*request);
        waitFor(*calls);
        return calls;
    }

    std::shared_ptr<apitest::Calls> getVerifyCode(const std::string& number) {
        return call(KCClientRegisterRequest::create(),
                    [&](KCClientRegisterRequest& request) { request.registerGetVerifyCode(number); });
    }
    // The password is given as an empty text, because the server generates one at this step. It
    // may not be left out: with nullopt the request would not be sent at all.
    std::shared_ptr<apitest::Calls> registerNumber(const std::string& number, const std::string& code) {
        return call(KCClientRegisterRequest::create(),
                    [&](KCClientRegisterRequest& request) { request.registerWithAccount(number, "", code); });
    }

    // Code, account and sign-in with the generated password, as the two registration screens do them.
    std::string registerAndSignIn(const std::string& number) {
        // The helper returns a value, and the ASSERT macros can only be used in functions
        // returning void. Failures are therefore noted with EXPECT and the helper runs on.
        EXPECT_EQ(getVerifyCode(number)->completions, 1);
        auto made = registerNumber(number, std::string(AccountsApi::kSmsCode));
        EXPECT_EQ(KCClientRegisterRequest::registerResult(made->reply), RegisterResult::Registered);
        // Without a generated password the helper goes on with an empty text, so the sign-in below
        // fails visibly instead of an empty optional being dereferenced.
        const std::string password = KCClientRegisterRequest::initialPassword(made->reply).value_or("");
        auto calls = std::make_shared<apitest::Calls>();
        // The registration reply holds the password as plain text, while the login takes its MD5
        // digest.
        request(calls)->loginWithAccount(number, md5(password), false, std::nullopt);
        waitFor(*calls);
        EXPECT_EQ(calls->completions, 1);
        return password;
    }

    // The new password comes first and the old one second. Both are strings, so swapped arguments
    // would compile. Unlike the login, this call takes the texts themselves and not their digests.
    std::shared_ptr<apitest::Calls> changePassword(const std::string& newPassword, const std::string& oldPassword) {
        return call(KCChangePasswordRequest::create(),
                    [&](KCChangePasswordRequest& request) { request.changePassword(newPassword, oldPassword); });
    }
};

TEST_F(KCClientRegisterRequestTest, ANumberIsRegisteredWithItsCodeAndSignsInWithTheGeneratedPassword) {
    // A member of an earlier stay left a secret behind: the registration still signs as the application.
    KCMainUser::sharedInstance()->setUserSecretKey(std::string(32, 'a'));

    auto code = getVerifyCode(kNewNumber);
    // The text after the assertion is only evaluated when it fails, so the error is not touched on
    // success, when there is none.
    ASSERT_EQ(code->completions, 1) << code->error->titleForError();
    EXPECT_TRUE(KCClientRegisterRequest::isVerifyCodeSent(code->reply));
    auto sent = server.lastRequest("register/getVerifyCode");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->signedWithAppSecret);
    EXPECT_EQ(sent->params.get("phone_num"), kNewNumber);
    EXPECT_EQ(sent->params.get("uniq_id"), UIDeviceIdentifierAddition::macAddress());
    EXPECT_FALSE(sent->params.has("session_key"));

    // A wrong code still completes the request: the refusal is a status inside the reply and the
    // error callback stays silent. A caller has to ask registerResult before it treats a
    // completion as a new account.
    auto wrong = registerNumber(kNewNumber, "11111");
    ASSERT_EQ(wrong->completions, 1);
    EXPECT_EQ(KCClientRegisterRequest::registerResult(wrong->reply), RegisterResult::WrongCode);
    EXPECT_EQ(KCClientRegisterRequest::registerMessage(wrong->reply), "验证码错误");

    // Held in a variable because the account, password and code kept by the request are read after
    // the call.
    auto registration = KCClientRegisterRequest::create();
    auto made = call(registration, [](KCClientRegisterRequest& r) {
        r.registerWithAccount(kNewNumber, "kept", std::string(AccountsApi::kSmsCode));
    });
    ASSERT_EQ(made->completions, 1);
    EXPECT_EQ(KCClientRegisterRequest::registerResult(made->reply), RegisterResult::Registered);
    EXPECT_EQ(registration->account(), kNewNumber);
    EXPECT_EQ(registration->passwordNoMD5(), "kept");
    EXPECT_EQ(registration->verifyCode(), std::string(AccountsApi::kSmsCode));
    sent = server.lastRequest("register/noPassword");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->signedWithAppSecret);
    EXPECT_EQ(sent->params.get("verify_code"), std::string(AccountsApi::kSmsCode));
    // Goes through each parameter instead of one named key, so the text would be found under any
    // name.
    for (const auto& [key, value] : sent->params.entries()) {
        EXPECT_NE(value, "kept") << key << ": the clear password never leaves the device";
    }

    const auto password = KCClientRegisterRequest::initialPassword(made->reply);
    ASSERT_TRUE(password && !password->empty());
    auto calls = std::make_shared<apitest::Calls>();
    request(calls)->loginWithAccount(kNewNumber, md5(*password), false, std::nullopt);
    waitFor(*calls);
    ASSERT_EQ(calls->completions, 1) << calls->error->titleForError();
    const auto user = KCMainUser::sharedInstance();
    // The id given at registration and the id of the member signed in must be the same, which ties
    // the two steps to one account.
    EXPECT_EQ(user->userId(), made->reply["uid"].asInt64());
    EXPECT_TRUE(user->checkIsNewUser());

    // The number has an account now: its code is refused, and the login screen takes over.
    auto again = getVerifyCode(kNewNumber);
    // This refusal arrives as an error, unlike the wrong code above, which came as a completed
    // reply with a status.
    ASSERT_EQ(again->errors, 1);
    EXPECT_EQ(again->error->code(), KCClientRegisterRequest::kNumberRegisteredCode);
}

TEST_F(KCClientRegisterRequestTest, TheServerAnswersEveryOutcomeOfTheCodeStep) {
    // The gateway cannot reach the number: the reply says so, and the code step offers the resend at once.
    auto unreachable = getVerifyCode(std::string(AccountsApi::kUnreachablePrefix) + "12345678");
    // The request completes although no message went out, so a completion alone does not mean that
    // a code is on its way.
    ASSERT_EQ(unreachable->completions, 1);
    EXPECT_FALSE(KCClientRegisterRequest::isVerifyCodeSent(unreachable->reply));

    struct Case {
        const char* number;
        RegisterResult result;
    };
    // Each row sends the code the server accepts, so the difference in the results comes from the
    // number alone. The last number has ten digits and a letter, which passes a check of the
    // length but not one of the digits.
    const Case cases[] = {
        {"13800000001", RegisterResult::SignInInstead}, // a member of the world
        {"13912340000", RegisterResult::CodeNotValid},  // no code was sent to it
        {"1391234567x", RegisterResult::Refused},       // eleven characters, not a number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto made = registerNumber(c.number, std::string(AccountsApi::kSmsCode));
        ASSERT_EQ(made->completions, 1);
        EXPECT_EQ(KCClientRegisterRequest::registerResult(made->reply), c.result);
        // The message is part of how a refusal is recognised: the same status with no message, or
        // an empty one, would be read as a successful registration.
        EXPECT_FALSE(KCClientRegisterRequest::registerMessage(made->reply).empty());
    }
}

TEST_F(KCClientRegisterRequestTest, ErrorsReachTheCallerUnshown) {
    // 10001 is a code that other requests show as a heads-up message.
    server.failNext("register/getVerifyCode", server::Fault::error(10001, "账号不存在"));
    auto failed = getVerifyCode(kNewNumber);
    ASSERT_EQ(failed->errors, 1);
    EXPECT_EQ(failed->error->code(), 10001);
    EXPECT_TRUE(shown->headsUps().empty());
}

TEST_F(KCClientRegisterRequestTest, NothingIsSentWithoutEveryPart) {
    auto request = KCClientRegisterRequest::create();
    auto calls = record(*request);
    request->registerGetVerifyCode(std::nullopt);
    request->registerWithAccount(std::nullopt, "", "20130");
    // Only nullopt counts as a missing password. The empty text in the calls around this one is a
    // valid argument, and registerNumber depends on that.
    request->registerWithAccount(kNewNumber, std::nullopt, "20130");
    request->registerWithAccount(kNewNumber, "", std::nullopt);
    settle();
    EXPECT_EQ(calls->total(), 0);
    EXPECT_TRUE(server.requests().empty());
    // Two of the calls above did pass a number. The request keeps its fields only once all parts
    // are there, so none of it is stored.
    EXPECT_FALSE(request->account());
}

TEST_F(KCClientRegisterRequestTest, TheCodeStepReadsTheReplies) {
    struct Case {
        const char* reply;
        RegisterResult result;
    };
    // The status is understood as a number and as text, so -5 and "-5" give the same result. -5 is
    // a wrong code, -1 sends the member to the sign-in, -1009 is a code that is not valid, and -3
    // falls to the general refusal. A reply with no status at all also reads as registered.
    const Case cases[] = {
        {R"({"status":0,"msg":"","password":"ab12cd34"})", RegisterResult::Registered},
        {R"({"status":-5,"msg":"验证码错误"})", RegisterResult::WrongCode},
        {R"({"status":"-5","msg":"验证码错误"})", RegisterResult::WrongCode},
        {R"({"status":-1,"msg":"已注册"})", RegisterResult::SignInInstead},
        {R"({"status":-1009,"msg":"过期"})", RegisterResult::CodeNotValid},
        {R"({"status":-3,"msg":"号码无效"})", RegisterResult::Refused},
        // A failure without a message counts as success.
        {R"({"status":-5})", RegisterResult::Registered},
        {R"({"status":-5,"msg":null})", RegisterResult::Registered},
        {R"({"status":-5,"msg":""})", RegisterResult::Registered},
        {R"({"msg":"无状态"})", RegisterResult::Registered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(KCClientRegisterRequest::registerResult(json(c.reply)), c.result);
    }

    EXPECT_EQ(KCClientRegisterRequest::initialPassword(json(R"({"password":"ab12cd34"})")), "ab12cd34");
    // A password made of digits may arrive as a JSON number. It is turned into text, because the
    // sign-in needs the digest of exactly these characters.
    EXPECT_EQ(KCClientRegisterRequest::initialPassword(json(R"({"password":20130612})")), "20130612");
    EXPECT_FALSE(KCClientRegisterRequest::initialPassword(json(R"({"password":null})")));

    struct Sent {
        const char* reply;
        bool sent;
    };
    // Only 1, as number or text, means that a code was sent. Another number such as 2, or no
    // result at all, counts as not sent.
    const Sent sent[] = {
        {R"({"result":1})", true}, {R"({"result":"1"})", true}, {R"({"result":0})", false}, {R"({"result":2})", false},
        {R"({})", false},
    };
    for (const auto& c : sent) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(KCClientRegisterRequest::isVerifyCodeSent(json(c.reply)), c.sent);
    }
}

TEST_F(KCClientRegisterRequestTest, TheNewMemberHasTheNameCheckedAndSetsAPassword) {
    // The generated password is kept because the change further down must name it as the old one.
    const std::string generated = registerAndSignIn(kNewNumber);

    auto nameCheck = [&](const std::string& name) {
        return call(KCValidateNameRequest::create(),
                    [&](KCValidateNameRequest& request) { request.validateName(name); });
    };
    EXPECT_EQ(nameCheck("王小明")->completions, 1);
    auto sent = server.lastRequest("register/validateName");
    ASSERT_TRUE(sent);
    // A member is signed in at this point, yet the name check is signed as the application and
    // carries no session key, just like the registration requests.
    EXPECT_TRUE(sent->signedWithAppSecret);
    EXPECT_FALSE(sent->params.has("session_key"));
    EXPECT_EQ(sent->params.get("name"), "王小明");
    auto refused = nameCheck("Tom");
    ASSERT_EQ(refused->errors, 1);
    EXPECT_EQ(refused->error->code(), AccountsApi::kBadName);
    EXPECT_EQ(refused->error->titleForError(), "请填写真实中文姓名");

    // A wrong old password is a common error: it shows, and reaches the caller.
    auto wrong = changePassword("newpass88", "not-it");
    ASSERT_EQ(wrong->errors, 1);
    EXPECT_EQ(wrong->error->code(), AccountsApi::kWrongOldPassword);
    // Exactly one heads-up, so the error is shown once and also handed to the caller. A handler
    // that showed it again would tell the member twice.
    EXPECT_EQ(shown->headsUps().size(), 1u);

    // The member never saw the generated password; the password screen sends it as the old one.
    auto changed = changePassword("newpass88", generated);
    ASSERT_EQ(changed->completions, 1) << changed->error->titleForError();
    sent = server.lastRequest("user/changePassword");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->params.get("old_password"), generated);
    EXPECT_EQ(sent->params.get("new_password"), "newpass88");
    EXPECT_EQ(sent->params.get("vc_flag"), "0");
    EXPECT_EQ(sent->params.get("session_key"), KCMainUser::sharedInstance()->sessionKey());
    // The member's id is signed and the server's is unsigned, so the cast keeps the comparison
    // between equal types.
    EXPECT_EQ(sent->uid, static_cast<uint64_t>(*KCMainUser::sharedInstance()->userId()));

    // Signs in with both passwords to show that the server really replaced the old one. The
    // refusal has the same code, 10002, as any other wrong password.
    auto withOld = std::make_shared<apitest::Calls>();
    request(withOld)->loginWithAccount(kNewNumber, md5(generated), false, std::nullopt);
    waitFor(*withOld);
    ASSERT_EQ(withOld->errors, 1);
    EXPECT_EQ(withOld->error->code(), 10002);
    auto withNew = std::make_shared<apitest::Calls>();
    request(withNew)->loginWithAccount(kNewNumber, md5("newpass88"), false, std::nullopt);
    waitFor(*withNew);
    EXPECT_EQ(withNew->completions, 1);
}

TEST_F(KCClientRegisterRequestTest, TheNewMemberStaysNewUntilNameAndSchoolAreStored) {
    registerAndSignIn(kNewNumber);
    // The same member object is held over both refreshes below, so the checks also rely on the
    // refresh updating that object in place.
    const auto user = KCMainUser::sharedInstance();
    const auto uid = user->userId();

    // The automatic login of the next start keeps the guide going.
    ASSERT_EQ(refreshSession()->completions, 1);
    EXPECT_EQ(user->userId(), uid);
    EXPECT_TRUE(user->checkIsNewUser());

    auto filled = call(KCUserFullSimpleInfoRequest::create(), [](KCUserFullSimpleInfoRequest& r) {
        r.fullUserSimpleInfo("李雷", KCSchoolBaseInfo("2001", "北京大学附属中学"));
    });
    ASSERT_EQ(filled->completions, 1);
    // The mark is read after another refresh, so the answer is the one that the next start of the
    // application would get.
    ASSERT_EQ(refreshSession()->completions, 1);
    EXPECT_FALSE(user->checkIsNewUser());
    EXPECT_EQ(user->userName(), "李雷");
}

TEST_F(KCClientRegisterRequestTest, AMemberOfTheWorldSignsInWithTheChangedPassword) {
    // The sign-in comes first because the change of password is sent with the session of the
    // member.
    ASSERT_EQ(login(kLina)->completions, 1);
    ASSERT_EQ(changePassword("lina-2013-new", kLina.password)->completions, 1);

    auto calls = std::make_shared<apitest::Calls>();
    request(calls)->loginWithAccount(kLina.account, md5("lina-2013-new"), false, std::nullopt);
    waitFor(*calls);
    ASSERT_EQ(calls->completions, 1) << calls->error->titleForError();
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), kLina.uid);
    EXPECT_EQ(KCMainUser::sharedInstance()->userName(), "李娜");
    // The fixture's record of this member still holds the old password, so this login has to fail.
    // For the same reason the sign-in above is written out instead of using login().
    EXPECT_EQ(login(kLina)->errors, 1);
}

} // namespace
} // namespace logintest
