/*
 * Shows one section of a profile on a screen of its own. The constructor keeps the section tag and
 * the title; loadView sets the background, adds a scroll area and, when the profile yields a
 * section for that tag, centres the section in it.
 */
#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"

#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"

KNNProfileEditViewController::KNNProfileEditViewController(int32_t sectionTag, std::string title)
    : sectionTag_(sectionTag) {
    setTitle(std::move(title));
}

void KNNProfileEditViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    const auto skin = KCResManager::getInstance();
    view()->setBackgroundColor(skin->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    content_ = ui::ScrollView::create({0, 44, screen.width, screen.height - 20 - 44});
    content_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(content_);

    const double x = (screen.width - profilerows::kSectionWidth) / 2;
    if (const auto section = originSource_ ? KNNProfileView::sectionForTag(*originSource_, sectionTag_) : nullptr) {
        section->checkEnableShowSection(false);
        section->layout(gfx::Point(x, 12), profilerows::kSectionWidth);
        content_->addSubview(section);
        // Taken after layout, when the frame is known: a section reaching from 12 to 212 gives a
        // content height of 224.
        content_->setContentSize({screen.width, section->frame().maxY() + 12});
    }
}
