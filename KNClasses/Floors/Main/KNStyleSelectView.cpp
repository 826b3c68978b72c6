/*
 * Builds the two-row popup and, on a tap, moves the whole client to the chosen skin. create()
 * places the check mark from the stored setting, and click() moves it when the mode changes. In
 * click() the new mode is stored and persisted before the notification, the delegate and the skin
 * change, so whoever reads the setting in response finds the new value.
 */
#include "KNClasses/Floors/Main/KNStyleSelectView.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"

std::shared_ptr<KNStyleSelectView> KNStyleSelectView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNStyleSelectView>(frame);
    view->dayButton_ = view->addRow(0, "m_set_day", "日常模式");
    view->nightButton_ = view->addRow(1, "m_set_night", "夜间模式");
    view->setBackgroundImageKey("m_set_bg");
    const bool night = KCMainUser::sharedInstance()->isUINightMode();
    view->rImageView_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("m_set_r"));
    view->rImageView_->setFrame({126, night ? kNightMarkY : kDayMarkY, 17, 17});
    view->addSubview(view->rImageView_);
    return view;
}

void KNStyleSelectView::click(ui::Button& button) {
    // The chat list is made again in the new skin when it is next shown.
    if (const auto container = KNNavigation::mainViewController()) {
        container->removeTalkListView();
    }
    button.setBackgroundColor(gfx::Color::clearColor());
    // The sender is told apart by identity, so a button other than the night one selects day mode.
    const bool night = &button == nightButton_.get();
    const auto user = KCMainUser::sharedInstance();
    user->setIsUINightMode(night);
    user->persist();
    gfx::Rect mark = rImageView_->frame();
    mark.origin.y = night ? kNightMarkY : kDayMarkY;
    rImageView_->setFrame(mark);
    base::NotificationCenter::defaultCenter().post(base::Notification(std::string(kUIStyleChangedNotification)));
    if (const auto listener = delegate()) {
        // The delegate's flag means light mode, the inverse of night.
        listener->styleSelectView(*this, !night);
    }
    KCResManager::sharedInstance()->changeSkinWithType(night ? kSkinNight : kSkinLight);
}
