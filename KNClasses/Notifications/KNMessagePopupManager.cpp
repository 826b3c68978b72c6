#include "KNClasses/Notifications/KNMessagePopupManager.h"

#include "KNClasses/Notifications/KCMessageListRequest.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNSourceScreen.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/StyledText.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::valueText;

constexpr std::string_view kPopShowNotification = "kKNNotifyMessagePopShow";
constexpr int64_t kPopupsOff = 13;
constexpr int64_t kPopupsOn = 12;

bool inBackground() {
    return base::Lifecycle::sharedInstance().state() == base::ApplicationState::Background;
}

double screenHeight() {
    return gfx::Screen::size().height;
}

std::string userNameOf(const base::Value& notice) {
    const base::Value& name = notice["user_name"];
    if (name.isArray()) {
        return name.asArray().empty() ? std::string() : valueText(name.asArray().front());
    }
    return valueText(name);
}

std::string fieldText(const base::Value& notice, std::string_view key) {
    return valueText(notice[key]);
}

bool isLike(const base::Value& notice) {
    return notice.contains("likeMsg") && KCNoticeRecord::integer(notice["likeMsg"]) == 1;
}

// The ids of a notice, one or a list.
std::vector<int64_t> noticeIds(const base::Value& id) {
    std::vector<int64_t> ids;
    if (const auto list = KCNoticeRecord::idArray(id)) {
        for (const base::Value& one : *list) {
            if (const auto value = KCNoticeRecord::idValue(one)) {
                ids.push_back(*value);
            }
        }
    } else if (const auto value = KCNoticeRecord::idValue(id)) {
        ids.push_back(*value);
    }
    return ids;
}

} // namespace

// --- The bar

std::shared_ptr<KNMessageNotifyView> KNMessageNotifyView::create(const gfx::Rect& frame) {
    return std::make_shared<KNMessageNotifyView>(frame);
}

KNMessageNotifyView::KNMessageNotifyView(const gfx::Rect& frame) : ui::View(frame) {}

void KNMessageNotifyView::setData(const base::Value& data) {
    if (!data.isDictionary()) {
        return;
    }
    const auto skin = KCResManager::sharedInstance();
    const gfx::Rect bounds = this->bounds();
    if (!backgroundView_) {
        backgroundView_ = ui::Button::create(bounds);
        backgroundView_->setBackgroundImage(skin->imageForKey("notify_bottom_view_bg"));
        backgroundView_->setBackgroundImage(skin->imageForKey("notify_bottom_view_bg_hl"), ui::ControlStateHighlighted);
        backgroundView_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNMessageNotifyView& bar, ui::Control&) { bar.touchBgAction(); }));
        addSubview(backgroundView_);
    }

    count_ = static_cast<int32_t>(data["count"].asInt64().value_or(0));
    const std::string countText = count_ > 99 ? "99+" : std::to_string(count_);
    double badgeWidth = 23;
    if (count_ > 9) {
        badgeWidth = gfx::TextMeasure::sizeOfLine(countText, gfx::Font::systemFont(12)).width + 10;
    }
    if (!numImageView_) {
        numImageView_ = ui::Button::create();
        numImageView_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("notify_bottom_view_pop"));
        skin->setButton(numImageView_.get(), "61PushUnreadCount", false);
        numImageView_->setUserInteractionEnabled(false);
        addSubview(numImageView_);
    }
    numImageView_->setFrame({5, (bounds.height() - 23) / 2, badgeWidth, 23});
    numImageView_->setTitle(countText);

    messageText_ = std::string(data["message"].asString().value_or(""));
    const std::string escaped = NSStringEx::preParseER(messageText_);
    const std::string markup = KSChatEmoticons::get()->preParseEmotion(escaped);
    // Emoticon pictures stand taller than the line.
    const bool pictures = markup != escaped;
    const double left = numImageView_->frame().maxX() + 5;
    // A line of the 15-point face needs 18 points; emoticon pictures stand a little higher.
    const gfx::Rect labelFrame{left, pictures ? 7.0 : 8.5, bounds.width() - 35 - left, pictures ? 20.0 : 18.0};
    if (!messageLabel_) {
        messageLabel_ = ui::StyledLabel::create(labelFrame);
        messageLabel_->setBackgroundColor(gfx::Color::clearColor());
        if (const auto font = skin->fontForKey("60PushLabel")) {
            messageLabel_->setFont(*font);
        }
        if (const auto colour = skin->colorForKey("60PushLabel")) {
            messageLabel_->setTextColor(*colour);
        }
        messageLabel_->setUserInteractionEnabled(false);
        addSubview(messageLabel_);
    }
    messageLabel_->setFrame(labelFrame);
    auto styled = gfx::StyledText::fromXHTML(markup);
    messageLabel_->setStyledText(styled ? std::move(*styled) : gfx::StyledText::fromText(messageText_));

    if (!deleteButton_) {
        deleteButton_ = ui::Button::create({bounds.width() - 8 - 35, (bounds.height() - 35) / 2, 35, 35});
        deleteButton_->setImage(skin->imageForKey("notify_bottom_view_delete"));
        deleteButton_->setImage(skin->imageForKey("notify_bottom_view_delete_hl"), ui::ControlStateHighlighted);
        deleteButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNMessageNotifyView& bar, ui::Control&) { bar.deleteButtonAction(); }));
        addSubview(deleteButton_);
    }
}

void KNMessageNotifyView::dismissAnimated(bool animated) {
    const auto delegate = delegate_.lock();
    if (!animated) {
        if (delegate) {
            delegate->messageNotifyViewDismissed(*this);
        }
        return;
    }
    const std::weak_ptr<KNMessageNotifyView> weak = std::static_pointer_cast<KNMessageNotifyView>(shared_from_this());
    ui::View::animate(
        KNMessagePopupManager::kSlideDuration,
        [this] {
            const gfx::Rect frame = this->frame();
            setFrame({frame.x(), screenHeight(), frame.width(), frame.height()});
        },
        [weak](bool) {
            const auto bar = weak.lock();
            if (!bar) {
                return;
            }
            if (const auto told = bar->delegate_.lock()) {
                told->messageNotifyViewDismissed(*bar);
            }
        });
    if (delegate) {
        delegate->messageNotifyViewDismissing(*this);
    }
}

void KNMessageNotifyView::deleteButtonAction() {
    dismissAnimated(true);
    if (type_ == kNotices) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10907");
        KNNoticeAnnouncer::sharedInstance().clearNewsData();
        kn_notices::filingQueue().async([] { Store::recordLastMessageTime(); });
    } else {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10905");
    }
}

void KNMessageNotifyView::touchBgAction() {
    dismissAnimated(true);
    KNNAudioPlayListManager::shareInstance()->stopAll();
    if (type_ != kNotices) {
        return;
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10906");
    const base::Array waiting = KNNoticeAnnouncer::sharedInstance().waitingNotices();
    if (!waiting.empty()) {
        const base::Value& newest = waiting.front();
        const auto type = static_cast<int32_t>(KCNoticeRecord::integer(newest["type"]));
        const bool request = KNNotifyTypeManager::isSupportFriendsRequestMessage(type);
        if (waiting.size() >= 2 || request) {
            KNNavigation::showNotifyController(base::Value(base::Dictionary{
                {std::string(KNMessageNotifyController::kTypeKey),
                 base::Value(request ? KNMessageNotifyController::kFriends : KNMessageNotifyController::kNotices)}}));
        } else if (KNNotifyTypeManager::isSupportMessage(type)) {
            openOneNotice(type, newest);
        }
    }
    KNNoticeAnnouncer::sharedInstance().clearNewsData();
}

void KNMessageNotifyView::openOneNotice(int32_t type, const base::Value& notice) {
    const std::string sourceId = fieldText(notice, "source_id");
    const std::string redDotKey = sourceId + ":";
    KNNavigation::dismissAllPresentModal(false);
    const bool like = isLike(notice);
    const bool tip = like || type == 543 || type == 651 || type == 657;
    const int64_t source = KCNoticeRecord::idValue(notice["source_id"]).value_or(0);
    const std::vector<int64_t> ids = noticeIds(notice["id"]);
    // The stores are rewritten on their one queue; the unread count follows what was unread there.
    kn_notices::filingQueue().async([source, like, tip, type, ids] {
        const int unread = Store::setReplyMessageProcessed(source, like ? 1 : 0, false, type);
        if (tip) {
            if (like) {
                Store::setReplyMessageProcessed(source, 1, false, type);
            } else {
                Store::setMessageReadByMessageIds(ids);
            }
        }
        const int64_t left = std::max<int64_t>(Store::getUnreadReplyMessageNumber() - unread, 0);
        Store::setUnreadReplyMessageNumber(left, false);
    });
    if (tip) {
        if (like) {
            KNMessageNotifyController::readNewsRequestBySourceid(sourceId,
                                                                 std::to_string(KNNotifyTypeManager::kLikeParentType));
        } else {
            KNMessageNotifyController::readNewsMessageByMessageIds(kn_notices::idTexts(notice["id"]));
        }
        Store::sharedInstance()->removeRedDotValue(redDotKey, Store::kRedDotTips);
    } else {
        KNMessageNotifyController::readNewsRequestBySourceid(sourceId, fieldText(notice, "type"));
        Store::sharedInstance()->removeRedDotValue(redDotKey, Store::kRedDotReplyMessage);
    }
    jumpPageForMessageType(type, notice);
}

void KNMessageNotifyView::jumpPageForMessageType(int32_t type, const base::Value& notice) {
    KNNavigation::showMainController();
    const auto main = KNNavigation::mainViewController();
    const auto content = main ? main->activeContentViewController() : nullptr;
    if (type == 14 || type == 15 || type == 26) {
        const int64_t owner = KCNoticeRecord::idValue(notice["owner_id"]).value_or(0);
        if (owner > 0 && content) {
            HomeRoutes::kPageHome.pushOn(content, {owner, true});
        }
        return;
    }
    if (type == 651 || type == 657) {
        KNTesWebViewController::presentOverProgram(fieldText(notice, "url_3g"));
        return;
    }
    if (content) {
        NewsFeedRoutes::kCommentList.pushOn(content, NewsFeedRoutes::CommentList::ofNotice(notice));
    }
}

// --- The manager

std::shared_ptr<KNMessagePopupManager> KNMessagePopupManager::sharedInstance() {
    return base::SharedInstance<KNMessagePopupManager>::get([] {
        auto made = std::shared_ptr<KNMessagePopupManager>(new KNMessagePopupManager());
        made->createPopView();
        return made;
    });
}

void KNMessagePopupManager::resetForTesting() {
    const auto manager = base::SharedInstance<KNMessagePopupManager>::take();
    if (!manager) {
        return;
    }
    manager->dismissTimer_.stop();
    if (manager->popView_) {
        manager->popView_->removeFromSuperview();
    }
}

void KNMessagePopupManager::createPopView() {
    sequence_.check();
    const gfx::Size screen = gfx::Screen::size();
    popView_ = KNMessageNotifyView::create({0, screen.height, screen.width, KNMessageNotifyView::kHeight});
    popView_->setDelegate(weak_from_this());
    const auto delegate = KSAppDelegate::sharedInstance();
    if (delegate && delegate->window()) {
        delegate->window()->addSubview(popView_);
    }
}

base::Value KNMessagePopupManager::parseDataForType(const base::Value& notice, int count, int32_t type) {
    (void)type;
    const auto code = KCNoticeRecord::integer(notice["type"]);
    const std::string name = userNameOf(notice);
    const std::string prefix = fieldText(notice, "prefix");
    const std::string title = fieldText(notice, "title");
    const std::string sufix = fieldText(notice, "sufix");
    std::string message;
    if (code == 581) {
        message = "你有新的朋友";
    } else if (code == 543) {
        message = name;
        message += prefix.empty() ? "" : " " + prefix;
        message += title.empty() ? "" : " " + title;
        message += sufix;
    } else {
        message = name;
        const int64_t users = KCNoticeRecord::integer(notice["user_count"]);
        if (users > 3) {
            message += "等" + std::to_string(users) + "人";
        }
        message += prefix.empty() ? "" : " " + prefix;
        if (KCNoticeRecord::flag(notice["isAtMessage"])) {
            message += title.empty() ? "" : " " + title;
            message += sufix.empty() ? "" : " " + sufix;
        } else {
            message += sufix;
            message += title.empty() ? "" : " " + title;
        }
    }
    return base::Value(base::Dictionary{{"count", base::Value(int64_t{count})}, {"message", base::Value(message)}});
}

void KNMessagePopupManager::showPopView(const base::Value& notice, int count, int32_t type) {
    sequence_.check();
    if (type == KNMessageNotifyView::kChatMessages || inBackground() || count < 1) {
        return;
    }
    popView_->setType(type);
    popView_->setData(parseDataForType(notice, count, type));
    if (status_ != kSlidingIn) {
        KSChatNotices::get()->playMessageSoundsAndVibrate();
    }
    dismissTimer_.stop();
    switch (status_) {
    case kSlidingIn:
    case kShown:
        scheduleDismiss(kRefreshDismissDelay);
        break;
    case kSlidingOut:
        // The bar that leaves goes; a new one slides in with the notice.
        status_ = kHidden;
        popView_->removeFromSuperview();
        createPopView();
        popView_->setType(type);
        popView_->setData(parseDataForType(notice, count, type));
        displayPopView();
        break;
    case kHidden:
        displayPopView();
        break;
    }
}

void KNMessagePopupManager::hidePopView() {
    sequence_.check();
    dismissPopView();
}

void KNMessagePopupManager::scheduleDismiss(double delay) {
    sequence_.check();
    dismissTimer_.start(delay, false,
                        base::bindWeak(this, [](KNMessagePopupManager& manager) { manager.dismissPopView(); }));
}

void KNMessagePopupManager::displayPopView() {
    sequence_.check();
    scheduleDismiss(kDisplayDismissDelay);
    if (!popView_->superview()) {
        if (const auto delegate = KSAppDelegate::sharedInstance(); delegate && delegate->window()) {
            delegate->window()->addSubview(popView_);
        }
    }
    if (const auto parent = popView_->superview()) {
        parent->bringSubviewToFront(popView_);
    }
    status_ = kSlidingIn;
    const auto bar = popView_;
    ui::View::animate(
        kSlideDuration,
        [bar] {
            const gfx::Rect frame = bar->frame();
            bar->setFrame({frame.x(), screenHeight() - KNMessageNotifyView::kHeight, frame.width(), frame.height()});
        },
        // The bar's layer keeps the animation until it ends: a strong bar here would keep a bar cut off
        // mid-slide for good.
        base::bindWeak(this, [weakBar = std::weak_ptr(bar)](KNMessagePopupManager& manager, bool finished) {
            if (finished && manager.popView_ == weakBar.lock() && manager.status_ == kSlidingIn) {
                manager.status_ = kShown;
            }
        }));
}

void KNMessagePopupManager::dismissPopView() {
    sequence_.check();
    // A pending dismissal must not later empty the notices of a bar that came after.
    dismissTimer_.stop();
    if (status_ == kHidden) {
        return;
    }
    const auto bar = popView_;
    bar->setUserInteractionEnabled(false);
    status_ = kSlidingOut;
    ui::View::animate(
        kSlideDuration,
        [bar] {
            const gfx::Rect frame = bar->frame();
            bar->setFrame({frame.x(), screenHeight(), frame.width(), frame.height()});
        },
        base::bindWeak(this, [weakBar = std::weak_ptr(bar)](KNMessagePopupManager& manager, bool finished) {
            if (finished && manager.popView_ == weakBar.lock()) {
                manager.resetDataAndStatus();
            }
        }));
}

void KNMessagePopupManager::resetDataAndStatus() {
    sequence_.check();
    if (status_ == kHidden) {
        return;
    }
    popView_->setUserInteractionEnabled(true);
    status_ = kHidden;
    KNNoticeAnnouncer::sharedInstance().clearNewsData();
}

void KNMessagePopupManager::messageNotifyViewDismissing(KNMessageNotifyView& view) {
    sequence_.check();
    view.setUserInteractionEnabled(false);
    // The tap or delete closes the bar: no timer may close it again later.
    dismissTimer_.stop();
    status_ = kSlidingOut;
}

void KNMessagePopupManager::messageNotifyViewDismissed(KNMessageNotifyView& view) {
    sequence_.check();
    (void)view;
    resetDataAndStatus();
}

// --- Announcing

KNNoticeAnnouncer& KNNoticeAnnouncer::sharedInstance() {
    static base::NoDestructor<KNNoticeAnnouncer> announcer;
    static const base::ResetRegistry::Registration reset(
        "KNNoticeAnnouncer", [] { KNNoticeAnnouncer::sharedInstance().uninstallForTesting(); });
    return *announcer;
}

void KNNoticeAnnouncer::install() {
    auto& center = base::NotificationCenter::defaultCenter();
    refreshed_ = center.addObserver(kKNNotifyMessageRefresh, [](const base::Notification& notification) {
        const auto changed = notification.objectAs<base::Array>();
        if (!changed || changed->empty()) {
            return;
        }
        base::mainQueue().async([notices = *changed] { KNNoticeAnnouncer::sharedInstance().noticesArrived(notices); });
    });
    popShow_ = center.addObserver(kPopShowNotification, [](const base::Notification& notification) {
        const auto state = notification.objectAs<base::Value>();
        const int64_t value = state ? state->asInt64().value_or(0) : 0;
        if (value == kPopupsOff || value == kPopupsOn) {
            KNNoticeAnnouncer::sharedInstance().setPopupsOn(value == kPopupsOn);
        }
    });
    cacheCleared_ = center.addObserver(kKNMessageCacheClearNotification, [](const base::Notification& notification) {
        const auto state = notification.objectAs<base::Value>();
        const int64_t value = state ? state->asInt64().value_or(0) : 0;
        if (value == 6 || value == 7) {
            KNMessagePopupManager::sharedInstance()->hidePopView();
        } else if (value == 8) {
            KNNoticeAnnouncer::sharedInstance().clearNewsData();
        }
    });
    active_ = center.addObserver(base::kApplicationDidBecomeActiveNotification, [](const base::Notification&) {
        KNNoticeAnnouncer::sharedInstance().announce(false);
    });
}

void KNNoticeAnnouncer::uninstallForTesting() {
    refreshed_ = {};
    popShow_ = {};
    cacheCleared_ = {};
    active_ = {};
    waiting_.clear();
    popupsOn_ = true;
}

void KNNoticeAnnouncer::setPopupsOn(bool on) {
    popupsOn_ = on;
    if (on) {
        announce(false);
    } else {
        KNMessagePopupManager::sharedInstance()->hidePopView();
    }
}

bool KNNoticeAnnouncer::mayShowBar(const base::Value& notice) {
    if (!KNSettingManager::FeaturesShowedValue() || KNNotifyTypeManager::isSplashControllerShow() ||
        KNNotifyTypeManager::isRecordControllerShow() || KNNotifyTypeManager::isFindPeopleControllerShow()) {
        return false;
    }
    // A web page on top, pushed or presented, keeps the whole screen.
    const auto root = KNNavigation::appRootNavController();
    std::shared_ptr<ui::ViewController> top = root ? root->presentedViewController() : nullptr;
    if (const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
        top = presented->topViewController();
    }
    if (!top) {
        const auto main = KNNavigation::mainViewController();
        top = main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                          : nullptr;
    }
    if (std::dynamic_pointer_cast<KNWebViewController>(top) ||
        KNControllerFactory::isKindOfClass(top.get(), "KNTesWebViewController")) {
        return false;
    }
    // The comments of the noticed item are on screen already.
    const auto* shown = dynamic_cast<const KNSourceScreen*>(top.get());
    const auto source = shown ? shown->shownSourceId() : std::nullopt;
    return !source || *source != kn_notices::valueText(notice["source_id"]);
}

void KNNoticeAnnouncer::noticesArrived(const base::Array& notices) {
    waiting_ = notices;
    // The newest first: the bar reads the front.
    std::stable_sort(waiting_.begin(), waiting_.end(), [](const base::Value& a, const base::Value& b) {
        return KCNoticeRecord::idValue(a["time"]).value_or(0) > KCNoticeRecord::idValue(b["time"]).value_or(0);
    });
    announce(true);
}

void KNNoticeAnnouncer::announce(bool withSound) {
    if (waiting_.empty()) {
        return;
    }
    // The message centre reloads itself with what arrived.
    if (KNNotifyTypeManager::isMessageNotifyControllerShow()) {
        return;
    }
    if (popupsOn_ && mayShowBar(waiting_.front())) {
        KNMessagePopupManager::sharedInstance()->showPopView(waiting_.front(), static_cast<int>(waiting_.size()),
                                                             KNMessageNotifyView::kNotices);
    } else if (withSound && popupsOn_ && KNSettingManager::FeaturesShowedValue() &&
               !KNNotifyTypeManager::isSplashControllerShow() && !inBackground()) {
        KSChatNotices::get()->playMessageSoundsAndVibrate();
    }
}
