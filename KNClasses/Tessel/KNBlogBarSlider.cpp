/*
 * Slides a navigation bar out of view and back, resizes the page to match, and then posts a state
 * number: 13 after hiding, 12 after showing. It keeps no state of its own; the current frames tell
 * whether there is anything to do.
 */
#include "KNClasses/Tessel/KNBlogBarSlider.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/NotificationCenter.h"

namespace {

void knBlogBarSliderPost(int64_t state) {
    base::NotificationCenter::defaultCenter().post(KNBlogBarSlider::kMessagePopShowNotification,
                                                   std::make_shared<const base::Value>(state));
}

} // namespace

void KNBlogBarSlider::hide(KNNavigationBar& bar, ui::View& page) {
    // Already hidden: no animation and no second notification.
    if (bar.frame().y() <= -44 && page.frame().y() == 0) {
        return;
    }
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    ui::View::animate(
        kDuration,
        [&] {
            bar.setFrame({0, -44, width, 44});
            page.setFrame({0, 0, width, height - 20});
        },
        // Reading mode: no pop-ups over the text.
        [](bool) { knBlogBarSliderPost(13); });
}

void KNBlogBarSlider::show(KNNavigationBar& bar, ui::View& page) {
    if (bar.frame().y() == 0 && page.frame().y() == 44) {
        return;
    }
    const double width = UIDeviceIdentifierAddition::screenWidth();
    // With a height of 480 the page spans 44 to 460 here and 0 to 460 when hidden, so its bottom
    // edge stays put.
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    ui::View::animate(
        kDuration,
        [&] {
            bar.setFrame({0, 0, width, 44});
            page.setFrame({0, 44, width, height - 64});
        },
        [](bool) { knBlogBarSliderPost(12); });
}
