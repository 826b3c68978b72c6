#include "KNClasses/Friends/KNMatchForFindFriendsController.h"

#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"

#include "KNClasses/Friends/Shared/KNFriendForFindCell.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

void KNMatchForFindFriendsController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNMatchForFindFriendsController>(std::string(kClassName)));
}

KNMatchForFindFriendsController::~KNMatchForFindFriendsController() {
    if (manager_) {
        manager_->resetPersonCardManager();
    }
    if (friendsRequest_) {
        friendsRequest_->cancelRequest();
    }
}

void KNMatchForFindFriendsController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const gfx::Rect bounds = view()->bounds();
    const gfx::Rect content{0, KNNavigationBar::kBarHeight, bounds.width(),
                            bounds.height() - KNNavigationBar::kBarHeight};
    tableView_ = ui::TableView::create(content, ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(
        KCResManager::getInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
    tableView_->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(shared_from_this()));
    tableView_->setHidden(true);
    view()->addSubview(tableView_);
    emptyLabel_ = ui::Label::create({20, content.y() + 40, content.width() - 40, 40});
    emptyLabel_->setTextAlignment(gfx::TextAlignment::Center);
    emptyLabel_->setBackgroundColor(gfx::Color::clearColor());
    emptyLabel_->setHidden(true);
    view()->addSubview(emptyLabel_);

    const auto& bar = navBar();
    const auto done = KNFriendsScreenParts::titleButton(*bar, "确定");
    done->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNMatchForFindFriendsController& screen, ui::Control&) { screen.inviteContacts(); }));

    progressView_ = KNSyncProgressView::create(content, true);
    progressView_->resyncBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNMatchForFindFriendsController& screen, ui::Control&) { screen.startMatch(); }));
    view()->addSubview(progressView_);
}

void KNMatchForFindFriendsController::inviteContacts() {
    const auto navigation = navigationController();
    if (!navigation || navigation->viewControllers().empty()) {
        return;
    }
    // One change of the stack: the invitations take this screen's place.
    auto stack = navigation->viewControllers();
    stack.back() = KNBaseViewController::make<KNRmdFriendsForInviteController>();
    navigation->setViewControllers(std::move(stack), true);
}

void KNMatchForFindFriendsController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    if (!started_) {
        started_ = true;
        startMatch();
    }
}

void KNMatchForFindFriendsController::startMatch() {
    if (!KNAddressBookManager::canAccessAdressBook()) {
        return;
    }
    if (!manager_) {
        manager_ = KNAddressBookManager::create();
        manager_->setDelegate(std::dynamic_pointer_cast<KNAdressBookMgrDelegate>(shared_from_this()));
    }
    progressView_->setHidden(false);
    progressView_->resetForSyncState(false);
    tableView_->setHidden(true);
    emptyLabel_->setHidden(true);
    manager_->startSendSyncRequest();
}

void KNMatchForFindFriendsController::syncProgressOfAdressBookManager(KNAddressBookManager&, int state, float progress,
                                                                      const std::string& description,
                                                                      const KNAddressBookResult&) {
    if (!progressView_) {
        return;
    }
    if (state == KNAddressBookManager::kStateFailed || state == KNAddressBookManager::kStateNoNetwork) {
        showFailure();
        return;
    }
    progressView_->updateWithProgress(progress, description);
    if (state != KNAddressBookManager::kStateMatched) {
        return;
    }
    if (!friendsRequest_) {
        friendsRequest_ = std::make_shared<KCContactRequest>();
        friendsRequest_->setAutoShowError(false);
    }
    friendsRequest_->setOnCompletion(base::bindWeak(
        this, [](KNMatchForFindFriendsController& screen, const base::Value& reply) { screen.showPeople(reply); }));
    friendsRequest_->setOnError(
        base::bindWeak(this, [](KNMatchForFindFriendsController& screen, const KCError&) { screen.showFailure(); }));
    friendsRequest_->getRecommendFriends(std::nullopt);
}

void KNMatchForFindFriendsController::showFailure() {
    progressView_->setHidden(false);
    progressView_->updateWithProgress(0, std::string(kFailedText));
    progressView_->resetForSyncState(true);
    // The failure stays readable above the button that starts again.
    progressView_->addSubview(progressView_->progressLabel());
}

void KNMatchForFindFriendsController::showPeople(const base::Value& reply) {
    KCContactRequest::dealAfterSucceed(reply, KCContactRequest::kGetFriendsKey);
    people_.clear();
    for (const base::Value& person : reply["friends"].asArray()) {
        if (person.isDictionary()) {
            people_.push_back(KNRecommendFriendsItem::initWithDictionary(person));
        }
    }
    progressView_->setHidden(true);
    tableView_->setHidden(people_.empty());
    emptyLabel_->setText(std::string(kNobodyText));
    emptyLabel_->setHidden(!people_.empty());
    tableView_->reloadData();
}

int KNMatchForFindFriendsController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(people_.size());
}

std::optional<double> KNMatchForFindFriendsController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNMatchForFindFriendsController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    static constexpr std::string_view kCellId = "matchFriendCell";
    auto cell = std::dynamic_pointer_cast<KNFriendForFindCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellId)));
    if (!cell) {
        cell = KNFriendForFindCell::create(std::string(kCellId));
    }
    const auto row = static_cast<size_t>(indexPath.row);
    cell->resetWithFriendItem(row < people_.size() ? people_[row] : nullptr);
    return cell;
}
