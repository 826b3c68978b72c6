#include "KNClasses/Friends/KNSyncViewController.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Components/Widgets/KNMarkControl.h"
#include "KNClasses/Friends/Shared/KNFriendsBackButton.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr double kSyncBarHeight = 44;
constexpr double kSyncBottomHeight = 102;
constexpr int kSyncModalAnimation = 1;
constexpr double kSyncWriteDelay = 0.1;

// The bar's back button runs the screen's own step instead of the navigation's.
template <class Screen> void syncBackButton(Screen& screen, void (Screen::*action)()) {
    KNFriendsScreenParts::ownBackButton(*screen.navBar(),
                                        base::bindWeak(&screen, [action](Screen& self) { (self.*action)(); }));
}

gfx::Rect syncContentFrame() {
    const gfx::Size screen = gfx::Screen::size();
    return {0, kSyncBarHeight, screen.width, screen.height - 20 - kSyncBarHeight};
}

} // namespace

// --- Sync

KNSyncViewController::KNSyncViewController() = default;

KNSyncViewController::~KNSyncViewController() {
    if (contactInsertRequest_) {
        contactInsertRequest_->cancelRequest();
    }
}

void KNSyncViewController::initWithUpdateTag(bool replace) {
    syncMgr_ = KNSyncManager::create();
    syncMgr_->setNeedReplaceHeadImg(replace);
}

void KNSyncViewController::loadView() {
    KNNavigationViewController::loadView();
    if (!syncMgr_) {
        initWithUpdateTag(false);
    }
    setTitle("同步通讯录");
    syncBackButton(*this, &KNSyncViewController::backAction);
    progressView_ = KNSyncProgressView::create(syncContentFrame(), false);
    progressView_->setDelegate(std::dynamic_pointer_cast<KNSyncProgressViewDelegate>(shared_from_this()));
    progressView_->resyncBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncViewController& screen, ui::Control&) { screen.resyncAction(); }));
    view()->addSubview(progressView_);
    syncMgr_->setDelegate(std::dynamic_pointer_cast<KNAdressBookMgrDelegate>(shared_from_this()));
}

void KNSyncViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    if (!contactInsertRequest_) {
        contactInsertRequest_ = std::make_shared<KCContactAssistRequest>();
        contactInsertRequest_->setOnCompletion(base::bindWeak(
            this, [](KNSyncViewController& screen, const base::Value& reply) { screen.requestDidFinished(reply); }));
        contactInsertRequest_->setOnError(
            base::bindWeak(this, [](KNSyncViewController& screen, const KCError&) { screen.requestError(); }));
    }
    syncMgr_->startSendSyncRequest();
}

void KNSyncViewController::syncProgressOfAdressBookManager(KNAddressBookManager&, int state, float progress,
                                                           const std::string& description, const KNAddressBookResult&) {
    if (!progressView_) {
        return;
    }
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
    navBar()->setBackButtonEnable(state != KNSyncManager::kStateDownloading && state != KNSyncManager::kStateWriting &&
                                  state != KNAddressBookManager::kStateMatched);
    if (state == KNSyncManager::kStateWriting) {
        base::mainQueue().after(kSyncWriteDelay,
                                base::bindWeak(this, [](KNSyncViewController& screen) { screen.updateAction(); }));
    }
    progressView_->updateWithProgress(progress, description);
    if (state == KNAddressBookManager::kStateMatched && contactInsertRequest_) {
        contactInsertRequest_->contactAssitRequest();
    }
}

void KNSyncViewController::updateAction() {
    syncMgr_->startUpdatePersonCards(syncMgr_->updatesPersonCards());
}

void KNSyncViewController::resyncAction() {
    progressView_->resetForSyncState(false);
    syncMgr_->startSendSyncRequest();
}

void KNSyncViewController::backAction() {
    syncMgr_->resetPersonCardManager();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNSyncViewController::requestDidFinished(const base::Value& reply) {
    // A batch without its two answers still moves on, so the screen never stays stuck.
    pushResult(reply.isArray() && reply.size() == 2 ? std::optional<base::Value>(reply) : std::nullopt);
}

void KNSyncViewController::requestError() {
    pushResult(std::nullopt);
}

void KNSyncViewController::pushResult(std::optional<base::Value> result) {
    if (resultPushed_) {
        return;
    }
    resultPushed_ = true;
    auto screen = KNBaseViewController::make<KNSyncResultViewController>();
    screen->initWithUpdatedNum(syncMgr_->updatedTotalNumber(), std::move(result));
    navBar()->setBackButtonEnable(true);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(screen, true);
    }
}

// --- Intro

void KNSyncGuideController::loadView() {
    KNNavigationViewController::loadView();
    setTitle("同步通讯录");
    syncBackButton(*this, &KNSyncGuideController::backAction);
    const gfx::Rect content = syncContentFrame();
    auto guide = ui::View::create(content);
    guide->setBackgroundColor(gfx::Color::white(245.0 / 255, 1));
    auto text = ui::Label::create({(content.width() - 280) / 2, 76, 280, 130});
    text->setNumberOfLines(0);
    text->setFont(gfx::Font::systemFont(13));
    text->setBackgroundColor(gfx::Color::clearColor());
    text->setText(
        "　　将手机联系人中凯沃好友的个人头像和主页\n地址更新至你的通讯录\n　　帮你找到不在手机联系人中的凯沃好友的联\n"
        "系方式，可以选择是否将他们导入到通讯录中\n　　帮你找到还不是凯沃好友的手机联系人，可\n以选择是否将他们加为好"
        "友");
    guide->addSubview(text);
    auto note = ui::Label::create({(content.width() - 270) / 2, 76 + 130 + 15, 270, 86});
    note->setNumberOfLines(0);
    note->setFont(gfx::Font::systemFont(13));
    note->setBackgroundColor(gfx::Color::rgb255(230, 237, 240));
    note->setText("同步通讯录功能将会以加密形式上传和处理你\n的手机通讯录，这些资料可能被用来产生好友\n推荐提供给你的和"
                  "你的朋友参考，但不会改变\n"
                  "你和你朋友的通讯录信息。");
    guide->addSubview(note);

    bottomView_ = ui::View::create({0, content.height() - kSyncBottomHeight, content.width(), kSyncBottomHeight});
    markCtl_ = KNMarkControl::create({7, 8, 300, 30}, std::string(kReplaceText));
    markCtl_->addTarget(this, ui::ControlEventTouchUpInside,
                        base::bindWeak(this, [](KNSyncGuideController& screen, ui::Control&) {
                            screen.setMarked(!screen.isMarked());
                        }));
    bottomView_->addSubview(markCtl_);
    syncBtn_ = KNSyncBlueButton({7, 48, 306, 41}, "开始同步");
    syncBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                        base::bindWeak(this, [](KNSyncGuideController& screen, ui::Control&) { screen.syncAction(); }));
    deleteBtn_ = KNSyncWhiteButton({7, 48, 147, 41}, "删除同步数据");
    deleteBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncGuideController& screen, ui::Control&) { screen.deleteAction(); }));
    bottomView_->addSubview(syncBtn_);
    bottomView_->addSubview(deleteBtn_);
    guide->addSubview(bottomView_);
    view()->addSubview(guide);
    setMarked(false);
}

void KNSyncGuideController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    suiteForSyncData(KNSyncManager::hasSyncDataToDelete());
}

void KNSyncGuideController::setMarked(bool marked) {
    marked_ = marked;
    if (markCtl_) {
        markCtl_->setIsMarked(marked);
    }
}

void KNSyncGuideController::suiteForSyncData(bool hasData) {
    const double width = bottomView_->frame().width();
    deleteBtn_->setHidden(!hasData);
    if (hasData) {
        deleteBtn_->setFrame({(width - 306) / 2, 48, 147, 41});
        syncBtn_->setFrame({(width - 306) / 2 + 159, 48, 147, 41});
    } else {
        syncBtn_->setFrame({(width - 306) / 2, 48, 306, 41});
    }
}

void KNSyncGuideController::backAction() {
    if (const auto app = KSAppDelegate::shared()) {
        app->dismissModelViewController(kSyncModalAnimation);
    }
}

void KNSyncGuideController::syncAction() {
    KNActionLogManager::getInstance()->addAnActionWithHtf("10355");
    auto screen = KNBaseViewController::make<KNSyncViewController>();
    screen->initWithUpdateTag(marked_);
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
                                                  KNActionLogManager::getInstance()->addAnActionWithHtf("10354");
                                                  screen.deleteSyncData();
                                              }),
                               "取消", [] {})
        ->show();
}

void KNSyncGuideController::deleteSyncData() {
    const std::weak_ptr<KNSyncGuideController> weak =
        std::static_pointer_cast<KNSyncGuideController>(shared_from_this());
    base::DispatchQueue::global().async([weak] {
        const bool deleted = KNSyncManager::deleteSyncData();
        base::mainQueue().async([weak, deleted] {
            const auto screen = weak.lock();
            if (!screen) {
                return;
            }
            if (deleted) {
                screen->suiteForSyncData(false);
            } else {
                KVAlertView::alertViewWith(
                    std::string("删除失败，请重试"), std::nullopt, "确定", [] {}, "取消", [] {})
                    ->show();
            }
        });
    });
}
