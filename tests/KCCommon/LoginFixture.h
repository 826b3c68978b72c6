#pragma once
// Signing in and out against the stand-in server: the API fixture without a member signed in at the start,
// a fresh send queue, per-user store, page query and cookie store per test, and helpers that log in through
// KCClientLoginRequest and leave a post frozen for a member. Each test leaves no member, hook, cookie or
// settings key behind.

#include "tests/KCCommon/ApiFixture.h"
#include "tests/KCCommon/SendQueueTestPost.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/FileManager.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logintest {

// The world's members (server/world) and the one the server signs out at every refresh.
struct Member {
    int64_t uid;
    const char* account;
    const char* password;
};
inline constexpr Member kXiaoming{200000001, "xiaoming@kelvor.test", "xiaoming123"};
inline constexpr Member kLina{200000002, "lina@kelvor.test", "lina2012"};
inline constexpr Member kSignedOut{200000006, "wangfang@kelvor.test", "wangfang66"};

class LoginFixture : public apitest::ApiFixture {
protected:
    // Settings keys that a login or sign-out writes, app-wide or per member.
    static constexpr std::string_view kSharedKeys[] = {"lastUserAccount", "loginedUserAccountList",
                                                       "kSound_preference_public", "kVibration_preference_public",
                                                       "vip_click_url"};

    LoginFixture() {
        resetProcessState();
        base::Lifecycle::sharedInstance().becomeActive();
    }
    ~LoginFixture() override { resetProcessState(); }

    // No member signed in at the start (the API fixture signs one in).
    void SetUp() override { NetvaneFixture::SetUp(); }

    static void resetProcessState() {
        testsupport::restart<KCMainSendQueue, KCDataPersistenceAssistant>();
        KCLoginSuccessSteps::install(nullptr);
        TesselSettings::shareInstance().additionalQuery().clear();
        net::CookieStore::sharedInstance().deleteAllCookies();
        auto& defaults = base::UserDefaults::standardUserDefaults();
        for (std::string_view key : kSharedKeys) {
            defaults.removeObjectForKey(key);
        }
    }

    static std::string md5(std::string_view password) { return NSStringEx::md5(password).value_or(""); }

    // A request whose callbacks record into `calls` (onLoginSuccess as the completion).
    std::shared_ptr<KCClientLoginRequest> request(const std::shared_ptr<apitest::Calls>& calls) {
        auto login = KCClientLoginRequest::create();
        login->setOnLoginSuccess([calls](const base::Value& reply) {
            ++calls->completions;
            calls->reply = reply;
        });
        login->setOnError([calls](const KCError& error) {
            ++calls->errors;
            calls->error = error;
        });
        return login;
    }

    // Logs the member in and waits for the outcome.
    std::shared_ptr<apitest::Calls> login(const Member& member) {
        auto calls = std::make_shared<apitest::Calls>();
        request(calls)->loginWithAccount(member.account, md5(member.password), false, std::nullopt);
        waitFor(*calls);
        return calls;
    }

    // The automatic login of a start: the stored session is refreshed.
    std::shared_ptr<apitest::Calls> refreshSession() {
        auto calls = std::make_shared<apitest::Calls>();
        request(calls)->getClientInfo();
        waitFor(*calls);
        return calls;
    }

    // The member had a post that failed without a network and was saved at the last sign-out; afterwards
    // nobody is signed in and the process is fresh (new send queue).
    void freezePostFor(const Member& member, const std::string& status) {
        const server::Session live = server.signIn(member.uid);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(member.uid);
        user->setSessionKey(live.sessionKey);
        user->setUserSecretKey(live.secretKey);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
        SendQueueTestPost::queue("status/set", base::Dictionary{{"status", base::Value(status)}}, status);
        advanceBy(KCMainSendQueue::kNotReachableDelay + 0.1);
        KCMainSendQueue::sharedMainQueue()->saveSendQueue();
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        runUntilIdle();
        testsupport::restart<KCMainSendQueue>();
        user->logout();
    }

    // Titles of the posts the send queue lists.
    static std::vector<std::string> queuedTitles() {
        std::vector<std::string> titles;
        for (const auto& state : KCMainSendQueue::sharedMainQueue()->listAllPostOperations()) {
            titles.push_back(state->title());
        }
        return titles;
    }

    static std::optional<std::string> cookie(std::string_view name) {
        for (const auto& stored : net::CookieStore::sharedInstance().cookies()) {
            if (stored.name == name) {
                return stored.value;
            }
        }
        return std::nullopt;
    }

    static base::Value pageQuery(std::string_view key) {
        return TesselSettings::shareInstance().additionalQuery().find(key);
    }

    std::filesystem::path archiveOf(int64_t uid) const {
        return dir.path() / "Documents" / std::to_string(uid) / KCMainUser::kArchiveFileName;
    }
};

} // namespace logintest
