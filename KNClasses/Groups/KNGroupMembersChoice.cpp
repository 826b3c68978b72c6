/*
 * Keeps the choice of members for the group member list and carries it out, as invitations or as a
 * transfer of the group. selectedItems_ holds the chosen user ids and decides what the rows show.
 * When inviting, the strip of selected friends mirrors it, so each change has to reach the ids,
 * the strip and the visible rows. A tap on a row enters through chooseMember and a tap on the
 * strip through selectedFriendViewTouch. The requests start from the strip's confirmation or from
 * changeAdministrator, and a success clears the ids.
 */
#include "KNClasses/Groups/KNGroupMembersChoice.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/KNGroupMembersListViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

using Screen = KNGroupMembersListViewController;

} // namespace

bool KNGroupMembersChoice::isSelectItem(const KNGroupMemberItemPtr& member) const {
    sequence_.check();
    // Compares user ids and not pointers, so a member loaded again as a new object still counts as
    // chosen.
    return member && std::find(selectedItems_.begin(), selectedItems_.end(), member->userId) != selectedItems_.end();
}

// False means nothing was added, for a null member or one already chosen. chooseMember adds to the
// strip only on true, which keeps one strip item for each id. The invite limit is checked there,
// not here.
bool KNGroupMembersChoice::addSelectItem(const KNGroupMemberItemPtr& member) {
    if (!member || isSelectItem(member)) {
        return false;
    }
    selectedItems_.push_back(member->userId);
    return true;
}

void KNGroupMembersChoice::removeSelectItem(const KNGroupMemberItemPtr& member) {
    if (member) {
        std::erase(selectedItems_, member->userId);
    }
}

// The row has already flipped its check when this runs. Refilling the rows from selectedItems_
// confirms the flip or takes it back.
void KNGroupMembersChoice::chooseMember(const KNGroupMemberItemPtr& member, bool status) {
    sequence_.check();
    if (!member) {
        return;
    }
    // The status is ignored when transferring: a second tap on the chosen row arrives as false,
    // the id is assigned again, and the refill turns the check back on.
    if (screen_.controllerType() == Screen::kTransferMode) {
        // One new owner; choosing again keeps the choice.
        selectedItems_.assign(1, member->userId);
        refillVisibleRows();
        if (screen_.navBar()) {
            screen_.navBar()->rightButton()->setEnabled(!selectedItems_.empty());
        }
        return;
    }
    if (status) {
        // Tested only when adding, so someone can still be removed at the limit. The refused row
        // loses its check in the refill below.
        if (selectedItems_.size() >= Screen::kInviteLimit) {
            screen_.showHudMessage(std::string(Screen::kInviteLimitText));
        } else if (addSelectItem(member)) {
            auto item = std::make_shared<KNChatMucSelectedFriendItem>();
            item->userId = member->userId;
            item->userName = member->userName;
            item->imageUrl = member->userHeadUrl;
            item->size = gfx::Size(38, 38);
            screen_.selectedMemberView()->addItem(item, true);
            screen_.selectedMemberView()->setHidden(false);
        }
    } else {
        // The id is the only field given for finding the strip's entry.
        auto item = std::make_shared<KNChatMucSelectedFriendItem>();
        item->userId = member->userId;
        screen_.selectedMemberView()->removeItem(item, true);
        removeSelectItem(member);
        if (screen_.selectedMemberView()->getSelectItem().empty()) {
            screen_.selectedMemberView()->setHidden(true);
        }
    }
    // The layout comes last because it reads whether the strip is hidden, which the branches above
    // have just settled.
    refillVisibleRows();
    layoutTable();
}

// Rows out of sight are not touched; they need their state from isSelectItem when they are filled
// again. Cells of another class are skipped.
void KNGroupMembersChoice::refillVisibleRows() {
    sequence_.check();
    for (const auto& visible : screen_.groupMemberListView()->visibleCells()) {
        if (const auto row = std::dynamic_pointer_cast<KNGroupMemberTableViewCell>(visible)) {
            row->setObject(row->memberItem(), isSelectItem(row->memberItem()), screen_.isAdministrator());
        }
    }
}

void KNGroupMembersChoice::layoutTable() {
    const double width = gfx::Screen::size().width;
    // The visible strip takes its height from the table. On a screen 480 high the table gets 416,
    // or 366 with a strip 50 high.
    double height = gfx::Screen::size().height - 64;
    if (!screen_.selectedMemberView()->isHidden()) {
        height -= screen_.selectedMemberView()->frame().height();
    }
    screen_.groupMemberListView()->setFrame(gfx::Rect(0, 44, width, height));
}

// The opposite direction to chooseMember: the strip changes first, then the ids and the row
// follow. The row is changed with select, which does not call the delegate, so the removal is not
// handled a second time.
void KNGroupMembersChoice::selectedFriendViewTouch(KNChatMucSelectedFriendsView& strip,
                                                   const KNChatMucSelectedFriendItemPtr& item) {
    sequence_.check();
    if (!item || !item->userId) {
        return;
    }
    strip.removeItem(item, true);
    std::erase(selectedItems_, *item->userId);
    for (const auto& visible : screen_.groupMemberListView()->visibleCells()) {
        if (const auto row = std::dynamic_pointer_cast<KNGroupMemberTableViewCell>(visible);
            row && row->memberItem() && row->memberItem()->userId == *item->userId) {
            row->select(false);
        }
    }
    // The table's height depends only on whether the strip shows, so a new layout is needed just
    // when the last item goes.
    if (strip.getSelectItem().empty()) {
        strip.setHidden(true);
        layoutTable();
    }
}

void KNGroupMembersChoice::clearChoice() {
    // The ids go first because the refill reads them, and the strip is hidden before the layout
    // measures the table.
    selectedItems_.clear();
    screen_.selectedMemberView()->removeAllItems();
    screen_.selectedMemberView()->setHidden(true);
    refillVisibleRows();
    layoutTable();
}

void KNGroupMembersChoice::showMemberHome(const KNGroupMemberItemPtr& member) {
    sequence_.check();
    screen_.showMemberHome(member);
}

void KNGroupMembersChoice::selectedFriendViewControllerDidFinishSelectingFriends(
    KNChatMucSelectedFriendsView&, const std::vector<KNChatMucSelectedFriendItemPtr>&) {
    sequence_.check();
    const auto& group = screen_.groupItem();
    if (screen_.controllerType() != Screen::kInviteMode || !group) {
        return;
    }
    // A copy, so clearing the choice after a success cannot change the list given to the request.
    const std::vector<int64_t> ids = selectedItems_;
    // Shared by both kinds of request. It captures nothing and gets the choice as an argument, so
    // it does not keep it alive. The screen closes only if the delegate takes the news; otherwise
    // it stays and shows the sent text.
    const auto succeeded = [](KNGroupMembersChoice& choice) {
        choice.clearChoice();
        if (const auto delegate = choice.screen_.profileDelegate();
            delegate && delegate->implementsRecommedDidSuccess()) {
            delegate->recommedDidSuccess();
            if (const auto navigation = choice.screen_.navigationController()) {
                navigation->popViewControllerAnimated(true);
            }
        } else {
            choice.screen_.showHudMessage(std::string(Screen::kSentText));
        }
    };
    const auto manager = KNGroupManager::sharedInstance();
    // The group's type picks the request: 0 recommends the group to the friends, any other value
    // invites them into it. Only the invitation's failure carries a text of its own, and an empty
    // one falls back to the fixed text.
    if (group->groupType != 0) {
        manager->inviteFriendsJoinGroup(
            group->groupId, ids,
            base::bindWeak(
                this, [succeeded](KNGroupMembersChoice& choice, const KNGroupReply::Answer&) { succeeded(choice); }),
            base::bindWeak(this, [](KNGroupMembersChoice& choice, const KNGroupReply::Answer& result) {
                choice.screen_.showHudMessage(KNGroupReply::text(result).empty()
                                                  ? std::string(Screen::kInviteFailedText)
                                                  : KNGroupReply::text(result));
            }));
    } else {
        manager->recommendGroupToFriends(
            group, ids,
            base::bindWeak(
                this, [succeeded](KNGroupMembersChoice& choice, const KNGroupReply::Answer&) { succeeded(choice); }),
            base::bindWeak(this, [](KNGroupMembersChoice& choice, const std::vector<int64_t>&) {
                choice.screen_.showHudMessage(std::string(Screen::kInviteFailedText));
            }));
    }
}

void KNGroupMembersChoice::changeAdministrator() {
    sequence_.check();
    if (selectedItems_.empty() || !screen_.groupItem()) {
        screen_.showHudMessage(std::string(Screen::kTransferFailedText));
        clearChoice();
        return;
    }
    // In transfer mode chooseMember keeps a single id, so the front is the whole choice. The id
    // and the name are fixed before the question is shown; a change of the list meanwhile does not
    // alter whom the answer concerns.
    const int64_t chosen = selectedItems_.front();
    // Stays empty when the id is not among the screen's members, and is then passed on empty.
    std::string name;
    for (const auto& member : screen_.groupAllMembersArray()) {
        if (member->userId == chosen) {
            name = member->userName;
            break;
        }
    }
    // This object holds the alert and the alert holds the handler, so a strong pointer would keep
    // both alive.
    const std::weak_ptr<KNGroupMembersChoice> weak = weak_from_this();
    transferAlert_ = KVAlertView::alertViewWith(
        std::string(Screen::kTransferQuestion), std::nullopt,
        [weak, chosen, name] {
            const auto choice = weak.lock();
            // Checked again because the answer may come long after the question, when the screen
            // or its group has gone.
            if (!choice || !choice->screen_.groupItem()) {
                return;
            }
            KNGroupManager::sharedInstance()->transferGroup(
                choice->screen_.groupItem()->groupId, chosen,
                [weak, name](const KNGroupReply::Answer&) {
                    const auto choice = weak.lock();
                    if (!choice) {
                        return;
                    }
                    auto& screen = choice->screen_;
                    // The member has given the group away. The item is changed before the
                    // notification is posted, so observers already read the new identity from it.
                    screen.groupItem()->identity = KNGroupItem::kMember;
                    if (screen.navBar()) {
                        screen.navBar()->rightButton()->setEnabled(false);
                    }
                    choice->selectedItems_.clear();
                    choice->refillVisibleRows();
                    if (const auto delegate = screen.profileDelegate()) {
                        delegate->changeGroupAdministrator(name);
                    }
                    base::NotificationCenter::defaultCenter().post(Screen::kTransferNotification, screen.groupItem());
                    if (const auto navigation = screen.navigationController()) {
                        navigation->popViewControllerAnimated(true);
                    }
                },
                [weak](const KNGroupReply::Answer& result) {
                    // A failure leaves the choice as it was, so the member can try again.
                    if (const auto choice = weak.lock()) {
                        choice->screen_.showHudMessage(KNGroupReply::text(result));
                    }
                });
        },
        [] {});
    transferAlert_->show();
}
