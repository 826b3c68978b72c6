// The visitor's address-book screen of the login guide: what it says and where its button leads.

#include "KNClasses/Accounts/KNMatchForUnRegController.h"

#include "KNClasses/Accounts/KNAccountsWiring.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Shell/Main/KCStartupScreens.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace matchforunreg {

// Makes the visitor's screen by its route name, taps its button and reads which route it asks for.
// The fixture puts a recording navigation in the global hook, so the tap ends as a string in a
// list and no registration screen is opened. The screen must be registered before it is made by
// path, and it needs a window and a settled layout before the tap can be aimed.
class RecordingNavigation final : public KNAccountsNavigation {
public:
    // Just the route is kept; the parameters and the animation flag are ignored, so the test says
    // nothing about them.
    void pushFromRootViewController(const std::string& route, const base::Value&, bool) override {
        pushed.push_back(route);
    }
    std::vector<std::string> pushed;
};

class MatchForUnRegTest : public testsupport::ScreensTest {
protected:
    // The member's initialiser runs before this body although it is declared further down, so the
    // hook receives a finished object.
    MatchForUnRegTest() { KNAccountsNavigation::install(navigation); }
    // The screen leaves the window first, while the recording navigation is still installed.
    // Clearing the hook afterwards keeps this test's object from serving later tests.
    ~MatchForUnRegTest() override {
        window->setRootViewController(nullptr);
        KNAccountsNavigation::install(nullptr);
    }
    std::shared_ptr<RecordingNavigation> navigation = std::make_shared<RecordingNavigation>();
};

TEST_F(MatchForUnRegTest, TheGuidesRouteMakesTheScreenWhichLeadsToRegistration) {
    KNAccountsRouting::registerScreenClasses();
    KCStartupScreens::registerViewControllerURLs();
    const auto made =
        KNControllerFactory::createControllerWithPath(std::string(KNLoginGuideViewController::kMatchForUnRegScreen));
    const auto screen = std::dynamic_pointer_cast<KNMatchForUnRegController>(made);
    ASSERT_TRUE(screen) << "the login guide's name makes the screen";
    auto stack = ui::NavigationController::create(screen);
    stack->setNavigationBarHidden(true, false); // the screen draws its own bar
    window->setRootViewController(stack);
    runUntilIdle();
    EXPECT_EQ(screen->title(), "通讯录找好友");
    EXPECT_EQ(screen->explanationLabel()->text(), "注册凯沃网后，通讯录里已经在凯沃网的朋友会出现在这里");
    writePicture(*window, "match_for_unreg");
    const ui::View& button = *screen->registerButton();
    // The button's centre is converted to window coordinates, which is what the input takes, so
    // the tap follows the layout wherever it places the button.
    input().tap(button.convertPointTo({button.bounds().width() / 2, button.bounds().height() / 2}, nullptr));
    runUntilIdle();
    // Comparing the whole list also proves that one tap pushes one route.
    EXPECT_EQ(navigation->pushed, std::vector<std::string>{"KNRegisterViewController"});
}

} // namespace matchforunreg
