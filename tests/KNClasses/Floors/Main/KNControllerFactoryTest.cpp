// The screen registry: classes registered by their features, names bound from the launch list, kept screens
// and initialisers with arguments.

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Main/KCStartupScreens.h"

#include "KCCommon/KCMainUser.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Registers small screen classes under names and checks what the factory builds from a name or
// from a full init info. An info carries the name, the initialiser to call, its arguments and a
// mode; a mode of 1 makes the factory keep the screen and give it back next time. The registry and
// the kept screens are static state of the factory, so the order of registering, creating and
// releasing within a test matters. The last tests go on to the launch list and the default
// content, which depends on the session.
class Plain : public KNBaseViewController {};

// Records what the initialiser received and how often it ran, which lets the tests tell a reused
// screen from a new one.
class ByName : public KNBaseViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& value) override {
        params = value;
        ++inits;
    }
    base::Value params;
    int inits = 0;
};

class KNControllerFactoryTest : public testsupport::ScreensTest {
protected:
    // Wraps the parameters as the single argument of initWithParams:. A null value still makes an
    // array of one element, which differs from passing no arguments at all.
    static KNControllerInitInfo byName(std::string name, base::Value params, int32_t mode) {
        return KNControllerInitInfo(std::move(name), std::string(KNControllerInitInfo::kInitWithParams),
                                    base::Array{std::move(params)}, mode);
    }
};

TEST_F(KNControllerFactoryTest, UnknownNamesAndMissingInitialisersGiveNoScreen) {
    EXPECT_EQ(KNControllerFactory::createControllerWithPath("newsfeed"), nullptr);
    KNControllerFactory::registerControllerWithURL("plain", KNControllerClass::of<Plain>("Plain"));
    // Plain does not open by name: it has no initWithParams:.
    EXPECT_EQ(KNControllerFactory::createControllerWithInfo(byName("plain", base::Value(), 0)), nullptr);
    // The same class opens by path, since a path asks for no initialiser.
    EXPECT_NE(std::dynamic_pointer_cast<Plain>(KNControllerFactory::createControllerWithPath("plain")), nullptr);
    // A class given by its name must be known already. Here it is not, so the call gives false and
    // the name x stays unbound.
    EXPECT_FALSE(KNControllerFactory::registerControllerWithURL("x", "NoSuchClass"));
    EXPECT_EQ(KNControllerFactory::registeredClass("x"), nullptr);
}

TEST_F(KNControllerFactoryTest, InitWithParamsGetsTheDictionaryOrNull) {
    KNControllerFactory::registerControllerWithURL("userhome", KNControllerClass::of<ByName>("ByName"));
    const base::Value params(base::Dictionary{{"uid", base::Value("5")}});
    const auto screen =
        std::dynamic_pointer_cast<ByName>(KNControllerFactory::createControllerWithInfo(byName("userhome", params, 0)));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->params, params);
    EXPECT_EQ(screen->inits, 1);
    EXPECT_TRUE(screen->isRegisteredForSkinChanges());

    // With an empty argument list the initialiser still runs once and receives null.
    const auto empty = std::dynamic_pointer_cast<ByName>(KNControllerFactory::createControllerWithInfo(
        KNControllerInitInfo("userhome", std::string(KNControllerInitInfo::kInitWithParams), {}, 0)));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->params.isNull());
    EXPECT_EQ(empty->inits, 1);
}

TEST_F(KNControllerFactoryTest, KeptScreensComeBackUntilTheContainerIsReleased) {
    KNControllerFactory::registerControllerWithURL("newsfeed", KNControllerClass::of<ByName>("Feed"));
    // Both kept requests give one object, and inits stays at 1, so the initialiser is not run
    // again on a reused screen. Holding first and byPath to the end also keeps their addresses in
    // use, so a new screen can't compare equal to them by chance.
    const auto first = KNControllerFactory::createControllerWithInfo(byName("newsfeed", base::Value(), 1));
    const auto second = KNControllerFactory::createControllerWithInfo(byName("newsfeed", base::Value(), 1));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::dynamic_pointer_cast<ByName>(second)->inits, 1);
    // By path the mode is 0: a new screen each time.
    const auto byPath = KNControllerFactory::createControllerWithPath("newsfeed");
    EXPECT_NE(byPath, first);
    EXPECT_NE(KNControllerFactory::createControllerWithPath("newsfeed"), byPath);

    // Releasing empties the factory's store but not the test's own pointer, so the next request
    // has to build another screen.
    KNControllerFactory::releaseContainer();
    EXPECT_NE(KNControllerFactory::createControllerWithInfo(byName("newsfeed", base::Value(), 1)), first);
}

TEST_F(KNControllerFactoryTest, ALaterRegistrationOfANameWins) {
    KNControllerFactory::registerControllerWithURL("publisher", KNControllerClass::of<Plain>("Plain"));
    KNControllerFactory::registerControllerWithURL("publisher", KNControllerClass::of<ByName>("ByName"));
    EXPECT_NE(std::dynamic_pointer_cast<ByName>(KNControllerFactory::createControllerWithPath("publisher")), nullptr);
    // Unregistering removes the name altogether; the earlier Plain registration does not come
    // back.
    KNControllerFactory::unRegisterControllerWithURL("publisher");
    EXPECT_EQ(KNControllerFactory::createControllerWithPath("publisher"), nullptr);
}

TEST_F(KNControllerFactoryTest, ClassesAreRecognisedByName) {
    KNControllerFactory::registerClass(KNControllerClass::of<ByName>("ByName"));
    // The screens are made directly and not by the factory, so the answer has to come from the
    // object's type. An unknown class name and a null screen both give false.
    const auto screen = KNBaseViewController::make<ByName>();
    const auto plain = KNBaseViewController::make<Plain>();
    EXPECT_TRUE(KNControllerFactory::isKindOfClass(screen.get(), "ByName"));
    EXPECT_FALSE(KNControllerFactory::isKindOfClass(plain.get(), "ByName"));
    EXPECT_FALSE(KNControllerFactory::isKindOfClass(screen.get(), "Unknown"));
    EXPECT_FALSE(KNControllerFactory::isKindOfClass(nullptr, "ByName"));
}

TEST_F(KNControllerFactoryTest, TheLaunchListBindsTheNamesWhoseClassesExist) {
    const auto& list = KCStartupScreens::viewControllerURLs();
    ASSERT_EQ(list.size(), 49u);
    EXPECT_EQ(list.front().classURL, "loginGuide");
    EXPECT_EQ(list.back().classURL, "KNLBSGroupMessageListViewController");

    KNControllerFactory::registerClass(KNControllerClass::of<ByName>("KNPublisherViewController"));
    // The result holds the names whose class was not found. Of the 49 names, 46 stay unbound,
    // which leaves the three checked below; newsfeed is among the unbound ones.
    const std::vector<std::string_view> unbound = KCStartupScreens::registerViewControllerURLs();
    EXPECT_EQ(unbound.size(), 46u);
    for (const std::string_view name : {"publisher", "publishblog", "mainViewController"}) {
        EXPECT_EQ(std::find(unbound.begin(), unbound.end(), name), unbound.end()) << name;
        EXPECT_NE(KNControllerFactory::registeredClass(name), nullptr) << name;
    }
    EXPECT_NE(std::find(unbound.begin(), unbound.end(), "newsfeed"), unbound.end());
}

TEST_F(KNControllerFactoryTest, TheDefaultContentFollowsTheSession) {
    const KNControllerInitInfo visitor = KNControllerInitInfo::defaultControllerInitInfo();
    EXPECT_EQ(visitor.classURL(), "hotshare");
    EXPECT_EQ(visitor.controllerMode(), 0);
    EXPECT_TRUE(visitor.action().empty());

    // Once the session key and the secret key are set, the same call gives newsfeed with mode 1 in
    // place of hotshare with mode 0.
    const auto user = KCMainUser::sharedInstance();
    user->setSessionKey("session");
    user->setUserSecretKey("secret");
    const KNControllerInitInfo member = KNControllerInitInfo::defaultControllerInitInfo();
    EXPECT_EQ(member.classURL(), "newsfeed");
    EXPECT_EQ(member.controllerMode(), 1);

    // The mode follows from the name when none is given: newsfeed is kept, friends is not.
    EXPECT_EQ(KNControllerInitInfo::controllerInitInfoWithClassURL("newsfeed", "", {}).controllerMode(), 1);
    EXPECT_EQ(KNControllerInitInfo::controllerInitInfoWithClassURL("friends", "", {}).controllerMode(), 0);
}

} // namespace
