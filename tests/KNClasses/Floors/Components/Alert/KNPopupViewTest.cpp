/*
 * Checks where a popup with a pointer lands when it is aimed at a target view, how it appears and
 * leaves, and how its background picture is swapped. Presenting puts the popup into the container,
 * places it by the target's position there and remembers the target; finishing the dismissal
 * undoes both. Animated steps are read from the presentation layer while the test moves the clock
 * by hand.
 */
#include "KNClasses/Floors/Components/Alert/KNPopupView.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"

#include <gtest/gtest.h>

namespace {

class KNPopupViewTest : public testsupport::AlertTest {
protected:
    KNPopupViewTest() {
        // The container sits 100 points down in the main window, 200 high; the targets are siblings of it.
        container = ui::View::create({0, 100, 320, 200});
        mainWindow->addSubview(container);
        popup = KNPopupView::create({0, 0, 200, 40});
    }
    // Targets go into the main window, not the container, so the popup has to convert their
    // position: y = 150 here is y = 50 in the container.
    ui::ViewPtr targetAt(double y, double height = 30) {
        auto target = ui::View::create({50, y, 60, height});
        mainWindow->addSubview(target);
        return target;
    }

    ui::ViewPtr container;
    std::shared_ptr<KNPopupView> popup;
};

// Supplies a fixed x for the popup, or nullopt to leave the placement to the popup itself.
struct FixedX : KNPopupViewDelegate {
    explicit FixedX(std::optional<double> x) : x(x) {}
    void popupViewWasDismissedByUser(KNPopupView&) override {}
    void popupViewDirectionChanged(int32_t) override {}
    std::optional<double> popupViewGetViewFrameX(KNPopupView&) override { return x; }
    std::optional<double> x;
};

TEST_F(KNPopupViewTest, PointsJustUnderTheTargetOrAtTheContainersEdge) {
    struct Case {
        const char* name;
        double targetY;
        std::optional<double> delegateX;
        gfx::Rect expected;
    };
    // Expected y is an edge in the container less 6, and the height of 40 grows by 5 for the
    // pointer. A target at 150 ends at 80, giving 74; one below uses the container's bottom, 200 -
    // 6 = 194; one above uses its top, -6.
    const std::vector<Case> cases = {
        // Target 150..180 overlaps the container (100..300): its bottom edge in the container is 80.
        {"inside", 150, std::nullopt, {0, 80 - 6, 200, 45}},
        {"wholly below", 400, std::nullopt, {0, 200 - 6, 200, 45}},
        {"wholly above", 20, std::nullopt, {0, -6, 200, 45}},
        {"x from the delegate", 150, 33.0, {33, 74, 200, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<FixedX>(c.delegateX);
        auto p = KNPopupView::create({0, 0, 200, 40});
        p->setDelegate(delegate);
        const auto target = targetAt(c.targetY);
        p->presentPointingAtView(target, container, false);
        EXPECT_EQ(p->superview(), container);
        EXPECT_EQ(p->frame(), c.expected);
        EXPECT_EQ(p->targetObject().get(), static_cast<void*>(target.get()));
        p->finaliseDismiss();
        EXPECT_FALSE(p->superview());
        EXPECT_FALSE(p->targetObject());
    }
}

TEST_F(KNPopupViewTest, EachPresentationAddsThePointerAndKeepsTheFirstTarget) {
    const auto first = targetAt(150);
    const auto second = targetAt(160);
    popup->presentPointingAtView(first, container, false);
    popup->presentPointingAtView(second, container, false);
    // Two presentations without a dismissal between them add the 5 points twice, giving 50.
    EXPECT_EQ(popup->frame().height(), 40 + 2 * 5);
    EXPECT_EQ(popup->targetObject().get(), static_cast<void*>(first.get()));
}

TEST_F(KNPopupViewTest, AnimatedPresentationsAndDismissal) {
    const auto target = targetAt(150);
    // Fade and slide: from 10 points lower and invisible.
    popup->presentPointingAtView(target, container, true);
    // Read before the clock moves, so these are the starting values of the animation.
    auto shown = popup->layer()->presentation();
    EXPECT_EQ(shown.frame().y(), 74 + 10);
    EXPECT_EQ(shown.opacity, 0);
    advanceBy(0.25);
    EXPECT_EQ(popup->layer()->presentation().frame().y(), 74);
    EXPECT_EQ(popup->alpha(), 1);

    // Pop: grows past full size, then settles back.
    auto pop = KNPopupView::create({0, 0, 100, 20});
    pop->setAnimation(KNPopupView::AnimationPop);
    pop->presentPointingAtView(target, container, true);
    EXPECT_EQ(pop->layer()->presentation().transform, gfx::AffineTransform::makeScale(0.75, 0.75));
    EXPECT_EQ(pop->layer()->presentation().opacity, 0.5);
    advanceBy(KNPopupView::kPopDuration + 0.01);
    // The model transform is already at full size here, while what is on screen is checked only
    // after the settling phase.
    EXPECT_EQ(pop->transform(), gfx::AffineTransform::identity());
    advanceBy(KNPopupView::kPopSettleDuration + 0.01);
    EXPECT_EQ(pop->layer()->presentation().transform, gfx::AffineTransform::identity());

    // Dismissal fades in place and removes afterwards.
    popup->dismissAnimated(true);
    // At 0.1 seconds the popup must still be attached for its fade to be seen; by 0.25 it has been
    // removed and its target dropped.
    advanceBy(0.1);
    EXPECT_EQ(popup->superview(), container);
    EXPECT_EQ(popup->frame().y(), 74);
    advanceBy(0.15);
    EXPECT_FALSE(popup->superview());
    EXPECT_FALSE(popup->targetObject());
}

TEST_F(KNPopupViewTest, BackgroundPictureFillsThePopupBeneathItsContent) {
    popup->setFrame({30, 50, 200, 40});
    auto button = ui::View::create({10, 10, 20, 20});
    popup->addSubview(button);
    EXPECT_EQ(popup->backgroundColor(), gfx::Color::grayColor());
    auto picture = ui::ImageView::create();
    popup->setBackgroundView(picture);
    EXPECT_EQ(popup->subviews().front(), picture);
    // The picture's frame is in the popup's own coordinates, so it starts at 0, 0 and not at 30,
    // 50.
    EXPECT_EQ(picture->frame(), gfx::Rect(0, 0, 200, 40));
    EXPECT_EQ(popup->backgroundColor(), gfx::Color::clearColor());

    // A second picture replaces the first at the back. Two subviews remain, the button and the new
    // picture.
    auto other = ui::ImageView::create();
    popup->setBackgroundView(other);
    EXPECT_FALSE(picture->superview());
    EXPECT_EQ(popup->subviews().front(), other);
    EXPECT_EQ(popup->subviews().size(), 2u);
}

} // namespace
