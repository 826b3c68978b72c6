/*
 * Shows and changes the settings of one conversation, either a group or a chat with a single
 * partner; fromGroupChat_ decides the layout and which calls are made. Stored data is shown first,
 * then requests go to the room service and the push requests, and their replies lead back to
 * handlers that reread the store and refresh the views. The order matters on each refresh:
 * addItem() builds the tiles, rebuildGrid() makes the grid from them, and reloadData() puts the
 * grid in its cell with the matching height. One wait display is shared by the requests, with
 * hudQuery_ and hudQuit_ holding it open.
 */
#include "KNClasses/Chat/Home/KNChatMucSettingViewController.h"

#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"
#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <cmath>

namespace {

using Kind = KNChatMucNotification::Kind;

constexpr double kMucSettingRowHeight = 43;
constexpr double kMucSettingSwitchRowHeight = 47;
constexpr double kMucSettingHeaderHeight = 15;

gfx::Color mucSettingGrey(int n) {
    return gfx::Color::rgb255(n, n, n);
}

// Text that does not start with a number gives 0, and a value too large for the type is clamped to
// its limit.
int64_t mucSettingNumber(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

void KNChatMucSettingViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNChatMucSettingViewController>(std::string(kClassName)));
}

// The group flag travels as text: only the exact string "YES" selects a group, and a missing value
// or any other text means a single chat.
void KNChatMucSettingViewController::initWithParams(const base::Value& params) {
    currentUserId_ = std::string(params["targetUserId"].asString().value_or(""));
    currentUserName_ = std::string(params["targetUserName"].asString().value_or(""));
    fromGroupChat_ = params["isGroup"].asString().value_or("") == "YES";
    if (fromGroupChat_) {
        reloadRoom();
    }
    pushGetRequest_->setAutoShowError(false);
}

// In a group currentUserId_ holds the room id, although in a single chat it is the partner's user
// id. Without a signed-in session the room becomes null and the member list empty, so callers must
// check currentRoom_ after this call.
void KNChatMucSettingViewController::reloadRoom() {
    const auto signedIn = KCUserSession::current();
    currentRoom_ = signedIn ? signedIn->rooms().loadMucRoom(currentUserId_, false) : nullptr;
    roomMembers_ = signedIn ? signedIn->rooms().loadMucMemebers(currentUserId_) : std::vector<KNChatMucMemberPtr>();
}

// --- Tiles and kick mode

void KNChatMucSettingViewController::addItem() {
    // The list is rebuilt from scratch in a fixed order: member tiles, the add tile unless the
    // group is full, then the delete tile for the creator. hideItems() finds the last two by
    // position, so a new kind of tile must not go after them.
    cellItemArray_.clear();
    // The tiles belong to this screen through cellItemArray_, so they point back weakly; a strong
    // pointer would form a cycle and neither side would be freed.
    const std::weak_ptr<KNMemberInfoViewDelegate> delegate =
        std::dynamic_pointer_cast<KNMemberInfoViewDelegate>(shared_from_this());
    // A single chat has exactly two tiles, the partner and the add tile. The partner's picture is
    // the stored address if there is one, else one formed from the id, else empty.
    if (!fromGroupChat_) {
        auto partner = std::make_shared<KNChatMucMember>();
        const int64_t uid = mucSettingNumber(currentUserId_);
        partner->setUid(uid);
        partner->setName(currentUserName_);
        auto head = KCDataPersistenceAssistant::loadFriendHeadUrlsWithID(uid);
        if (!head || head->empty()) {
            head = KCMainUser::transFormIDTo100HeadUrl(base::Value(currentUserId_));
        }
        partner->setHeadUrl(head.value_or(""));
        cellItemArray_.push_back(
            KNChatMemberInfoView::initWithPerson(partner, KNChatMemberInfoView::kMemberTile, delegate));
        cellItemArray_.push_back(
            KNChatMemberInfoView::initWithPerson(nullptr, KNChatMemberInfoView::kAddTile, delegate));
        return;
    }
    reloadRoom();
    // A stored name replaces the one passed in by the caller. An unnamed room keeps the caller's
    // name, so the label still has something to show.
    if (currentRoom_ && !currentRoom_->roomName().empty()) {
        currentUserName_ = currentRoom_->roomName();
    }
    const int64_t self = KCMainUser::sharedInstance()->userId().value_or(0);
    bool isCreator = false;
    for (const auto& member : roomMembers_) {
        // A creator who quit still counts as the creator.
        if (member->uid() == self && member->iscreator()) {
            isCreator = true;
        }
        if (member->isQuitted()) {
            continue;
        }
        auto tile = KNChatMemberInfoView::initWithPerson(member, KNChatMemberInfoView::kMemberTile, delegate);
        // itemsHidden_ is true while kick mode is on. Tiles are new after each rebuild, so the
        // badges must be shown again or the mode would be lost whenever the member list changes.
        if (itemsHidden_) {
            tile->setImageCloseHidden(false);
        }
        cellItemArray_.push_back(std::move(tile));
    }
    // Quitted members count towards the limit, as the server counts them.
    isFull_ = roomMembers_.size() >= kFullCount;
    if (!isFull_) {
        auto add = KNChatMemberInfoView::initWithPerson(nullptr, KNChatMemberInfoView::kAddTile, delegate);
        add->setHidden(itemsHidden_);
        // With a single stored member there is nobody to remove: kick mode is switched off, the
        // badges are hidden, the add tile is shown, and the early return leaves out the delete
        // tile even for the creator.
        if (roomMembers_.size() == 1) {
            add->setHidden(false);
            itemsHidden_ = false;
            for (const auto& tile : cellItemArray_) {
                tile->setImageCloseHidden(true);
            }
            cellItemArray_.push_back(std::move(add));
            return;
        }
        cellItemArray_.push_back(std::move(add));
    }
    if (isCreator) {
        auto remove = KNChatMemberInfoView::initWithPerson(nullptr, KNChatMemberInfoView::kDeleteTile, delegate);
        remove->setHidden(itemsHidden_);
        cellItemArray_.push_back(std::move(remove));
    }
}

// The flag is stored even when there are no tiles yet, because the next addItem() reads it. For a
// creator's list of A, B, add, delete, indexes 3 and 2 are switched; in a full group there is no
// add tile, so only the last index is touched.
void KNChatMucSettingViewController::hideItems(bool hidden) {
    itemsHidden_ = hidden;
    const size_t count = cellItemArray_.size();
    if (count == 0) {
        return;
    }
    cellItemArray_[count - 1]->setHidden(hidden);
    if (!isFull_ && count >= 2) {
        cellItemArray_[count - 2]->setHidden(hidden);
    }
}

// Enters kick mode: the add and delete tiles disappear and the member tiles show their close
// badges. pressAction() is the way back.
void KNChatMucSettingViewController::deleteBtnClickAction() {
    hideItems(true);
    for (const auto& tile : cellItemArray_) {
        tile->setImageCloseHidden(false);
    }
}

// Leaves kick mode when a tap lands outside the member tiles. The point must be in the coordinates
// of view(), since each tile converts it from there. It runs for taps outside kick mode too, where
// it sets the normal state again.
void KNChatMucSettingViewController::pressAction(const gfx::Point& pointInView) {
    // addItem() has already ended kick mode for a single member.
    if (roomMembers_.size() == 1) {
        return;
    }
    for (const auto& tile : cellItemArray_) {
        // Add and delete tiles do not count as heads, and a tile that is in no grid has no place
        // on screen to test against.
        if (tile->type() != KNChatMemberInfoView::kMemberTile || !tile->superview()) {
            continue;
        }
        // Taps on heads and badges keep the mode.
        if (tile->bounds().contains(tile->convertPointFrom(pointInView, view().get()))) {
            return;
        }
    }
    hideItems(false);
    for (const auto& tile : cellItemArray_) {
        tile->setImageCloseHidden(true);
    }
}

// Despite its name, this asks the server to remove the member. The room is reread first, and if
// the session, room or member is missing nothing is sent and no wait starts. The tile stays for
// now: onKickMemberFinish() only ends the wait, and the list changes when a later handler calls
// addItem().
void KNChatMucSettingViewController::hideImageCloseBt(const KNChatMucMemberPtr& member) {
    const auto signedIn = KCUserSession::current();
    reloadRoom();
    if (!signedIn || !currentRoom_ || !member) {
        return;
    }
    signedIn->rooms().kickMember(currentRoom_->roomId(), {member->uid()});
    showWaitView();
}

void KNChatMucSettingViewController::selectGroupChatContact() {
    const auto root = KNNavigation::appRootNavController();
    if (!root) {
        return;
    }
    auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
    // The id may be a room's or a user's, so fromGroupChat_ goes along to tell the picker which.
    picker->initWithRoomId(currentUserId_, currentUserName_, fromGroupChat_);
    picker->setBAddMemeber(true);
    root->presentModalViewController(KNNavigationController::create(picker), true);
}

// Makes a new grid from the current tiles. The old one stays in its cell until the table is
// reloaded.
void KNChatMucSettingViewController::rebuildGrid() {
    mbView_ = KNChatMembersView::initWithMembers(cellItemArray_);
}

// Counts stored members, quitted ones included, just as the limit in addItem() does. An empty list
// leaves the title as it was.
void KNChatMucSettingViewController::titleWithCount() {
    if (!roomMembers_.empty()) {
        setTitle(std::string(kTitle) + "(" + std::to_string(roomMembers_.size()) + ")");
    }
}

void KNChatMucSettingViewController::updateMembersView() {
    addItem();
    titleWithCount();
    rebuildGrid();
    // The table is gone after kelvorViewDidUnload(), so it is checked before the reload.
    if (mytableView_) {
        mytableView_->reloadData();
    }
}

// --- Notifications

bool KNChatMucSettingViewController::isThisRoom(const base::Value& result) const {
    return result["roomId"].asString().value_or("") == currentUserId_;
}

// Ties a notification to a member function for as long as its token stays in observers_. The
// handler gets both the result value and the whole notification, because updateView() reads its
// room id from the notification's object instead. The weak pointer keeps the notification center
// from holding the screen.
void KNChatMucSettingViewController::observe(std::string_view name, Handler handler) {
    const std::weak_ptr<KNChatMucSettingViewController> weak =
        std::static_pointer_cast<KNChatMucSettingViewController>(shared_from_this());
    observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, [weak, handler](const base::Notification& notification) {
            if (const auto self = weak.lock()) {
                ((*self).*handler)(notification.userInfo()[kMucNotificationKey], notification);
            }
        }));
}

void KNChatMucSettingViewController::onQueryMemberFinish(const base::Value& result, const base::Notification&) {
    if (!isThisRoom(result)) {
        return;
    }
    // The flag is cleared first because cancelWaitView() does nothing while it is set.
    if (hudQuery_) {
        hudQuery_ = false;
        cancelWaitView();
    }
    addItem();
    titleWithCount();
    // Comes after addItem(), which may have just replaced currentUserName_ with the stored name.
    groupNameLabel()->setText(currentUserName_);
    rebuildGrid();
    mytableView_->reloadData();
}

void KNChatMucSettingViewController::onQueryNameFinish(const base::Value& result, const base::Notification&) {
    if (!isThisRoom(result)) {
        return;
    }
    reloadRoom();
    if (currentRoom_ && !currentRoom_->roomName().empty()) {
        currentUserName_ = currentRoom_->roomName();
        groupNameLabel()->setText(currentUserName_);
        // Setting the label's text does not resize it; building the row again measures the new
        // name and aligns it to the right.
        reloadRows({ui::IndexPath::forRow(0, 1)});
    }
}

void KNChatMucSettingViewController::chatMucDidQuit(const base::Value& result, const base::Notification&) {
    if (!isThisRoom(result)) {
        return;
    }
    // Cleared for a refused quit as well, before cancelWaitView(), or the wait display would stay
    // up.
    hudQuit_ = false;
    cancelWaitView();
    if (result["isError"].asBool() == true) {
        showAlertView(std::string(result["errorDescription"].asString().value_or("")));
        return;
    }
    // The room id travels as the notification's object, a shared string, and is posted before any
    // screen is popped. It is sent even when this screen has no navigation controller.
    base::NotificationCenter::defaultCenter().post(kDeleteRoomNotification,
                                                   std::make_shared<std::string>(currentUserId_));
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    navigation->popToRootViewControllerAnimated(false);
    const auto& stack = navigation->viewControllers();
    // The stack is looked at after the pop, when only the root is left. If that root is the
    // message list, the main controller is also asked to bring its content back from the left.
    if (!stack.empty() && KNControllerFactory::isKindOfClass(stack.front().get(), "KNInstantMessageViewController")) {
        if (const auto main = KNNavigation::mainViewController()) {
            main->restoreContentViewFromLeft();
        }
    }
}

// Here the room id is the notification's object, not a field of the result. The stored members are
// shown at once, and the two queries bring fresher data later through onQueryMemberFinish() and
// onQueryNameFinish().
void KNChatMucSettingViewController::updateView(const base::Value&, const base::Notification& notification) {
    const auto roomId = notification.objectAs<std::string>();
    if (!roomId || *roomId != currentUserId_) {
        return;
    }
    addItem();
    if (const auto signedIn = KCUserSession::current()) {
        signedIn->rooms().queryMember(currentUserId_);
        signedIn->rooms().getName(currentUserId_);
    }
    titleWithCount();
    rebuildGrid();
    groupNameLabel()->setText(currentUserName_);
    readStoredPush();
    mytableView_->reloadData();
}

void KNChatMucSettingViewController::onSetRoomConfig(const base::Value& result, const base::Notification&) {
    if (isThisRoom(result)) {
        cancelWaitView();
        reloadRoom();
        // The row follows the stored flag and not the reply, so a refused save leaves it offering
        // to save. The cell is edited in place to the same look cellForRowAtIndexPath() gives a
        // saved room; if the row is not on screen there is no cell to edit, and it is drawn from
        // the flag later.
        if (currentRoom_ && currentRoom_->isInContactList()) {
            if (const auto cell = mytableView_->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 2))) {
                cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
                cell->textLabel()->setText(std::string(kSavedText));
                cell->textLabel()->setTextColor(mucSettingGrey(200));
            }
        }
    }
    if (result["isError"].asBool() == true) {
        showAlertView(std::string(result["errorDescription"].asString().value_or("")));
    }
}

void KNChatMucSettingViewController::onGetRoomConfig(const base::Value& result, const base::Notification&) {
    // A failed query stays silent, since the user did not ask for it and the stored values are
    // still shown.
    if (result["isError"].asBool() == true || !isThisRoom(result)) {
        return;
    }
    reloadRoom();
    if (!currentRoom_) {
        return;
    }
    if (!currentRoom_->roomName().empty()) {
        groupNameLabel()->setText(currentRoom_->roomName());
    }
    // The configuration holds both the name and the contact-list flag, so both rows are drawn
    // again.
    reloadRows({ui::IndexPath::forRow(0, 1), ui::IndexPath::forRow(0, 2)});
}

void KNChatMucSettingViewController::onKickMemberFinish(const base::Value& result, const base::Notification&) {
    if (isThisRoom(result)) {
        cancelWaitView();
    }
    if (result["isError"].asBool() == true) {
        showAlertView(std::string(result["errorDescription"].asString().value_or("")));
    }
}

void KNChatMucSettingViewController::onMemberQuit(const base::Value& result, const base::Notification&) {
    if (isThisRoom(result)) {
        updateMembersView();
    }
}

// --- Waiting and alerts

void KNChatMucSettingViewController::showWaitView() {
    if (progressHD_) {
        view()->bringSubviewToFront(progressHD_);
        progressHD_->show(true);
    }
}

// Whoever set one of the two flags must clear it before calling this. For example, with a quit
// under way, a configuration reply calls this, finds hudQuit_ set and leaves the display up until
// chatMucDidQuit().
void KNChatMucSettingViewController::cancelWaitView() {
    // A wait held for the member list or the quit outlasts other replies.
    if (progressHD_ && !hudQuery_ && !hudQuit_) {
        progressHD_->hide(true);
    }
}

void KNChatMucSettingViewController::showAlertView(const std::string& text) {
    if (!text.empty()) {
        KVAlertView::alertViewWith(text, std::nullopt, KVAlertView::Block(nullptr), KVAlertView::Block(nullptr))
            ->show();
    }
}

void KNChatMucSettingViewController::reloadRows(std::vector<ui::IndexPath> rows) {
    // The row paths passed in follow the group layout. A single chat has only sections 0 and 1, so
    // a path in section 2 would not exist there.
    if (!mytableView_ || !fromGroupChat_) {
        return;
    }
    mytableView_->reloadRowsAtIndexPaths(rows, ui::TableViewRowAnimation::None);
}

// --- Actions

void KNChatMucSettingViewController::readStoredPush() {
    // When nothing is stored for this chat, isPushOn_ keeps its present value.
    if (const auto stored = KSChatNotices::get()->isPushOn(currentUserId_, fromGroupChat_)) {
        isPushOn_ = *stored;
    }
}

// Serves both switches and tells them apart by address. The name display setting is saved locally
// at once, while the push setting goes to the server and counts only when accepted. The push
// callbacks hold the screen weakly, because the screen keeps the request that stores them.
void KNChatMucSettingViewController::switchAction(ui::Switch& sender) {
    if (&sender == nameDisplaySwitch_.get()) {
        isDisplayName_ = sender.isOn();
        KCDataPersistenceAssistant::updateOpenNameDisplay(mucSettingNumber(currentUserId_), isDisplayName_);
        return;
    }
    const std::weak_ptr<KNChatMucSettingViewController> weak =
        std::static_pointer_cast<KNChatMucSettingViewController>(shared_from_this());
    pushSetRequest_->setOnSetPush([weak](int64_t) {
        if (const auto self = weak.lock()) {
            self->cancelWaitView();
            self->pushSetPending_ = false;
            // From now on answers to the push query are ignored, so an older server value cannot
            // undo the accepted change.
            self->hasSetted_ = true;
            self->isPushOn_ = self->msgNotifySwitch()->isOn();
        }
    });
    pushSetRequest_->setOnError([weak](const KCError&) {
        if (const auto self = weak.lock()) {
            self->cancelWaitView();
            self->pushSetPending_ = false;
            self->showSimpleHUD(std::string(kPushFailedText));
            // isPushOn_ was not touched when the switch moved, so it still holds the last known
            // setting to go back to.
            self->msgNotifySwitch()->setOn(self->isPushOn_);
        }
    });
    // Set before the request goes out, so that a query answer arriving meanwhile does not move the
    // switch. Say the user turns it off and the query then answers 1: isPushOn_ becomes true, the
    // switch stays off, and only a refusal turns it on again.
    pushSetPending_ = true;
    pushSetRequest_->setPush(currentUserId_, fromGroupChat_, sender.isOn());
    showWaitView();
}

// The button is disabled while the question is open, so it cannot be asked twice, and both answers
// enable it again. Without a session, agreeing sends nothing and starts no wait.
void KNChatMucSettingViewController::quitGroup() {
    const auto button = deleteGroupButton();
    button->setEnabled(false);
    const std::weak_ptr<KNChatMucSettingViewController> weak =
        std::static_pointer_cast<KNChatMucSettingViewController>(shared_from_this());
    KVAlertView::alertViewWith(
        std::string(kQuitQuestion), std::nullopt,
        [weak] {
            const auto self = weak.lock();
            const auto signedIn = KCUserSession::current();
            if (!self) {
                return;
            }
            if (signedIn) {
                signedIn->rooms().quitRoom(self->currentUserId_);
                self->hudQuit_ = true;
                self->showWaitView();
            }
            self->deleteGroupButton()->setEnabled(true);
        },
        [weak] {
            if (const auto self = weak.lock()) {
                self->deleteGroupButton()->setEnabled(true);
            }
        })
        ->show();
}

// --- Views made on first use

const std::shared_ptr<ui::Switch>& KNChatMucSettingViewController::msgNotifySwitch() {
    // One switch is kept and moved into each newly built row, so push answers can set it whether
    // or not its row is on screen.
    if (!msgNotifySwitch_) {
        msgNotifySwitch_ = ui::Switch::create();
        msgNotifySwitch_->addTarget(this, ui::ControlEventValueChanged,
                                    [this](ui::Control& control) { switchAction(static_cast<ui::Switch&>(control)); });
    }
    return msgNotifySwitch_;
}

const std::shared_ptr<ui::Switch>& KNChatMucSettingViewController::nameDisplaySwitch() {
    if (!nameDisplaySwitch_) {
        nameDisplaySwitch_ = ui::Switch::create();
        nameDisplaySwitch_->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control& control) {
            switchAction(static_cast<ui::Switch&>(control));
        });
    }
    return nameDisplaySwitch_;
}

const std::shared_ptr<ui::Button>& KNChatMucSettingViewController::deleteGroupButton() {
    if (!deleteGroupButton_) {
        const double w = gfx::Screen::size().width;
        deleteGroupButton_ = ui::Button::create(gfx::Rect(0, 0, w - 20, kMucSettingRowHeight));
        deleteGroupButton_->setTitle(std::string(kQuitTitle));
        deleteGroupButton_->setTitleColor(gfx::Color::whiteColor());
        deleteGroupButton_->setTitleColor(mucSettingGrey(15), ui::ControlStateHighlighted);
        deleteGroupButton_->titleLabel()->setFont(gfx::Font::systemFont(17));
        const auto normal = UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("setting_delete_btn_normal");
        deleteGroupButton_->setBackgroundImage(normal);
        // The disabled state uses the normal picture, so the button does not change its look while
        // the question is open.
        deleteGroupButton_->setBackgroundImage(normal, ui::ControlStateDisabled);
        deleteGroupButton_->setBackgroundImage(
            UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("setting_delete_btn_hover"),
            ui::ControlStateHighlighted);
        deleteGroupButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { quitGroup(); });
    }
    return deleteGroupButton_;
}

const std::shared_ptr<ui::Label>& KNChatMucSettingViewController::groupNameLabel() {
    if (!groupNameLabel_) {
        groupNameLabel_ = ui::Label::create();
        groupNameLabel_->setBackgroundColor(gfx::Color::clearColor());
        groupNameLabel_->setFont(gfx::Font::systemFont(13));
        groupNameLabel_->setTextColor(mucSettingGrey(185));
        groupNameLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    }
    return groupNameLabel_;
}

// --- Screen

void KNChatMucSettingViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    // Runs before the tapped control's own action, which keeps its touches.
    pressRecognizer_ = ui::TapGestureRecognizer::create(
        [this](ui::TapGestureRecognizer& recognizer) { pressAction(recognizer.locationInView(view())); });
    // The recognizer covers the whole view, so touches must still reach the tiles, switches and
    // rows beneath it.
    pressRecognizer_->setCancelsTouchesInView(false);
    pressRecognizer_->setDelaysTouchesEnded(false);
    view()->addGestureRecognizer(pressRecognizer_);
    view()->setBackgroundColor(KCResManager::sharedInstance()->colorForKey("_comment_cell_bg_color"));

    mytableView_ =
        ui::TableView::create(gfx::Rect(0, 44, screen.width, screen.height - 64), ui::TableViewStyle::Grouped);
    mytableView_->setBackgroundColor(gfx::Color::clearColor());
    mytableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    mytableView_->setContentInset(gfx::EdgeInsets{10, 0, 10, 0});
    const auto self = std::static_pointer_cast<KNChatMucSettingViewController>(shared_from_this());
    mytableView_->setDataSource(self);
    mytableView_->setDelegate(self);
    view()->addSubview(mytableView_);
    // The table was added after the bar and would otherwise lie above it. The wait display is
    // added later still and so covers both.
    view()->bringSubviewToFront(navBar());

    progressHD_ = ui::HUD::create(*view());
    progressHD_->setLabelText(std::string(kWaitText));
    view()->addSubview(progressHD_);
    isDisplayName_ = KCDataPersistenceAssistant::getNameDisplayStatus(mucSettingNumber(currentUserId_));
}

// Drops the views but keeps the state behind them. The getters make the switches, label and button
// again when asked, cellForRowAtIndexPath() sets them from isPushOn_ and isDisplayName_, and
// viewWillAppear() rebuilds the grid.
void KNChatMucSettingViewController::kelvorViewDidUnload() {
    mytableView_.reset();
    mbView_.reset();
    msgNotifySwitch_.reset();
    nameDisplaySwitch_.reset();
    progressHD_.reset();
    groupNameLabel_.reset();
    deleteGroupButton_.reset();
    pressRecognizer_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNChatMucSettingViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // Emptied before registering, since a second set of tokens would run each handler twice.
    // Registration comes before the queries below so that no reply is missed.
    observers_.clear();
    observe(KNChatMucNotification::nameOf(Kind::DidQueryMember), &KNChatMucSettingViewController::onQueryMemberFinish);
    observe(KNChatMucNotification::nameOf(Kind::DidGetName), &KNChatMucSettingViewController::onQueryNameFinish);
    observe(KNChatMucNotification::nameOf(Kind::DidQuit), &KNChatMucSettingViewController::chatMucDidQuit);
    observe(kNewMemberNotification, &KNChatMucSettingViewController::updateView);
    observe(KNChatMucNotification::nameOf(Kind::DidSetRoomConfig), &KNChatMucSettingViewController::onSetRoomConfig);
    observe(KNChatMucNotification::nameOf(Kind::DidGetRoomConfig), &KNChatMucSettingViewController::onGetRoomConfig);
    observe(KNChatMucNotification::nameOf(Kind::DidKickMember), &KNChatMucSettingViewController::onKickMemberFinish);
    observe(KNChatMucNotification::nameOf(Kind::OnMemberQuit), &KNChatMucSettingViewController::onMemberQuit);

    addItem();
    if (fromGroupChat_) {
        if (cellItemArray_.empty()) {
            hudQuery_ = true;
            showWaitView();
        }
        // The stored data is already in the tiles; these queries refresh it, and the replies
        // arrive in onQueryMemberFinish() and onGetRoomConfig().
        if (const auto signedIn = KCUserSession::current()) {
            signedIn->rooms().queryMember(currentUserId_);
            signedIn->rooms().getRoomConfig(currentUserId_);
        }
    }
    setTitle(std::string(kTitle));
    if (fromGroupChat_) {
        titleWithCount();
        rebuildGrid();
        groupNameLabel()->setText(currentUserName_);
    } else {
        rebuildGrid();
    }
    // Must come before the reload, because the switch takes its position from isPushOn_ when its
    // row is built.
    readStoredPush();
    mytableView_->reloadData();
}

void KNChatMucSettingViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    const std::weak_ptr<KNChatMucSettingViewController> weak =
        std::static_pointer_cast<KNChatMucSettingViewController>(shared_from_this());
    pushGetRequest_->setOnGetPush([weak](int64_t result) {
        const auto self = weak.lock();
        if (self && !self->hasSetted_) {
            // While a change travels the answer is kept for a refused change to fall back on.
            self->isPushOn_ = result == 1;
            if (!self->pushSetPending_) {
                self->msgNotifySwitch()->setOn(self->isPushOn_);
            }
        }
    });
    // A failed query changes nothing, and the switch keeps showing the stored setting.
    pushGetRequest_->setOnError([](const KCError&) {});
    pushGetRequest_->getPush(currentUserId_, fromGroupChat_);
}

// While another screen, such as the rename screen, covers this one, no replies are handled.
// viewWillAppear() makes up for it by rereading the store and registering again.
void KNChatMucSettingViewController::viewWillDisappear(bool animated) {
    pushGetRequest_->cancelRequest();
    pushSetRequest_->cancelRequest();
    observers_.clear();
    KNNavigationViewController::viewWillDisappear(animated);
}

// --- Table

int KNChatMucSettingViewController::numberOfSectionsInTableView(ui::TableView&) {
    // A group has the members in section 0, the name in 1, three setting rows in 2 and the quit
    // button in 3. A single chat has the members in 0 and the push switch in 1. The height, cell
    // and selection methods depend on these numbers.
    return fromGroupChat_ ? 4 : 2;
}

int KNChatMucSettingViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return fromGroupChat_ && section == 2 ? 3 : 1;
}

std::optional<double> KNChatMucSettingViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                              const ui::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        // Hidden add and delete tiles are still in the list and still count, so entering kick mode
        // does not change the height.
        return KNChatMembersView::heightForCount(cellItemArray_.size());
    }
    if (fromGroupChat_ && indexPath.section == 2 && indexPath.row == 2) {
        return kMucSettingSwitchRowHeight;
    }
    return kMucSettingRowHeight;
}

std::optional<double> KNChatMucSettingViewController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? 0.0 : kMucSettingHeaderHeight;
}

std::optional<double> KNChatMucSettingViewController::heightForFooterInSection(ui::TableView&, int) {
    return 0.0;
}

ui::ViewPtr KNChatMucSettingViewController::viewForHeaderInSection(ui::TableView&, int) {
    return ui::View::create(gfx::Rect(0, 0, gfx::Screen::size().width, 20));
}

ui::ViewPtr KNChatMucSettingViewController::viewForFooterInSection(ui::TableView& tableView, int) {
    return ui::View::create(gfx::Rect(0, 0, tableView.bounds().width(), 0));
}

// Makes a new cell on each call, with no reuse, so callers can add subviews without clearing out
// old ones. The position picks the background as KNSettingCellBackground describes it; 3 stands
// for a row alone.
ui::TableViewCellPtr KNChatMucSettingViewController::settingCell(int position) const {
    auto& skin = *KCResManager::sharedInstance();
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, std::string());
    cell->setBackgroundColor(skin.colorForKey("systemSettingBgColor"));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    const auto& label = cell->textLabel();
    label->setTextColor(skin.colorForKey("chatSettingLableColor").value_or(mucSettingGrey(79)));
    label->setFont(gfx::Font::systemFont(15));
    label->setBackgroundColor(gfx::Color::clearColor());
    KNSettingCellBackground::setBackgroundImage(*cell, position);
    return cell;
}

ui::TableViewCellPtr KNChatMucSettingViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath& indexPath) {
    const double w = gfx::Screen::size().width;
    const auto splitLine = [w] {
        // At y 42 with a height of 1, the line fills the last point of a 43 point row.
        auto line = ui::ImageView::create(gfx::Rect(0, 42, w - 20, 1));
        line->setImage(UIImageKNAdditions::middleStretchableImageWithKey("split_line"));
        return line;
    };
    if (indexPath.section == 0) {
        auto cell = settingCell(3);
        if (mbView_) {
            cell->contentView()->addSubview(mbView_);
        }
        return cell;
    }
    if (!fromGroupChat_ || indexPath.section == 2) {
        // A single chat's section 1 is treated as row 1, so it shares the push switch code below
        // with the group's middle row.
        const int row = fromGroupChat_ ? indexPath.row : 1;
        if (row == 0) {
            auto cell = settingCell(0);
            if (currentRoom_ && !currentRoom_->isInContactList()) {
                cell->textLabel()->setText(std::string(kSaveText));
                // Only an unsaved room gets a pressed look, matching the check in
                // didSelectRowAtIndexPath().
                cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
            } else {
                cell->textLabel()->setText(std::string(kSavedText));
                cell->textLabel()->setTextColor(mucSettingGrey(200));
            }
            cell->contentView()->addSubview(splitLine());
            return cell;
        }
        if (row == 1) {
            // In a group this row sits between two others and needs the middle background and a
            // line; in a single chat it stands alone.
            auto cell = settingCell(fromGroupChat_ ? 1 : 3);
            cell->textLabel()->setText("新消息通知");
            msgNotifySwitch()->setOn(isPushOn_);
            cell->setAccessoryView(msgNotifySwitch());
            if (fromGroupChat_) {
                cell->contentView()->addSubview(splitLine());
            }
            return cell;
        }
        auto cell = settingCell(2);
        cell->textLabel()->setText("聊天中显示姓名");
        const auto& toggle = nameDisplaySwitch();
        toggle->setOn(isDisplayName_);
        // Keeps the right edge 27 points from the screen's edge: a switch 50 wide on a 320 wide
        // screen starts at 243.
        toggle->setFrame(
            gfx::Rect(w - 27 - toggle->frame().width(), 8, toggle->frame().width(), toggle->frame().height()));
        cell->contentView()->addSubview(toggle);
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = settingCell(3);
        cell->textLabel()->setText("讨论组名称");
        const auto& name = groupNameLabel();
        // Measured anew each time, because the same label is used for every name. On a 320 wide
        // screen the name ends at 265, so one 100 wide starts at 165. A longer name is capped at
        // the maximum width and its tail is cut off.
        name->sizeToFit();
        const double width = std::min(name->frame().width(), kNameLabelMaxWidth);
        name->setFrame(gfx::Rect(w - 55 - width, 14, width, name->frame().height()));
        cell->contentView()->addSubview(name);
        auto selected = ui::ImageView::create(cell->bounds());
        selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("chat_name_setting_selected_background"));
        cell->setSelectedBackgroundView(selected);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
        auto& skin = *KCResManager::sharedInstance();
        const auto arrowImage = skin.imageForKey("btn_arrow");
        // Without the skin's picture the arrow still gets a 9 by 13 frame. It has no action of its
        // own; the row's selection opens the rename screen.
        auto arrow = ui::Button::create(gfx::Rect(gfx::Point(), arrowImage ? arrowImage->size() : gfx::Size(9, 13)));
        arrow->setBackgroundImage(arrowImage);
        arrow->setBackgroundImage(skin.imageForKey("btn_arrow_select"), ui::ControlStateHighlighted);
        arrow->setBackgroundColor(gfx::Color::clearColor());
        arrow->setEnabled(false);
        cell->setAccessoryView(arrow);
        return cell;
    }
    // Only the quit section is left here. Position 4 draws no background, so just the button's own
    // picture shows.
    auto cell = settingCell(4);
    cell->contentView()->addSubview(deleteGroupButton());
    return cell;
}

void KNChatMucSettingViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    const auto signedIn = KCUserSession::current();
    if (fromGroupChat_ && signedIn) {
        // Reread so that the checks below use the stored state and not what the rows showed when
        // they were drawn; a room saved in the meantime is not saved again.
        reloadRoom();
        if (indexPath.section == 1 && currentRoom_) {
            if (const auto navigation = navigationController()) {
                // The stored name passed here is what the rename screen compares with to detect an
                // unchanged text.
                navigation->pushViewController(KNChatMucNameSettingViewController::initWithRoomId(
                                                   currentRoom_->roomId(), currentRoom_->roomName()),
                                               true);
            }
        } else if (indexPath.section == 2 && indexPath.row == 0 && currentRoom_ && !currentRoom_->isInContactList()) {
            // No name is given, so this request is about the contact-list flag alone.
            // onSetRoomConfig() ends the wait and greys the row.
            signedIn->rooms().setRoomConfig(currentUserId_, std::nullopt, 1);
            showWaitView();
        }
    }
    // Runs for every tap, including rows without an action and single chats, so no row stays
    // highlighted.
    tableView.deselectRowAtIndexPath(indexPath, true);
}
