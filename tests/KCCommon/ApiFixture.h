#pragma once
// The API request layers against the stand-in server on loopback: the HTTP engine's fixture (started server,
// manual clock, Wi-Fi, configuration pointed at the server) plus a member signed in on the server and in
// KCMainUser, a recording presenter for heads-up messages, a listener for the sign-in-again notice, and a
// fixed misc text. Each test leaves no signed-in member, hook or defaults key behind.

#include "tests/KCCommon/NetvaneFixture.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "KLBaseLibs/KLServerKVSource.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace apitest {

// What reached one call's callbacks.
struct Calls {
    int completions = 0;
    int errors = 0;
    base::Value reply;
    std::optional<KCError> error;
    int total() const { return completions + errors; }
};

class ApiFixture : public netvanetest::NetvaneFixture {
protected:
    static constexpr uint64_t kMember = 200000001;
    static constexpr const char* kMisc = ",0,1";

    ApiFixture() {
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        KLAlertPresenter::install(shown);
        KLTelemetry::setMiscSource([] { return std::string(kMisc); });
        signInAgain = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationShowAlertLogin, [this](const base::Notification& notice) {
                signInAgainCodes.push_back(notice.userInfo()["error_code"].asInt64().value_or(-1));
            });
    }
    ~ApiFixture() override {
        KLTelemetry::setMiscSource(nullptr);
        KLAlertPresenter::install(nullptr);
        KLServerKVSource::install(nullptr);
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    }
    void SetUp() override {
        NetvaneFixture::SetUp();
        session = server.signIn(kMember);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kMember));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
    }

    // Callbacks of a request (or assistant) that record into the returned calls.
    template <class Request> static std::shared_ptr<Calls> record(Request& request) {
        auto calls = std::make_shared<Calls>();
        request.setOnCompletion([calls](const base::Value& reply) {
            ++calls->completions;
            calls->reply = reply;
        });
        request.setOnError([calls](const KCError& error) {
            ++calls->errors;
            calls->error = error;
        });
        return calls;
    }

    // Runs until a callback ran or the sign-in-again notice came.
    void waitFor(const Calls& calls) {
        const size_t notices = signInAgainCodes.size();
        EXPECT_TRUE(runUntil([&] { return calls.total() > 0 || signInAgainCodes.size() > notices; }));
        settle();
    }

    server::Session session;
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
    std::vector<int64_t> signInAgainCodes;
    base::ObserverToken signInAgain;
};

} // namespace apitest
