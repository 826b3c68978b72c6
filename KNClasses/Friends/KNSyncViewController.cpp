/*
 * Runs the sync from its intro to the push of its result. The guide controller reads the replace
 * mark, hands it to a new sync screen and pushes that; it also deletes earlier synced data on a
 * worker queue. The sync screen makes one manager, becomes its delegate in loadView and starts it
 * in viewWillAppear. From then on the manager's state reports drive it: writing schedules the card
 * update, matched sends the batch request, and either outcome of that request ends in pushResult.
 * Callbacks hold the screens weakly, so a late one finds nothing to act on once a screen is gone.
 */
#include "KNClasses/Friends/KNSyncViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsBackButton.h"
#include "KNClasses/Floors/RichText/KNCoreTextView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kSyncBarHeight = 44;
constexpr int kSyncModalAnimation = 1;
constexpr double kSyncWriteDelay = 0.1;

// The bar's back button runs the screen's own step instead of the navigation's.
template <class Screen> void syncBackButton(Screen& screen, void (Screen::*action)()) {
    // The action is a member pointer and the screen is bound weakly, so the button, which the
    // screen's own bar holds, doesn't keep the screen alive.
    KNFriendsScreenParts::ownBackButton(*screen.navBar(),
                                        base::bindWeak(&screen, [action](Screen& self) { (self.*action)(); }));
}

gfx::Rect syncContentFrame() {
    const gfx::Size screen = gfx::Screen::size();
    // On a 320 by 568 screen this gives y 44 and height 504.
    return {0, kSyncBarHeight, screen.width, screen.height - 20 - kSyncBarHeight};
}

} // namespace

// --- Sync

KNSyncViewController::KNSyncViewController() = default;

KNSyncViewController::~KNSyncViewController() {
    // The batch may still be under way when the screen goes, for instance if the modal is
    // dismissed.
    if (contactInsertRequest_) {
        contactInsertRequest_->cancelRequest();
    }
}

void KNSyncViewController::initWithUpdateTag(bool replace) {
    // Call this before loadView: the delegate is set there, and a manager made afterwards would
    // report to nobody.
    syncMgr_ = KNSyncManager::create();
    syncMgr_->setNeedReplaceHeadImg(replace);
}

void KNSyncViewController::loadView() {
    KNNavigationViewController::loadView();
    // A screen pushed without initWithUpdateTag still gets a manager, with replacing turned off.
    if (!syncMgr_) {
        initWithUpdateTag(false);
    }
    setTitle("同步通讯录");
    syncBackButton(*this, &KNSyncViewController::backAction);
    progressView_ = KNSyncProgressView::create(syncContentFrame(), false);
    // shared_from_this needs an owning shared_ptr, which is why the delegates are wired here and
    // not in the constructor.
    progressView_->setDelegate(std::dynamic_pointer_cast<KNSyncProgressViewDelegate>(shared_from_this()));
    progressView_->resyncBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncViewController& screen, ui::Control&) { screen.resyncAction(); }));
    view()->addSubview(progressView_);
    // Set before viewWillAppear starts the sync, so the first reports already reach this screen.
    syncMgr_->setDelegate(std::dynamic_pointer_cast<KNAdressBookMgrDelegate>(shared_from_this()));
}

void KNSyncViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // Made once and kept for later appearances. It has to exist before the sync starts, because
    // the matched state sends the batch through it.
    if (!contactInsertRequest_) {
        contactInsertRequest_ = std::make_shared<KCContactAssistRequest>();
        contactInsertRequest_->setOnCompletion(base::bindWeak(
            this, [](KNSyncViewController& screen, const base::Value& reply) { screen.requestDidFinished(reply); }));
        contactInsertRequest_->setOnError(
            base::bindWeak(this, [](KNSyncViewController& screen, const KCError&) { screen.requestError(); }));
    }
    syncMgr_->startSendSyncRequest();
}

void KNSyncViewController::viewWillDisappear(bool animated) {
    KNNavigationViewController::viewWillDisappear(animated);
    navBar()->setBackButtonEnable(true);
}

void KNSyncViewController::syncProgressOfAdressBookManager(KNAddressBookManager&, int state, float progress,
                                                           const std::string& description, const KNAddressBookResult&) {
    // Reports have nothing to draw on until loadView has built the progress view.
    if (!progressView_) {
        return;
    }
    // Handled apart from the other states: the progress view is reset and the back button enabled
    // when the member answers the alert, not when the failure arrives.
    if (state == KNAddressBookManager::kStateFailed) {
        auto alert = KVAlertView::alertViewWith(std::string(kFailedTitle), std::nullopt,
                                                base::bindWeak(this,
                                                               [](KNSyncViewController& screen) {
                                                                   screen.progressView_->resetForSyncState(true);
                                                                   screen.navBar()->setBackButtonEnable(true);
                                                               }),
                                                nullptr);
        alert->show();
        return;
    }
    // Leaving is blocked while heads download, while cards are written, and after matching, when
    // the batch's answer is about to push the result. Other states that get this far enable the
    // button again.
    navBar()->setBackButtonEnable(state != KNSyncManager::kStateDownloading && state != KNSyncManager::kStateWriting &&
                                  state != KNAddressBookManager::kStateMatched);
    // The write is posted for 0.1 seconds later, so this report returns and the progress below is
    // updated before updateAction begins. The weak post drops the write if the screen has gone by
    // then.
    if (state == KNSyncManager::kStateWriting) {
        base::postWeakAfter(base::mainQueue(), kSyncWriteDelay, this,
                            [](KNSyncViewController& screen) { screen.updateAction(); });
    }
    progressView_->updateWithProgress(progress, description);
    if (state == KNAddressBookManager::kStateMatched && contactInsertRequest_) {
        contactInsertRequest_->contactAssitRequest();
    }
}

void KNSyncViewController::updateAction() {
    // The manager collected these cards during the sync and gets its own list back to write.
    syncMgr_->startUpdatePersonCards(syncMgr_->updatesPersonCards());
}

void KNSyncViewController::resyncAction() {
    // The same manager is used again, so the member's choice about replacing pictures still holds.
    progressView_->resetForSyncState(false);
    syncMgr_->startSendSyncRequest();
}

void KNSyncViewController::backAction() {
    // Drops the manager's card state before the screen is popped, so an abandoned sync leaves none
    // of it behind in the manager.
    syncMgr_->resetPersonCardManager();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// An array of exactly two answers is passed on whole. An array of one, or a dictionary, becomes
// nullopt, which the result screen counts as 0 and 0, so its button closes the sync.
void KNSyncViewController::requestDidFinished(const base::Value& reply) {
    // A batch without its two answers still moves on, so the screen never stays stuck.
    pushResult(reply.isArray() && reply.size() == 2 ? std::optional<base::Value>(reply) : std::nullopt);
}

void KNSyncViewController::requestError() {
    // The cards are already written at this point, so a failed batch costs the follow-up offers
    // but not the updated count.
    pushResult(std::nullopt);
}

void KNSyncViewController::pushResult(std::optional<base::Value> result) {
    // One result for each sync screen: the flag is never cleared, so a second answer can't push
    // another result on top of the first.
    if (resultPushed_) {
        return;
    }
    resultPushed_ = true;
    auto screen = KNBaseViewController::make<KNSyncResultViewController>();
    // Has to come before the push, because the result screen's loadView reads the count and what
    // is left to offer.
    screen->initWithUpdatedNum(syncMgr_->updatedTotalNumber(), std::move(result));
    // The matched state turned the button off, and this screen stays in the stack below the
    // result.
    navBar()->setBackButtonEnable(true);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

// --- Intro

namespace {

bool isTallScreen() {
    return gfx::Screen::size().height >= 568;
}

} // namespace

std::shared_ptr<KNSyncGuideView> KNSyncGuideView::create(const gfx::Rect& frame) {
    auto view = KNView::make<KNSyncGuideView>(frame);
    view->build();
    return view;
}

KNSyncGuideView::KNSyncGuideView(const gfx::Rect& frame) : KNView(frame) {}

std::string_view KNSyncGuideView::featureText(bool tall) {
    // The line breaks are set by hand for the 280-point column and the font sizes in build, 15 on
    // tall screens and 13 otherwise. Changing a size or the width means breaking the lines anew.
    return tall ? "　　将手机联系人中凯沃好友的个人头像\n和主页地址更新至你的通讯录\n　　帮你找到不在手机联系人中的凯沃"
                  "好"
                  "\n友的联系方式，可以选择是否将他们导入\n到通讯录中\n　　帮你找到还不是凯沃好友的手机联系\n人，"
                  "可以选择是否将他们加为好友"
                : "　　将手机联系人中凯沃好友的个人头像和主页\n地址更新至你的通讯录\n　　帮你找到不在手机联系人中"
                  "的凯沃好友的联\n系方式，可以选择是否将他们导入到通讯录中\n　　帮你找到还不是凯沃好友的手机联系"
                  "人，可\n以选择是否将他们加为好友";
}

std::string_view KNSyncGuideView::privacyText(bool tall) {
    return tall ? "同步通讯录功能将会以加密形式上传和处理\n你的手机通讯录，这些资料可能被用来产生\n好友推荐提供给你的和"
                  "你的朋友参考，但不会改变你\n和你朋友的通讯录信息。"
                : "同步通讯录功能将会以加密形式上传和处理你\n的手机通讯录，这些资料可能被用来产生好友\n推荐提供给你的和"
                  "你"
                  "的朋友参考，但不会改变\n你和你朋友的通讯录信息。";
}

void KNSyncGuideView::build() {
    setBackgroundColor(gfx::Color::white(245.0 / 255, 1));
    const bool tall = isTallScreen();
    const double width = frame().width();
    // Above the bar, scrolling: the faces this client draws with stand taller than the sizes were made for, so
    // the texts get the room they need instead of losing their last lines.
    content_ = ui::ScrollView::create({0, 0, width, frame().height() - kBottomHeight});
    content_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(content_);
    // Without the icon the texts keep their places, since their tops are fixed and not measured
    // from the picture.
    if (const auto icon = KCResManager::bundleImageNamed(kIcon)) {
        const gfx::Size size = icon->size();
        auto picture = ui::ImageView::create({(width - size.width) / 2, tall ? 27.0 : 12.0, size.width, size.height});
        picture->setImage(icon);
        content_->addSubview(picture);
    }
    // Tall: the text starts at 103 and is 176 + 26 = 202 high, the box starts at 103 + 202 + 15 =
    // 320 and is 124 high, so the content ends at 459. A 504-point frame leaves 402 above the bar,
    // and the rest scrolls.
    const double textTop = tall ? 103 : 76;
    const double textHeight = (tall ? 176 : 130) + kOverrun;
    auto feature = std::make_shared<KNCoreTextView>(gfx::Rect((width - 280) / 2, textTop, 280, textHeight),
                                                    std::string(featureText(tall)), std::string(), tall ? 15 : 13, 6,
                                                    gfx::Rect(3.5, 0, 280, textHeight));
    feature->setBackgroundColor(gfx::Color::clearColor());
    content_->addSubview(feature);
    const double boxWidth = tall ? 278 : 270;
    const double boxHeight = (tall ? 92 : 86) + kOverrun + 6;
    auto box = ui::View::create({(width - boxWidth) / 2, textTop + textHeight + 15, boxWidth, boxHeight});
    box->setBackgroundColor(gfx::Color::rgb255(230, 237, 240));
    box->layer()->setCornerRadius(10);
    box->setClipsToBounds(true);
    auto privacy =
        std::make_shared<KNCoreTextView>(gfx::Rect(0, 0, boxWidth, boxHeight), std::string(privacyText(tall)),
                                         std::string(), tall ? 14 : 13, 4, gfx::Rect(6, -6, boxWidth, boxHeight));
    privacy->setBackgroundColor(gfx::Color::clearColor());
    box->addSubview(privacy);
    content_->addSubview(box);
    content_->setContentSize({width, box->frame().maxY() + 15});
    // isMarked and the controller's button accessors use this bar without a null check, so views
    // should be made through create, which runs build.
    bottomView_ = KNSyncStartBottomView::create({0, frame().height() - kBottomHeight, width, kBottomHeight});
    addSubview(bottomView_);
}

void KNSyncGuideController::loadView() {
    KNNavigationViewController::loadView();
    setTitle("同步通讯录");
    syncBackButton(*this, &KNSyncGuideController::backAction);
    guideView_ = KNSyncGuideView::create(syncContentFrame());
    const auto& bar = guideView_->bottomView();
    bar->syncBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncGuideController& screen, ui::Control&) { screen.syncAction(); }));
    bar->deleteBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncGuideController& screen, ui::Control&) { screen.deleteAction(); }));
    view()->addSubview(guideView_);
    // Tells the bar at load time whether there is synced data to delete; after a deletion
    // animateForDelete brings it up to date.
    bar->suiteForSyncData(KNSyncManager::hasSyncDataToDelete());
    progressHD_ = ui::HUD::create(*view());
    progressHD_->setLabelText(std::string(kDeletingText));
    // Added last so that it lies above the guide view.
    view()->addSubview(progressHD_);
}

void KNSyncGuideController::backAction() {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kSyncModalAnimation);
    }
}

void KNSyncGuideController::syncAction() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10355");
    auto screen = KNBaseViewController::make<KNSyncViewController>();
    // The mark is read at the tap and fixed for the new screen before the push loads its view.
    screen->initWithUpdateTag(isMarked());
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

void KNSyncGuideController::deleteAction() {
    const std::string title =
        KCError::errorWithCode(40171, std::string_view("确定要删除通讯录中已和凯沃网同步过的联系人信息？"))
            .titleForError();
    KVAlertView::alertViewWith(title, std::nullopt, "确定",
                               base::bindWeak(this,
                                              [](KNSyncGuideController& screen) {
                                                  // Logged on confirmation, so a cancelled question
                                                  // leaves no entry.
                                                  KNActionLogManager::sharedInstance()->addAnActionWithHtf("10354");
                                                  screen.deleteSyncData();
                                              }),
                               "取消", [] {})
        ->show();
}

void KNSyncGuideController::deleteSyncData() {
    if (progressHD_) {
        progressHD_->setMode(ui::HUD::Mode::Indeterminate);
        progressHD_->setLabelText(std::string(kDeletingText));
        progressHD_->show(true);
    }
    // The worker carries just this weak pointer and locks it on the main queue, so it never
    // becomes the screen's last owner. If the screen has gone, the deletion still finishes and its
    // outcome is dropped.
    const std::weak_ptr<KNSyncGuideController> weak =
        std::static_pointer_cast<KNSyncGuideController>(shared_from_this());
    base::DispatchQueue::global().async([weak] {
        const bool deleted = KNSyncManager::deleteSyncData();
        base::mainQueue().async([weak, deleted] {
            if (const auto screen = weak.lock()) {
                deleted ? screen->didSuccessDeleteSyncData() : screen->didFailDeleteSyncData();
            }
        });
    });
}

void KNSyncGuideController::didSuccessDeleteSyncData() {
    if (progressHD_) {
        // Switches the indicator to text mode, so the success message is shown in place of the
        // spinner while it hides.
        progressHD_->setMode(ui::HUD::Mode::Text);
        progressHD_->setLabelText(std::string(kDeletedText));
        progressHD_->hide(true, 0.3);
    }
    if (guideView_) {
        guideView_->bottomView()->animateForDelete();
    }
}

void KNSyncGuideController::didFailDeleteSyncData() {
    if (progressHD_) {
        // Hidden before the alert appears. The bar is left as it was, so the member can try again
        // from the delete button; both alert buttons do nothing.
        progressHD_->hide(true);
    }
    KVAlertView::alertViewWith(
        std::string(kDeleteFailedTitle), std::nullopt, "确定", [] {}, "取消", [] {})
        ->show();
}
