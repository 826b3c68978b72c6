// Frame accessors, window positions through scroll views, offsets from ancestors and the owning screen.

#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/UIViewMarkBorderWithRandomColor.h"

#include "tests/platform/ui/UiFixture.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using A = UIViewKNAdditions;
using UIViewExtensionsTest = testsupport::UiTest;

// Each case starts from the frame {10, 20, 30, 40}. The edge and centre setters move the view and
// leave its size alone; the width and height setters keep the origin.
TEST_F(UIViewExtensionsTest, EachSetterMovesOnlyItsPartOfTheFrame) {
    struct Case {
        const char* name;
        std::function<void(ui::View&)> set;
        gfx::Rect expected;
    };
    // Worked from the size: right 100 gives x = 100 - 30 = 70, right 12 gives -18, since nothing
    // stops at zero, bottom 50 gives y = 50 - 40 = 10, and centerY 100 gives 100 - 40 / 2 = 80.
    const Case cases[] = {
        {"left", [](ui::View& v) { A::setLeft(v, 7); }, {7, 20, 30, 40}},
        {"top", [](ui::View& v) { A::setTop(v, -3); }, {10, -3, 30, 40}},
        {"right", [](ui::View& v) { A::setRight(v, 100); }, {70, 20, 30, 40}},
        {"right below the width", [](ui::View& v) { A::setRight(v, 12); }, {-18, 20, 30, 40}},
        {"bottom", [](ui::View& v) { A::setBottom(v, 50); }, {10, 10, 30, 40}},
        {"centerX", [](ui::View& v) { A::setCenterX(v, 0); }, {-15, 20, 30, 40}},
        {"centerY", [](ui::View& v) { A::setCenterY(v, 100); }, {10, 80, 30, 40}},
        {"width", [](ui::View& v) { A::setWidth(v, 5); }, {10, 20, 5, 40}},
        {"height", [](ui::View& v) { A::setHeight(v, 6); }, {10, 20, 30, 6}},
        {"origin",
         [](ui::View& v) {
             A::setOrigin(v, {1, 2});
         },
         {1, 2, 30, 40}},
        {"size",
         [](ui::View& v) {
             A::setSize(v, {3, 4});
         },
         {10, 20, 3, 4}},
    };
    for (const Case& c : cases) {
        // A new view for each case, or one setter's result would be the next one's start.
        const auto view = ui::View::create({10, 20, 30, 40});
        c.set(*view);
        EXPECT_EQ(view->frame(), c.expected) << c.name;
    }
    const auto view = ui::View::create({10, 20, 30, 40});
    EXPECT_EQ(A::right(*view), 40);
    EXPECT_EQ(A::bottom(*view), 60);
    EXPECT_EQ(A::centerX(*view), 25);
    EXPECT_EQ(A::centerY(*view), 40);
}

// The position is the sum of the origins up the tree less the scroll offset: x is 3 + 0 + 5 = 8,
// and y falls from 324 to 224 once the table has scrolled by 100.
TEST_F(UIViewExtensionsTest, ScreenPositionFollowsAncestorsAndScrolling) {
    const auto root = ui::View::create({5, 64, 320, 400});
    const auto table = ui::ScrollView::create({0, 10, 320, 300});
    table->setContentSize({320, 2000});
    const auto cell = ui::View::create({3, 250, 320, 44});
    root->addSubview(table);
    table->addSubview(cell);

    EXPECT_EQ(A::screenViewX(*cell), 8);
    const double atRest = A::screenViewY(*cell);
    EXPECT_EQ(atRest, 64 + 10 + 250);
    table->setContentOffset({0, 100});
    EXPECT_EQ(A::screenViewY(*cell), atRest - 100);
    EXPECT_EQ(A::screenFrame(*cell), gfx::Rect(8, atRest - 100, 320, 44));
    // A scroll view's own offset counts for itself too.
    EXPECT_EQ(A::screenViewY(*table), 64 + 10 - 100);
}

// Origins are added from the view upwards, leaving out the ancestor's own: to root 1 + 10 = 11 and
// 2 + 20 = 22. With null the walk takes in root's 100 as well and gives 111 and 122.
TEST_F(UIViewExtensionsTest, OffsetFromViewStopsBeforeTheAncestor) {
    const auto root = ui::View::create({100, 100, 300, 300});
    const auto middle = ui::View::create({10, 20, 200, 200});
    const auto leaf = ui::View::create({1, 2, 50, 50});
    root->addSubview(middle);
    middle->addSubview(leaf);
    const auto stranger = ui::View::create({7, 7, 7, 7});

    EXPECT_EQ(A::offsetFromView(*leaf, leaf.get()), gfx::Point(0, 0));
    EXPECT_EQ(A::offsetFromView(*leaf, middle.get()), gfx::Point(1, 2));
    EXPECT_EQ(A::offsetFromView(*leaf, root.get()), gfx::Point(11, 22));
    EXPECT_EQ(A::offsetFromView(*leaf, nullptr), gfx::Point(111, 122));
    // A view that is not an ancestor is not met on the way up, so the result is the same as for
    // null.
    EXPECT_EQ(A::offsetFromView(*leaf, stranger.get()), A::offsetFromView(*leaf, nullptr));
}

TEST_F(UIViewExtensionsTest, RemoveAllSubviewsEmptiesTheView) {
    const auto view = ui::View::create();
    const auto first = ui::View::create();
    view->addSubview(first);
    view->addSubview(ui::View::create());
    A::removeAllSubviews(*view);
    EXPECT_TRUE(view->subviews().empty());
    // The test still holds the child, so its link to the parent has to be cleared too.
    EXPECT_EQ(first->superview(), nullptr);
}

TEST_F(UIViewExtensionsTest, ViewControllerIsTheScreenAboveNotTheViewsOwn) {
    const auto outer = std::make_shared<ui::ViewController>();
    const auto inner = std::make_shared<ui::ViewController>();
    const auto label = ui::View::create();
    const auto deep = ui::View::create();
    outer->view()->addSubview(inner->view());
    inner->view()->addSubview(label);
    label->addSubview(deep);

    // The search starts above the view asked about: deep and label reach inner's root view, while
    // that root view itself passes over its own controller.
    EXPECT_EQ(UIViewKNNavigation::viewController(*deep), inner);
    EXPECT_EQ(UIViewKNNavigation::viewController(*label), inner);
    // Asked with a screen's root view, the containing screen answers.
    EXPECT_EQ(UIViewKNNavigation::viewController(*inner->view()), outer);
    // Null is a normal answer, for a top screen's root view and for a view in no screen, and
    // callers must expect it.
    EXPECT_EQ(UIViewKNNavigation::viewController(*outer->view()), nullptr);
    EXPECT_EQ(UIViewKNNavigation::viewController(*ui::View::create()), nullptr);
    EXPECT_EQ(UIViewKNNavigation::navigationController(*label), nullptr);
}

TEST_F(UIViewExtensionsTest, NavigationControllerOfTheOwningScreen) {
    const auto screen = std::make_shared<ui::ViewController>();
    const auto navigation = ui::NavigationController::create(screen);
    const auto button = ui::View::create();
    screen->view()->addSubview(button);
    // The button leads to its screen, and the screen to the navigation controller that holds it.
    EXPECT_EQ(UIViewKNNavigation::navigationController(*button), navigation);
}

TEST_F(UIViewExtensionsTest, MarkedBordersAreOnePointAndOpaqueDownTheTree) {
    const auto view = ui::View::create();
    const auto child = ui::View::create();
    view->addSubview(child);
    UIViewMarkBorderWithRandomColor::markBorderWithRandomColorRecursive(*view);
    // The colour is random, so only its opacity is checked, along with the width. The parent is
    // checked as well as the child, because the marking has to include the view it is given.
    for (const auto& v : {view, child}) {
        EXPECT_EQ(v->layer()->borderWidth(), 1);
        EXPECT_EQ(v->layer()->borderColor().a(), 1);
    }
}

} // namespace
