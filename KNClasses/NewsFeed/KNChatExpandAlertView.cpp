/*
 * Runs one popup card from creation to removal. initWithFeedItem builds it hidden and has the
 * dimming window hold it; show() picks the cover's source and fades the window in. A cover comes
 * from the saved copy, from a request, or from the saved copy again when the request fails, and
 * each route ends in updateCoverInfo. Every way of closing meets in removeViewFromParent, which
 * stops the request and gives up the window's hold, so the controller may be destroyed there.
 */
#include "KNClasses/NewsFeed/KNChatExpandAlertView.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Heads/KVUICover.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<KNChatExpandAlertView> KNChatExpandAlertView::initWithFeedItem(const KCUser& user) {
    // The controller is put under a shared_ptr at once, because the card below takes it as
    // delegate and the dimming window keeps a reference to it.
    std::shared_ptr<KNChatExpandAlertView> alert(new KNChatExpandAlertView());
    alert->currentUser_.setUserId(user.userId());
    alert->currentUser_.setUserName(user.userName());
    alert->currentUser_.setHeadurl(user.headurl());
    alert->initContentView();
    const gfx::Size screen = gfx::Screen::size();
    alert->newsFeedChatExView_ = KNNewsFeedChatExpandView::create(
        {(screen.width - KNNewsFeedChatExpandView::kWidth) / 2, (screen.height - KNNewsFeedChatExpandView::kHeight) / 2,
         KNNewsFeedChatExpandView::kWidth, KNNewsFeedChatExpandView::kHeight},
        alert);
    alert->contentView_->addSubview(alert->newsFeedChatExView_);
    alert->newsFeedChatExView_->setObject(alert->currentUser_);
    const auto dimming = BlockBackground::sharedInstance();
    dimming->addToMainWindow(alert->contentView_);
    alert->contentView_->setHidden(true);
    // The dimming window holds the card's controller while the card is up.
    dimming->keepAlive(alert);
    alert->type_ = 0;
    return alert;
}

KNChatExpandAlertView::~KNChatExpandAlertView() {
    if (coverInfoRequest_) {
        coverInfoRequest_->cancelRequest();
    }
}

void KNChatExpandAlertView::initContentView() {
    contentView_ = std::make_shared<ui::View>(BlockBackground::sharedInstance()->bounds());
    auto tap = ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNChatExpandAlertView& alert, ui::TapGestureRecognizer& recognizer) {
            // The point is taken in the card's own coordinates, which is what pressAction compares
            // with the card's bounds.
            if (alert.newsFeedChatExView_) {
                alert.pressAction(recognizer.locationInView(alert.newsFeedChatExView_));
            }
        }));
    // Touches still reach the views below the recognizer, so the card's buttons keep working.
    tap->setCancelsTouchesInView(false);
    contentView_->addGestureRecognizer(tap);
}

void KNChatExpandAlertView::show() {
    base::assertMainThread();
    // contentView_ is gone once the card has been removed, so a closed card cannot be shown again.
    if (!contentView_) {
        return;
    }
    const int64_t uid = currentUser_.userId().value_or(0);
    if (type_ == 0) {
        // A member without a stored stamp is stamped now by this look-up, so a saved cover with no
        // stamp counts as fresh. With a stamp of 1000, a show at 87399 uses the saved cover alone,
        // while one at 87400 also fetches.
        const double stamp = getLastUpdatedTimeStampWithUserId(uid);
        const base::Value cached = KCDataPersistenceAssistant::getCoverInfoWithUserId(uid);
        if (cached.isDictionary()) {
            loadCoverInfoFromCacheWithUserId(uid);
            if (base::Clock::currentNow() - stamp >= kCoverFreshSeconds) {
                getCoverImageUrl(false);
            }
        } else {
            getCoverImageUrl(true);
        }
    }
    const auto dimming = BlockBackground::sharedInstance();
    dimming->setAlpha(0);
    contentView_->setHidden(false);
    const std::weak_ptr<BlockBackground> weak = dimming;
    ui::View::animate(0.5, base::bindWeak(weak, [](BlockBackground& window) { window.setAlpha(1); }));
}

void KNChatExpandAlertView::getCoverImageUrl(bool) {
    base::assertMainThread();
    const auto& cover = newsFeedChatExView_->uiCover();
    cover->setImage(KCResManager::sharedInstance()->imageForKey(kDefaultCover));
    cover->setFrame({0, 0, KNNewsFeedChatExpandView::kWidth, KNNewsFeedChatExpandView::kCoverHeight});
    // A newer request replaces the one still running, so an older reply cannot overwrite a later
    // one.
    if (coverInfoRequest_) {
        coverInfoRequest_->cancelRequest();
    }
    coverInfoRequest_ = KCBaseRequest::create();
    coverInfoRequest_->setAutoShowError(false);
    // The id is captured by value, so the reply is filed under the member it was asked for. The
    // handlers hold the controller weakly and do nothing once it is gone.
    const int64_t uid = currentUser_.userId().value_or(0);
    coverInfoRequest_->setOnCompletion(
        base::bindWeak(this, [uid](KNChatExpandAlertView& alert, const base::Value& reply) {
            alert.successLoadCoverInfoWithUserId(uid, reply);
        }));
    coverInfoRequest_->setOnError(base::bindWeak(
        this, [uid](KNChatExpandAlertView& alert, const KCError&) { alert.loadCoverInfoFromCacheWithUserId(uid); }));
    // Without a login nothing is sent, and the default cover set above stays.
    const auto user = KCMainUser::sharedInstance();
    if (user->checkLoginInfo()) {
        coverInfoRequest_->sendQuery(base::Dictionary{{"session_key", user->sessionKey()}, {"uid", base::Value(uid)}},
                                     "photos/getCover");
    }
}

void KNChatExpandAlertView::loadCoverInfoFromCacheWithUserId(int64_t userId) {
    base::assertMainThread();
    updateCoverInfo(KCDataPersistenceAssistant::getCoverInfoWithUserId(userId));
}

void KNChatExpandAlertView::updateCoverInfo(const base::Value& info) {
    base::assertMainThread();
    if (!newsFeedChatExView_) {
        return;
    }
    const auto& cover = newsFeedChatExView_->uiCover();
    const auto placeholder = KCResManager::sharedInstance()->imageForKey(kDefaultCover);
    if (!info.isDictionary()) {
        cover->setSpecial(0);
        cover->setImage(placeholder);
        return;
    }
    // The extra large picture is preferred; a missing or empty address falls back to the large
    // one.
    std::string url(info.find("img_xlarge").asString().value_or(""));
    if (url.empty()) {
        url = std::string(info.find("img_large").asString().value_or(""));
    }
    cover->setSpecial(static_cast<int32_t>(info.find("special").asInt64().value_or(0)));
    cover->setCoverstate(1);
    cover->setImageWithURL(url, placeholder);
    cover->setFrame({0, 0, KNNewsFeedChatExpandView::kWidth, KNNewsFeedChatExpandView::kCoverHeight});
    // Aspect fill lets a picture of another shape run over the frame, so clipping is needed to
    // keep it inside the cover area.
    cover->imageView()->setClipsToBounds(true);
    cover->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
}

double KNChatExpandAlertView::getLastUpdatedTimeStampWithUserId(int64_t userId) {
    base::assertMainThread();
    const base::Value stored = KCDataPersistenceAssistant::getCoverLastUpdateTimestampWithUserId(userId);
    if (const auto stamp = stored.asDouble()) {
        return *stamp;
    }
    const double now = base::Clock::currentNow();
    KCDataPersistenceAssistant::saveCoverLastUpdateTimestampWithUserId(userId, base::Value(now));
    return now;
}

void KNChatExpandAlertView::successLoadCoverInfoWithUserId(int64_t userId, const base::Value& info) {
    base::assertMainThread();
    // A reply that is not a dictionary changes neither the saved cover nor its stamp, so an
    // outdated cover stays due for another fetch.
    if (!info.isDictionary()) {
        return;
    }
    KCDataPersistenceAssistant::saveCoverLastUpdateTimestampWithUserId(userId, base::Value(base::Clock::currentNow()));
    KCDataPersistenceAssistant::saveCoverInfoWithUserId(userId, info);
    updateCoverInfo(info);
}

void KNChatExpandAlertView::pressAction(const gfx::Point& location) {
    // A point inside the card is left to its buttons. Closing from here does not call
    // chatExpandDone_.
    if (type_ == 0 && newsFeedChatExView_ && !newsFeedChatExView_->bounds().contains(location)) {
        removeViewFromParent();
    }
}

void KNChatExpandAlertView::choose(int32_t choice) {
    // The callback may close the card itself, which can release the last other reference; this one
    // keeps the object alive for the call after it, which then finds contentView_ empty and
    // returns.
    const auto keep = shared_from_this();
    if (chatExpandDone_) {
        chatExpandDone_(choice);
    }
    removeViewFromParent();
}

void KNChatExpandAlertView::removeViewFromParent() {
    base::assertMainThread();
    if (coverInfoRequest_) {
        coverInfoRequest_->cancelRequest();
        coverInfoRequest_.reset();
    }
    // Makes repeated calls harmless: the views are taken down and the hold given up once.
    if (!contentView_) {
        return;
    }
    // letGo() undoes the keepAlive() of initWithFeedItem and may drop the last outside reference,
    // so the object is held until the method ends.
    const auto keep = shared_from_this();
    const auto dimming = BlockBackground::sharedInstance();
    dimming->reduceAlphaIfEmpty();
    dimming->removeView(contentView_);
    contentView_.reset();
    dimming->letGo(this);
}
