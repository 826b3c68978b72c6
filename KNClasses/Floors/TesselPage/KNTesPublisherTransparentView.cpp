/*
 * Builds an invisible cover whose one-finger gestures close a comment bar or scroll the page under
 * it. The page sets the item's edges first; scrollWithPan then keeps the start offset from one
 * gesture event to the next and clamps each move between those edges.
 */
#include "KNClasses/Floors/TesselPage/KNTesPublisherTransparentView.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include <algorithm>

KNTesPublisherTransparentView::Made
KNTesPublisherTransparentView::create(std::weak_ptr<ui::GestureRecognizerDelegate> delegate,
                                      std::function<void()> onTap,
                                      std::function<void(ui::PanGestureRecognizer&)> onPan) {
    Made made;
    made.view = std::make_shared<KNTesPublisherTransparentView>(gfx::Rect(
        0, 0, UIDeviceIdentifierAddition::screenWidth(), UIDeviceIdentifierAddition::mainScreenHeight() - 20));
    made.tap = ui::TapGestureRecognizer::create([onTap = std::move(onTap)](ui::TapGestureRecognizer&) { onTap(); });
    made.tap->setNumberOfTapsRequired(1);
    made.tap->setNumberOfTouchesRequired(1);
    made.tap->setDelegate(delegate);
    made.pan = ui::PanGestureRecognizer::create(std::move(onPan));
    made.pan->setMinimumNumberOfTouches(1);
    made.pan->setMaximumNumberOfTouches(1);
    made.pan->setDelegate(delegate);
    made.view->addGestureRecognizer(made.tap);
    made.view->addGestureRecognizer(made.pan);
    return made;
}

bool KNTesPublisherTransparentView::touchIsAboveBar(const ui::Touch& touch, const ui::View* host, const ui::View* bar) {
    if (!host || !bar || bar->isHidden()) {
        return false;
    }
    const gfx::Point at = touch.locationInView(host);
    // The bar's frame is in its superview's coordinates, so it's converted to the host's before
    // the two heights are compared.
    return at.y < host->convertRectFrom(bar->frame(), bar->superview().get()).y();
}

void KNTesPublisherTransparentView::scrollWithPan(ui::PanGestureRecognizer& pan, ui::ScrollView& scroll,
                                                  double visibleHeight) {
    if (pan.state() == ui::GestureRecognizerState::Began) {
        panGestureOffsetY_ = scroll.contentOffset().y;
        return;
    }
    if (pan.state() == ui::GestureRecognizerState::Ended) {
        panGestureOffsetY_ = 0;
        return;
    }
    const double upper = std::min(scroll.contentSize().height, newsFeedBottom_ - visibleHeight);
    // Capping the lower bound keeps it from passing the upper one, which std::clamp requires. Item
    // 300 to 900 with 400 visible gives 300 to 500, so a start at 350 dragged down 80 stops at
    // 300. Item 300 to 600 gives 200 for both.
    const double lower = std::min(newsFeedTop_ > 0 ? newsFeedTop_ : 0.0, upper);
    const double y = panGestureOffsetY_ - pan.translationInView(&scroll).y;
    scroll.setContentOffset({0, std::clamp(y, lower, upper)});
}
