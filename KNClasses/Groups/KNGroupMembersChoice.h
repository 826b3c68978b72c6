#pragma once
// What the members list's person chooses: the people ticked in the rows and shown in the strip at the bottom
// (up to ten friends to invite), the invitation sent from the strip, and the one member chosen as the new
// owner and the hand-over asked for. The rows' check buttons and the strip report here.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendsView.h"
#include "KNClasses/Groups/KNGroupMemberTableViewCell.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <vector>

class KNGroupMembersListViewController;
class KVAlertView;

class KNGroupMembersChoice final : public std::enable_shared_from_this<KNGroupMembersChoice>,
                                   public KNGroupMemberTableViewCellDelegate,
                                   public KNChatMucSelectedFriendsViewDelegate {
public:
    explicit KNGroupMembersChoice(KNGroupMembersListViewController& screen) : screen_(screen) {}

    const std::vector<int64_t>& selectedItems() const { return selectedItems_; }
    bool isSelectItem(const KNGroupMemberItemPtr& member) const;
    void reset() { selectedItems_.clear(); }

    // --- The rows
    // Chooses (true) or drops a person; the choice of the check button and of a row tap.
    void chooseMember(const KNGroupMemberItemPtr& member, bool status) override;
    void showMemberHome(const KNGroupMemberItemPtr& member) override;
    // The visible rows' ticks again from the choice.
    void refillVisibleRows();

    // --- The strip
    void selectedFriendViewTouch(KNChatMucSelectedFriendsView& view,
                                 const KNChatMucSelectedFriendItemPtr& item) override;
    // Sends the invitation (or the recommendation of a group of type 0) to the chosen friends.
    void selectedFriendViewControllerDidFinishSelectingFriends(
        KNChatMucSelectedFriendsView& view, const std::vector<KNChatMucSelectedFriendItemPtr>& items) override;

    // --- The hand-over
    void changeAdministrator();
    // The hand-over question while it is asked.
    const std::shared_ptr<KVAlertView>& transferAlert() const { return transferAlert_; }

private:
    bool addSelectItem(const KNGroupMemberItemPtr& member);
    void removeSelectItem(const KNGroupMemberItemPtr& member);
    void clearChoice();
    void layoutTable();

    KNGroupMembersListViewController& screen_;
    std::vector<int64_t> selectedItems_;
    std::shared_ptr<KVAlertView> transferAlert_;
    base::SequenceChecker sequence_;
};
