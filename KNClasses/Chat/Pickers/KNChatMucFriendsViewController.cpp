/*
 * Keeps two records of the picks in step, the check marks in checkedFriends_ and the items in the
 * bottom strip, and turns the finished choice into a conversation, a room request, a feed share or
 * a recommendation. loadView builds the strip and the wait HUD, so both are null until it has run.
 * Creating a room or inviting to one only starts here: the answer comes back as a notification,
 * observed from viewWillAppear to viewWillDisappear, which hides the HUD and opens the result.
 * Table sections count the chooser rows in front, so looking up a person subtracts
 * modelSectionOffset().
 */
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"

#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsTableItemCell.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

// Keeps the order of the picks and drops items without a user id, so the result can be shorter
// than the input: three items of which one has no id give two uids.
std::vector<int64_t> mucPickerUids(const std::vector<KNChatMucSelectedFriendItemPtr>& items) {
    std::vector<int64_t> uids;
    for (const auto& item : items) {
        if (item->userId) {
            uids.push_back(*item->userId);
        }
    }
    return uids;
}

} // namespace

KNChatMucFriendsViewController::~KNChatMucFriendsViewController() = default;

void KNChatMucFriendsViewController::loadView() {
    KNFriendsPickerViewController::loadView();
    auto skin = KCResManager::sharedInstance();
    std::weak_ptr<KNChatMucFriendsViewController> weak =
        std::dynamic_pointer_cast<KNChatMucFriendsViewController>(sharedFromThis());
    // The picker's own bar stores this closure, so it holds the picker weakly; a strong pointer
    // would form a cycle and keep the picker alive.
    setPickerBar([weak] {
        if (const auto picker = weak.lock()) {
            picker->backButtonAction();
        }
    });
    setTitle(std::string(kTitle));

    auto results = KNBaseViewController::make<KNChatFriendsSearchViewController>();
    results->setDelegate(weak);
    // Passes on the message as it is now. setForwardMsg only stores its pointer, so the message
    // has to be set before the view loads for the search results to get it from here.
    results->setForwardMsg(forwardMsg_);
    installSearch(results);

    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    const auto& table = tableView();
    // The three constants take 109 points off the screen height, so a height of 568 leaves a table
    // of 459. The flexible height then follows later changes of the parent view.
    table->setFrame(gfx::Rect(0, KNNavigationBar::kBarHeight, width, height - 20 - 45 - 44));
    table->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    table->setSectionIndexTrackingBackgroundColor(skin->colorForKey("40SectionIndexColor"));

    const double viewHeight = view()->bounds().height();
    // The top edge is the view height less the strip height, which puts the strip's lower edge on
    // the view's. The flexible top margin below keeps it there when the view changes height.
    selectedFriendsView_ = KNChatMucSelectedFriendsView::create(
        gfx::Rect(0, viewHeight - KNChatMucSelectedFriendsView::kHeight, view()->bounds().width(),
                  KNChatMucSelectedFriendsView::kHeight));
    selectedFriendsView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleWidth);
    view()->addSubview(selectedFriendsView_);
    selectedFriendsView_->setDelegate(weak);
    // The search results work on this same strip, so it must exist before this call. That is also
    // what lets searchBarCancelButtonClicked rebuild the marks from the strip alone.
    results->setSelectedFriendsView(selectedFriendsView_);
    if (targetId() && !targetId()->empty() && isGroup()) {
        if (const auto signedIn = KCUserSession::current()) {
            // Members who left stay stored but take no place of the limit.
            const auto members = signedIn->rooms().loadMucMemebers(*targetId());
            // Only an existing room is counted; with a one-to-one partner or no target this call
            // is skipped. Five stored members of whom one has quit give 4.
            selectedFriendsView_->setNumberOfMembers(
                static_cast<int>(std::count_if(members.begin(), members.end(),
                                               [](const KNChatMucMemberPtr& member) { return !member->isQuitted(); })));
        }
    }
    setPanOff();
    if (!progressHD_) {
        progressHD_ = ui::HUD::create(*view());
        progressHD_->setLabelText(std::string(kCreatingText));
        view()->addSubview(progressHD_);
    }
}

void KNChatMucFriendsViewController::viewDidLoad() {
    KNFriendsPickerViewController::viewDidLoad();
    // The strip was made anew in loadView, so marks left from an earlier load would have no item
    // behind them.
    checkedFriends_.clear();
}

void KNChatMucFriendsViewController::viewWillAppear(bool animated) {
    KNFriendsPickerViewController::viewWillAppear(animated);
    std::weak_ptr<KNChatMucFriendsViewController> weak =
        std::dynamic_pointer_cast<KNChatMucFriendsViewController>(sharedFromThis());
    auto& center = base::NotificationCenter::defaultCenter();
    // Dropping the old tokens first keeps one observer for each kind of result, even if the view
    // appears twice without disappearing in between.
    resultObservations_.clear();
    resultObservations_.push_back(
        center.addObserver(KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidRoomCreate),
                           [weak](const base::Notification& notification) {
                               const auto picker = weak.lock();
                               const auto result = notification.objectAs<KNChatMucNotification>();
                               // A picker that is already destroyed, or a notification whose
                               // object is of another type, gives a null pointer here and is
                               // ignored.
                               if (picker && result) {
                                   picker->didCreateRoomResult(*result);
                               }
                           }));
    resultObservations_.push_back(
        center.addObserver(KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidInviteMember),
                           [weak](const base::Notification& notification) {
                               const auto picker = weak.lock();
                               const auto result = notification.objectAs<KNChatMucNotification>();
                               if (picker && result) {
                                   picker->didInviteFinish(*result);
                               }
                           }));
}

void KNChatMucFriendsViewController::viewWillDisappear(bool animated) {
    // Results that arrive once the picker is covered or gone are not its business; an opened title bar stays.
    resultObservations_.clear();
    KNNavigationTableViewController::viewWillDisappear(animated);
}

// Dismisses the whole modal stack the picker sits in. When its navigation controller was not
// presented modally, the tap changes nothing.
void KNChatMucFriendsViewController::backButtonAction() {
    const auto navigation = navigationController();
    if (navigation && navigation->presentingViewController()) {
        navigation->dismissModalViewControllerAnimated(true);
    }
}

// --- Model

void KNChatMucFriendsViewController::forbidPanGesture(bool forbid) {
    // The marks are rebuilt whatever the value of forbid, so the table shows picks added or
    // removed through the search results in the meantime.
    KNFriendsPickerViewController::forbidPanGesture(forbid);
    searchBarCancelButtonClicked();
}

// --- Table

int KNChatMucFriendsViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
    return KNFriendsBaseViewController::numberOfSectionsInTableView(tableView);
}

int KNChatMucFriendsViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
    // With an offset of 2, sections 0 and 1 have one row each and the friends start at section 2.
    // In add-member mode the offset is 0 and the test never holds. The base gets the section
    // unshifted, still counting the chooser sections.
    return section < modelSectionOffset() ? 1 : KNFriendsBaseViewController::numberOfRowsInSection(tableView, section);
}

std::optional<std::string> KNChatMucFriendsViewController::titleForHeaderInSection(ui::TableView& tableView,
                                                                                   int section) {
    if (section < modelSectionOffset()) {
        return std::nullopt;
    }
    return KNFriendsBaseViewController::titleForHeaderInSection(tableView, section);
}

std::vector<std::string> KNChatMucFriendsViewController::sectionIndexTitlesForTableView(ui::TableView& tableView) {
    std::vector<std::string> titles;
    if (!bAddMemeber_) {
        // One entry for each chooser section, so the base titles start at position 2 just as the
        // friends start at section 2. The condition matches modelSectionOffset(); a change of
        // kFixedSections needs a change here too.
        titles = {"@", "$"};
    }
    for (std::string& letter : KNFriendsBaseViewController::sectionIndexTitlesForTableView(tableView)) {
        titles.push_back(std::move(letter));
    }
    return titles;
}

ui::ViewPtr KNChatMucFriendsViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    if (section < modelSectionOffset()) {
        return nullptr;
    }
    return KNFriendsBaseViewController::viewForHeaderInSection(tableView, section);
}

std::optional<double> KNChatMucFriendsViewController::heightForHeaderInSection(ui::TableView& tableView, int section) {
    if (section < modelSectionOffset()) {
        return 0.0;
    }
    return KNFriendsBaseViewController::heightForHeaderInSection(tableView, section);
}

std::optional<double> KNChatMucFriendsViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                              const ui::IndexPath& indexPath) {
    return indexPath.section < modelSectionOffset() ? kChooseRowHeight : kRowHeight;
}

ui::TableViewCellPtr KNChatMucFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                           const ui::IndexPath& indexPath) {
    if (indexPath.section < modelSectionOffset()) {
        auto cell = std::dynamic_pointer_cast<KNChatMucChooseGroupTableViewCell>(
            tableView.dequeueReusableCellWithIdentifier(std::string(KNChatMucChooseGroupTableViewCell::kIdentifier)));
        // Both an empty reuse queue and a cell of another class end up as null after the cast, so
        // one test covers them.
        if (!cell) {
            cell = KNChatMucChooseGroupTableViewCell::create();
        }
        // Set on every pass, because the two chooser rows share a reuse identifier and a recycled
        // cell may still carry the other row's text.
        cell->label()->setText(std::string(indexPath.section == 0 ? kChooseGroupText : kChooseLBSGroupText));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    if (!cell) {
        cell = KNChatMucFriendsTableItemCell::create(std::string(kCellIdentifier));
    }
    if (const base::Value* person = personAt(indexPath.section - modelSectionOffset(), indexPath.row)) {
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(*person);
        // try_emplace adds false for a friend seen for the first time and otherwise leaves the
        // stored value alone: uid 42 first gives false, and true once it has been ticked. The map
        // therefore also holds friends who were merely displayed, and its size is not the number
        // of picks.
        const bool checked = checkedFriends_.try_emplace(item.uid, false).first->second;
        // Both states are set explicitly, since a recycled cell still shows the mark of its former
        // row.
        checked ? cell->setCellChecked() : cell->setCellUnChecked();
        cell->setObject(item, KNChatMucFriendsTableItemCell::kFriend);
    }
    return cell;
}

void KNChatMucFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section >= modelSectionOffset()) {
        checkCell(indexPath);
        return;
    }
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // The discussion groups, or the location-based groups, to recommend into or forward to.
    auto chooser = indexPath.section == 0 ? KNBaseViewController::make<KNChatMucAllGroupViewController>()
                                          : KNBaseViewController::make<KNChatMucAllLBSGroupViewController>();
    // The chooser receives either the group to recommend or the message with its feed delegate,
    // never both, so recommend mode leaves a forwarded message behind.
    if (isRecommendFriends_) {
        chooser->initWithGroupItem(groupItem_, true);
    } else {
        chooser->setMessageToForward(forwardMsg_);
        chooser->setNewsFeedDelegate(newsFeedDelegate_);
    }
    navigation->pushViewController(chooser, true);
}

// --- Picking

void KNChatMucFriendsViewController::checkCell(const ui::IndexPath& indexPath) {
    // toggleCheck is told which friend is meant only through the cell, so the row has to be on
    // screen; a null table or cell is passed on as null. The marks and the strip go along so that
    // both can change in one step.
    const auto cell = tableView() ? tableView()->cellForRowAtIndexPath(indexPath) : nullptr;
    KNChatFriendsSearchViewController::toggleCheck(std::dynamic_pointer_cast<KNChatMucFriendsTableItemCell>(cell),
                                                   checkedFriends_, selectedFriendsView_.get());
}

// Taking a friend out of the strip must also clear the mark, or the row would stay ticked without
// a pick behind it. find is used so that an unknown uid adds no entry, and the reload makes the
// visible cells read the marks again.
void KNChatMucFriendsViewController::selectedFriendViewTouch(KNChatMucSelectedFriendsView& view,
                                                             const KNChatMucSelectedFriendItemPtr& item) {
    view.removeItem(item, true);
    if (item && item->userId) {
        if (const auto found = checkedFriends_.find(*item->userId); found != checkedFriends_.end() && found->second) {
            found->second = false;
        }
    }
    if (tableView()) {
        tableView()->reloadData();
    }
}

// Only informs the member; neither the marks nor the strip change here.
void KNChatMucFriendsViewController::showAlert() {
    auto alert = KVAlertView::create(std::string(kLimitText), std::nullopt);
    alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), nullptr);
    alert->show();
}

void KNChatMucFriendsViewController::cellclick() {
    if (const auto& search = searchDisplayController()) {
        search->searchBar()->resignFirstResponder();
    }
}

// The strip is the authority: the marks are replaced as a whole, and the false entries lost this
// way come back as rows are drawn. Without a strip, as before loadView, the marks become empty.
void KNChatMucFriendsViewController::searchBarCancelButtonClicked() {
    checkedFriends_ = selectedFriendsView_ ? selectedFriendsView_->checkMarks() : std::map<int64_t, bool>();
    if (tableView()) {
        tableView()->reloadData();
    }
}

// The cases are tried in order: recommending, a single pick without a target, inviting into an
// existing room, and last creating a room. The order matters, because each case relies on the
// earlier ones having returned. Turning a chat with partner 7 into a group with picks 8 and 9
// reaches the last case and creates a room with 7, 8 and 9.
void KNChatMucFriendsViewController::selectedFriendViewControllerDidFinishSelectingFriends(
    KNChatMucSelectedFriendsView&, const std::vector<KNChatMucSelectedFriendItemPtr>& items) {
    const auto signedIn = KCUserSession::current();
    const bool hasTarget = targetId().has_value();
    if (isRecommendFriends_) {
        // Several friends also get a discussion group of them, made only once the member confirms: a Cancel
        // must not leave them invited to a room.
        std::function<void()> makeRoom;
        if (items.size() > 1 && !hasTarget && signedIn) {
            // Runs only after the alert is confirmed, when the strip and its items may be gone, so
            // the uids are copied. The session is held weakly: if it has ended by then, no room is
            // made.
            makeRoom = [weak = std::weak_ptr(signedIn), uids = mucPickerUids(items)] {
                if (const auto live = weak.lock()) {
                    live->rooms().createRoom(uids, std::string());
                }
            };
        }
        KNChatPickerRoutes::recommendFromGroupPage(navigationController(), groupItem_, mucPickerUids(items),
                                                   KNGroupManager::kTargetFriend, std::move(makeRoom));
        return;
    }
    if (items.size() == 1 && !hasTarget) {
        if (forwardsFeedItem()) {
            shareFeedItemTo(items.front()->userName, std::to_string(items.front()->userId.value_or(0)), false);
            return;
        }
        startOneOnOneChat(items.front());
        return;
    }
    // Only the room requests below need a session. The test comes before the HUD is shown, because
    // nothing but a result notification hides it again.
    if (!signedIn) {
        return;
    }
    if (hasTarget && isGroup()) {
        // Shown before the request goes out, so that even an immediate answer finds the HUD up and
        // can hide it.
        showWaitView(true);
        signedIn->rooms().inviteMember(*targetId(), mucPickerUids(items));
        return;
    }
    showWaitView(false);
    std::vector<int64_t> invitees;
    if (hasTarget) {
        // The partner of the one-to-one chat joins the new group first.
        invitees.push_back(base::text::longLongValue(*targetId()));
    }
    for (const int64_t uid : mucPickerUids(items)) {
        invitees.push_back(uid);
    }
    signedIn->rooms().createRoom(invitees, std::string());
}

// --- Results

void KNChatMucFriendsViewController::didCreateRoomResult(const KNChatMucNotification& result) {
    // Comes first so that the wait ends on every path, including an error or a room that cannot be
    // loaded.
    cancelWaitView();
    if (result.isError) {
        showAlertView(result.errorDescription);
        return;
    }
    // The session is fetched again because it may have ended during the wait. Without a session, a
    // room id or a stored room, nothing is opened.
    const auto signedIn = KCUserSession::current();
    const auto room = signedIn && result.roomId ? signedIn->rooms().loadMucRoom(*result.roomId, false) : nullptr;
    if (!room) {
        return;
    }
    // A feed item for several friends can be shared only now, since it needs the id and name of
    // the new room. Other messages go on to the group conversation.
    if (forwardsFeedItem()) {
        shareFeedItemTo(room->roomName(), room->roomId(), true);
        return;
    }
    startGroupChat(result.roomId, room->roomName());
}

void KNChatMucFriendsViewController::didInviteFinish(const KNChatMucNotification& result) {
    cancelWaitView();
    if (result.isError) {
        showAlertView(result.errorDescription);
        return;
    }
    const auto signedIn = KCUserSession::current();
    if (!signedIn || !result.roomId || !signedIn->rooms().loadMucRoom(*result.roomId, false)) {
        return;
    }
    // The room id travels as a shared std::string in the notification's object, so observers have
    // to read it as that type.
    base::NotificationCenter::defaultCenter().post(kNewMemberNotification,
                                                   std::make_shared<std::string>(*result.roomId));
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    // The dismissal starts at the app's root navigation controller, so it closes what the root
    // presented and not just this picker's own screen.
    if (root) {
        root->dismissModalViewControllerAnimated(true);
    }
}

void KNChatMucFriendsViewController::showWaitView(bool adding) {
    if (!progressHD_) {
        return;
    }
    // One HUD serves both inviting and creating, so the label is set on each showing. Bringing it
    // to the front keeps it above views added after it.
    progressHD_->setLabelText(std::string(adding ? kAddingText : kCreatingText));
    view()->bringSubviewToFront(progressHD_);
    progressHD_->show(true);
}

void KNChatMucFriendsViewController::cancelWaitView() {
    if (progressHD_) {
        progressHD_->hide(true);
    }
}

// A missing or empty text shows no alert, so an error without a description just ends the wait.
void KNChatMucFriendsViewController::showAlertView(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return;
    }
    auto alert = KVAlertView::create(*text, std::nullopt);
    alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), nullptr);
    alert->show();
}

// --- Opening

bool KNChatMucFriendsViewController::forwardsFeedItem() const {
    // Decided by the runtime type of the message; with no message the cast gives null and the
    // answer is false. A true answer also proves that forwardMsg_ is set.
    return std::dynamic_pointer_cast<KSNewsFeedBaseElement>(forwardMsg_) != nullptr;
}

// Call it only after forwardsFeedItem() returned true, because forwardMsg_ is used without a null
// test. It returns false and leaves the message unchanged when the delegate or navigation is gone
// or the feed screen is not in the stack.
bool KNChatMucFriendsViewController::shareFeedItemTo(const std::string& name, const std::string& id, bool group) {
    const auto delegate = newsFeedDelegate_.lock();
    const auto navigation = navigationController();
    if (!delegate || !navigation) {
        return false;
    }
    // Loops over a copy, since popToViewController alters the stack being walked.
    for (const auto& screen : std::vector(navigation->viewControllers())) {
        if (screen.get() == delegate->feedScreen()) {
            navigation->popToViewController(screen, true);
            // The target is written into the shared message itself, before the delegate receives
            // it. A group sets "muc", 1 and 2; a friend sets "chat", 0 and 1.
            forwardMsg_->setMessageType(group ? "muc" : "chat");
            forwardMsg_->setTargetType(group ? 1 : 0);
            forwardMsg_->setTelType(group ? 2 : 1);
            delegate->switchToFeedToTalkAlert(name, id, forwardMsg_);
            return true;
        }
    }
    return false;
}

void KNChatMucFriendsViewController::startOneOnOneChat(const KNChatMucSelectedFriendItemPtr& item) {
    if (!item || forwardsFeedItem()) {
        return;
    }
    KNChatPickerRoutes::openDialogue(
        KNChatPickerRoutes::dialogueParams(std::to_string(item->userId.value_or(0)), item->userName, "NO"),
        forwardMsg_);
}

void KNChatMucFriendsViewController::startGroupChat(const std::optional<std::string>& roomId,
                                                    const std::optional<std::string>& name) {
    // A room id travels under the same "uid" key as a friend's id, so the "YES" here and the "NO"
    // in startOneOnOneChat are what tell the two apart.
    KNChatPickerRoutes::openDialogue(KNChatPickerRoutes::dialogueParams(roomId.value_or(""), name.value_or(""), "YES"),
                                     forwardMsg_);
}
