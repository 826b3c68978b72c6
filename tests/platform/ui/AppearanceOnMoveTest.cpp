// Screens whose views the client puts straight into a window hear that they appear and disappear; screens that
// a container, a presentation or their window speaks for hear it once, from there.
#include "platform/ui/ModalPresentation.h"
#include "platform/ui/NavigationController.h"
#include "tests/platform/ui/AppearanceLog.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testsupport::AppearanceLog;
using testsupport::LoggedScreen;

class AppearanceOnMoveTest : public testsupport::UiTest {
protected:
    AppearanceLog log;
    std::shared_ptr<ui::Window> window = showKeyWindow();
};

TEST_F(AppearanceOnMoveTest, AScreenAddedToAWindowAppearsAndRemovedDisappears) {
    auto screen = LoggedScreen::make("A", log);
    auto holder = ui::View::create(window->bounds());
    holder->addSubview(screen->view());
    EXPECT_TRUE(log.empty()) << "not in a window yet";
    window->addSubview(holder); // the screen's view arrives inside another view
    EXPECT_THAT(log, ElementsAre("A willAppear", "A didAppear"));
    window->addSubview(screen->view()); // a move within the window changes nothing
    EXPECT_EQ(log.size(), 2u);
    screen->view()->removeFromSuperview();
    EXPECT_THAT(log, ElementsAre("A willAppear", "A didAppear", "A willDisappear", "A didDisappear"));
    // Into a window that is hidden: it is in a window all the same.
    auto hiddenWindow = ui::Window::create();
    hiddenWindow->addSubview(screen->view());
    EXPECT_EQ(screen->appearanceState(), ui::ViewController::AppearanceState::Appeared);
}

TEST_F(AppearanceOnMoveTest, ContainedScreensHearItFromTheirContainerOnly) {
    // A stack put straight into the window: the stack appears and passes it on to its top screen, once.
    auto nav = ui::NavigationController::create(LoggedScreen::make("A", log));
    log.clear();
    window->addSubview(nav->view());
    EXPECT_THAT(log, ElementsAre("A willAppear", "A didAppear"));
    EXPECT_EQ(nav->appearanceState(), ui::ViewController::AppearanceState::Appeared);
    log.clear();
    nav->pushViewController(LoggedScreen::make("B", log), false);
    EXPECT_THAT(log,
                ElementsAre("A willDisappear", "B willAppear", "A didDisappear", "B didAppear", "B didMoveTo parent"));
    log.clear();
    nav->view()->removeFromSuperview();
    EXPECT_THAT(log, ElementsAre("B willDisappear", "B didDisappear"));
}

TEST_F(AppearanceOnMoveTest, PresentationsAndWindowRootsAreNotToldTwice) {
    auto root = LoggedScreen::make("R", log);
    auto hidden = ui::Window::create();
    hidden->setRootViewController(root);
    EXPECT_TRUE(log.empty()) << "the root hears it when its window shows";
    hidden->makeKeyAndVisible();
    EXPECT_THAT(log, ElementsAre("R willAppear", "R didAppear"));
    log.clear();
    // The presentation begins the appearance of the presented screen before its view goes into the window;
    // the did-call comes when the slide ends, not when the view arrives.
    auto modal = LoggedScreen::make("M", log);
    ui::ModalPresentation::present(*root, modal, true);
    EXPECT_THAT(log, ElementsAre("R willDisappear animated", "M willAppear animated"));
    advanceBy(ui::ModalPresentation::kDuration);
    runUntilIdle();
    EXPECT_THAT(log, ElementsAre("R willDisappear animated", "M willAppear animated", "R didDisappear animated",
                                 "M didAppear animated"));
}

} // namespace
