#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"

#include "KNClasses/Friends/KNFriendsScreenParts.h"
#include "KNClasses/Friends/Shared/KCFriendItem.h"
#include "KNClasses/Settings/KNStatistician.h"
#include "KNClasses/Shell/Lists/KNLoadMoreCell.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <limits>

namespace {

const std::string kInviteCellId = "InviteFriendsCell";
const std::string kInviteMoreId = "recommendLoadmoreCell";

} // namespace

KNFindPeopleForInviteModel::KNFindPeopleForInviteModel() {
    setMethod(std::string(kMethod));
    setPageSize(kPageSize);
    query().set("head_url_switch", base::Value(int64_t{31}));
    query().set("friend_type_switch", base::Value(int64_t{2}));
}

void KNFindPeopleForInviteModel::didFinishLoad(const base::Value& reply) {
    if (currentPageIdx() == 1) {
        contacts_.clear();
        resultAry().clear();
    }
    setResult(reply);
    setTotal(static_cast<int32_t>(
        std::clamp<int64_t>(KCFriendItem::integerOf(reply["count"]), 0, std::numeric_limits<int32_t>::max())));
    for (const base::Value& contact : reply["friend_list"].asArray()) {
        if (!contact.isDictionary()) {
            continue;
        }
        resultAry().emplace_back(contact);
        contacts_.push_back(KNRecommendFriendsItem::initWithDictionary(contact));
    }
    setHasMore(static_cast<int64_t>(contacts_.size()) < total());
    KNModel::didFinishLoad(reply);
}

std::shared_ptr<KNRmdFriendsForInviteCell> KNRmdFriendsForInviteCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNRmdFriendsForInviteCell>(reuseIdentifier);
    cell->build();
    return cell;
}

void KNRmdFriendsForInviteCell::addFriendAction() {
    const auto& contact = item();
    if (!contact || !contact->phoneNumber || contact->phoneNumber->empty()) {
        return;
    }
    if (const auto delegate = inviteDelegate_.lock()) {
        delegate->showSMSPicker(contact);
    }
    if (!addFriendRequest()) {
        addFriendRequest().emplace();
    }
    addFriendRequest()->sendFriendRequest(
        base::Value(base::Dictionary{{"phone_number", base::Value(*contact->phoneNumber)},
                                     {"user_name", base::Value(contact->userName.value_or(*contact->phoneNumber))}}));
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{base::Value("7")}, "", true);
}

void KNRmdFriendsForInviteController::createModel() {
    setModel(std::make_shared<KNFindPeopleForInviteModel>());
}

void KNRmdFriendsForInviteController::loadView() {
    KNNavigationTableViewController::loadView();
    if (const auto& menu = extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    tableView()->setBackgroundColor(
        KCResManager::getInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
    setTitle(std::string(kTitle));
    setLoadMoreEnable(true);
    const auto& bar = navBar();
    bar->setBackButtonEnable(false);
    bar->backButton()->setHidden(true);
    const auto done = KNFriendsScreenParts::titleButton(*bar, "确定");
    done->addTarget(this, ui::ControlEventTouchUpInside,
                    base::bindWeak(this, [](KNRmdFriendsForInviteController& screen, ui::Control&) {
                        screen.navBarRightBtnAction();
                    }));
}

void KNRmdFriendsForInviteController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    setOverlayStatus(KNOverlayView::kStatusLoading);
    model()->load(false);
}

void KNRmdFriendsForInviteController::navBarRightBtnAction() {
    if (const auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

void KNRmdFriendsForInviteController::modelDidFinishLoad(KNModel& listModel) {
    KNNavigationTableViewController::modelDidFinishLoad(listModel);
    const int32_t total = listModel.total();
    if (!tableView()->tableHeaderView() && total != 0) {
        auto header = ui::View::create({0, 0, view()->bounds().width(), kHeaderHeight});
        header->setBackgroundColor(gfx::Color::clearColor());
        countLabel_ = ui::Label::create({10, 0, view()->bounds().width() - 20, kHeaderHeight});
        countLabel_->setBackgroundColor(gfx::Color::clearColor());
        countLabel_->setFont(gfx::Font::systemFont(14));
        countLabel_->setNumberOfLines(0);
        countLabel_->setTextColor(gfx::Color::blackColor().withAlpha(0.5));
        header->addSubview(countLabel_);
        tableView()->setTableHeaderView(header);
    }
    if (total != 0) {
        setOverlayStatus(KNOverlayView::kStatusNone);
        if (countLabel_) {
            countLabel_->setText(base::text::format(std::string(kCountFormat).c_str(), static_cast<int>(total)));
        }
    } else {
        if (overlayView()) {
            overlayView()->setEmptyText(std::string(kEveryoneJoined));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    }
    tableView()->reloadData();
}

int KNRmdFriendsForInviteController::numberOfRowsInSection(ui::TableView&, int) {
    const size_t contacts = inviteModel().contacts().size();
    return static_cast<int>(contacts) + (inviteModel().hasMore() && contacts > 0 ? 1 : 0);
}

std::optional<double> KNRmdFriendsForInviteController::heightForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    return static_cast<size_t>(indexPath.row) < inviteModel().contacts().size() ? kRowHeight
                                                                                : KNLoadMoreCell::heightLoadMoreCell();
}

ui::TableViewCellPtr KNRmdFriendsForInviteController::cellForRowAtIndexPath(ui::TableView& table,
                                                                            const ui::IndexPath& indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    const auto& contacts = inviteModel().contacts();
    if (row >= contacts.size()) {
        return KNFriendsScreenParts::inactiveLoadMoreCell(table, kInviteMoreId);
    }
    auto cell =
        std::dynamic_pointer_cast<KNRmdFriendsForInviteCell>(table.dequeueReusableCellWithIdentifier(kInviteCellId));
    if (!cell) {
        cell = KNRmdFriendsForInviteCell::create(kInviteCellId);
    }
    cell->setInviteDelegate(std::dynamic_pointer_cast<KNFriendForFindCellDelegate>(weak_from_this().lock()));
    cell->resetWithFriendItem(contacts[row]);
    return cell;
}

void KNRmdFriendsForInviteController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    if (static_cast<size_t>(indexPath.row) >= inviteModel().contacts().size() && inviteModel().hasMore()) {
        resetLoadMoreCellIfneed(true);
        model()->load(true);
    }
}

void KNRmdFriendsForInviteController::showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) {
    if (!item) {
        return;
    }
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "search", base::Array{base::Value("3")}, item->userId ? std::to_string(*item->userId) : "", false);
}
