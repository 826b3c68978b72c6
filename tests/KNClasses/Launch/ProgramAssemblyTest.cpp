// The program as `kelvor --client` assembles and launches it: every interface and screen name that the built
// code calls is installed, except those of subsystems not built yet. Those are listed by name in kNotBuiltYet
// below; the list only shrinks, and a name on it that is installed fails too, so it is taken off when its
// subsystem lands.
//
// Each wiring point is a name and a question "is it installed?". The slot lists are checked against the
// wiring headers themselves, so a new interface cannot go unlisted; the routes and the slots that each feature
// fills come from the assembly's list of features (its face, <Feature>Routes.h, and its module), and every
// feature folder with a face or a module is on that list.

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNChangepassowrdViewController.h"
#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNNavURLUtil.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationScreenKinds.h"
#include "KNClasses/Launch/KSAppLaunch.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/KCUserSession.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "tests/KCCommon/NetvaneFixture.h"
#include "tests/KNClasses/Launch/ProgramReset.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Wiring that the built code calls but whose subsystem is not built yet: an interface's name or "route <name>".
// Take a name off when its subsystem lands; never add one for a subsystem that exists.
const std::set<std::string, std::less<>> kNotBuiltYet = {
};

struct Wiring {
    std::string name;
    std::function<bool()> installed;
};

#define SLOT(Interface)                                                                                                \
    Wiring {                                                                                                           \
#Interface, [] { return Interface::current() != nullptr; }                                                     \
    }

// The member's services, which the features say how to make.
#define USER_SERVICE(Service)                                                                                          \
    Wiring {                                                                                                           \
        "KCUserSession " #Service, [] { return KCUserSession::provided<Service>(); }                                   \
    }

// The shell's and the accounts' interfaces.
std::vector<Wiring> subsystemInterfaces() {
    std::vector<Wiring> wiring;
    auto add = [&wiring](const std::vector<KCHookSlotEntry>& slots) {
        for (const KCHookSlotEntry& slot : slots) {
            wiring.push_back({std::string(slot.name), [isDefault = slot.isDefault] { return !isDefault(); }});
        }
    };
    add(KSShellHooks::slots());
    // What the features' modules fill in the layers below (the accounts' own interfaces among them).
    for (const KSFeatureModule& feature : KSAppLaunch::features()) {
        if (feature.slots) {
            add(feature.slots());
        }
    }
    return wiring;
}

// The interfaces that the shared floor fills for the lower layers. The member's chat services and the feed's
// voice store are per member: they are installed at a sign-in, not at launch.
std::vector<Wiring> installedInterfaces() {
    return {SLOT(KNMainScreenKinds),
            SLOT(KNNavigationScreenKinds),
            SLOT(KCLoginSuccessSteps),
            SLOT(KCSendQueueNotifyWindow),
            Wiring{"KLAlertPresenter", [] { return KLAlertPresenter::current() != nullptr; }},
            USER_SERVICE(KSMessageService),
            USER_SERVICE(KNNNewsFeedPersistenceService),
            USER_SERVICE(KSChatSessionService),
            USER_SERVICE(KNChatMucService),
            USER_SERVICE(KNChatPushService),
            USER_SERVICE(KCFriendHeadURLManager),
            USER_SERVICE(KSNetControlCenter),
            USER_SERVICE(KSChatMessageOutQueue),
            USER_SERVICE(KSChatController)};
}

// Names the built screens and the shell open through the screen registry.
std::vector<std::string> routesOpened() {
    std::vector<std::string> routes{
        std::string(KNLoginGuideViewController::kRegisterScreen),
        std::string(KNLoginGuideViewController::kMatchForUnRegScreen),
        std::string(KNLoginGuideViewController::kLoginScreen),
        std::string(KNLoginController::kFindPasswordScreen),
        std::string(KNCofirmRegisterViewController::kLoginScreen),
        std::string(KNChangepassowrdViewController::kLoginScreen),
        KNAccountsRouting::kLoginScreen,
        KNAccountsRouting::kLoginGuideScreen,
        KNAccountsRouting::kWebScreen,
        std::string(KNRegisterGuideManager::kLoginGuide),
        // The main container's first content (a visitor's, a member's), and the sign-in sheet and alert of
        // the root container.
        KNControllerInitInfo::defaultControllerInitInfo().classURL(),
        KNNavURLUtil::parse(KNNavURLUtil::defaultURL())->path.substr(1),
        "login",
        "loginGuide",
        // The friends list's page of a saved discussion group.
        "KNChatMucRoomInfoViewController",
        // A conversation's chat information.
        "KNChatMucSettingViewController",
    };
    // The routes of the features' faces.
    for (const KSFeatureModule& feature : KSAppLaunch::features()) {
        if (feature.routes) {
            for (const std::string_view name : feature.routes()) {
                routes.emplace_back(name);
            }
        }
    }
    for (int64_t step = 0; step <= 8; ++step) {
        for (const bool signedIn : {false, true}) {
            if (const auto route = KNRegisterGuideManager::routeForStep(step, signedIn)) {
                routes.emplace_back(*route);
            }
        }
    }
    return routes;
}

// The interfaces that a wiring header declares (classes that derive from their own slot).
std::set<std::string> declaredInterfaces(const std::string& header) {
    const auto bytes = base::AtomicFile::read(testsupport::sourcePath(header));
    const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    std::set<std::string> names;
    const std::regex declaration(R"(class\s+(\w+)\s*:\s*public\s+KCHookSlot<(\w+)>)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == (*it)[2]) {
            names.insert((*it)[1]);
        }
    }
    return names;
}

std::set<std::string> listedNames(const std::vector<KCHookSlotEntry>& slots) {
    std::set<std::string> names;
    for (const KCHookSlotEntry& slot : slots) {
        names.insert(std::string(slot.name));
    }
    return names;
}

class ProgramAssemblyTest : public netvanetest::NetvaneFixture {
protected:
    ProgramAssemblyTest() { launchtest::resetProgram(); }
    ~ProgramAssemblyTest() override { launchtest::resetProgram(); }

    // Installed, or on the list; not both.
    static void expectWired(const std::vector<Wiring>& wiring) {
        for (const Wiring& entry : wiring) {
            const bool listed = kNotBuiltYet.contains(entry.name);
            if (entry.installed()) {
                EXPECT_FALSE(listed) << entry.name << " is installed now: take it off kNotBuiltYet";
            } else {
                EXPECT_TRUE(listed) << entry.name << " is called but nothing installs it";
            }
        }
    }
};

TEST_F(ProgramAssemblyTest, TheSlotListsNameEveryInterface) {
    EXPECT_EQ(listedNames(KSShellHooks::slots()), declaredInterfaces("KNClasses/Floors/Shell/KSShellHooks.h"));
    EXPECT_EQ(listedNames(KNAccountsHooks::slots()), declaredInterfaces("KNClasses/Accounts/KNAccountsHooks.h"));
}

// A feature folder with a face or a module that the assembly leaves out would install nothing and go unchecked.
TEST_F(ProgramAssemblyTest, EveryFeatureWithAFaceOrModuleIsAssembled) {
    std::map<std::string, std::pair<bool, bool>> onDisk; // folder -> (has a face, has a module)
    // A floor may have a module too (the services it installs), but never a face.
    for (const char* storeys : {"KNClasses", "KNClasses/Floors"}) {
        for (const auto& entry : std::filesystem::directory_iterator(testsupport::sourcePath(storeys))) {
            const std::string folder = entry.path().filename().string();
            const bool face = std::filesystem::exists(entry.path() / (folder + "Routes.h"));
            const bool module = std::filesystem::exists(entry.path() / "Module" / (folder + "Module.h"));
            if (face || module) {
                onDisk[folder] = {face, module};
            }
        }
    }
    std::map<std::string, std::pair<bool, bool>> assembled;
    for (const KSFeatureModule& feature : KSAppLaunch::features()) {
        EXPECT_TRUE(assembled.emplace(std::string(feature.folder), std::pair{feature.routes != nullptr, true}).second)
            << feature.folder << " is assembled twice";
    }
    EXPECT_EQ(assembled, onDisk);
}

TEST_F(ProgramAssemblyTest, EveryHookAndInterfaceIsInstalled) {
    ASSERT_NO_FATAL_FAILURE(launchtest::assembleAndLaunch());
    expectWired(subsystemInterfaces());
    expectWired(installedInterfaces());
    // The start-up chain's default is the application context's own.
    EXPECT_TRUE(KSStartupChain::isDefault());
}

TEST_F(ProgramAssemblyTest, EveryScreenNameThatIsOpenedIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(launchtest::assembleAndLaunch());
    std::vector<Wiring> routes;
    for (const std::string& route : routesOpened()) {
        routes.push_back(
            {"route " + route, [route] { return KNControllerFactory::registeredClass(route) != nullptr; }});
    }
    expectWired(routes);
}

} // namespace
