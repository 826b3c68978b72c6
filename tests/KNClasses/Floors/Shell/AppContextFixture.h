#pragma once
// The application context on a fresh documents folder with the client's resources: members signed in and out
// as a login and a sign-out leave them, and where each member's databases lie.

#include "KNClasses/Floors/Shell/KSAppContext.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"

#include "platform/base/FileLocations.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace apptest {

class AppContextFixture : public ::testing::Test {
protected:
    AppContextFixture() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    }
    // Before the fixture goes: the services a test registers may hold its members.
    ~AppContextFixture() override { testsupport::restart<KSAppContext, KCMainUser>(); }

    static std::shared_ptr<KSAppContext> context() { return KSAppContext::shareAppContext(); }

    // A member with a session, as after a login.
    static void signIn(int64_t uid) {
        auto user = KCMainUser::sharedInstance();
        user->setUserId(uid);
        user->setSessionKey("session-" + std::to_string(uid));
        user->setUserSecretKey("secret-" + std::to_string(uid));
    }
    static void signOut() {
        KCMainUser::sharedInstance()->logout();
        context()->resetForUserLogout();
    }

    std::filesystem::path database(int64_t uid, const std::string& file) const {
        return dir.path() / "Documents" / "DB" / std::to_string(uid) / file;
    }

    testsupport::TempDir dir;
};

} // namespace apptest
