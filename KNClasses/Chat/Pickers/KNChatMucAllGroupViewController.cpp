/*
 * Builds a list of chat rooms to pick from, together with the rows it shows. The list comes from
 * the stored rooms that pass listsRoom; a server query reports back through a notification, and
 * the store is then read again. A refresh has two stages: one room query, then a member query for
 * each listed room, whose replies redraw single rows. The location-based subclass changes the
 * filter, the texts and the row filling but shares this flow. A tap ends in one of three ways:
 * recommending a group, handing a feed item back to its screen, or opening a conversation.
 */
#include "KNClasses/Chat/Pickers/KNChatMucAllGroupViewController.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/FriendsShared/KNPickerBar.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cmath>

// --- Choose row

std::shared_ptr<KNChatMucChooseGroupTableViewCell> KNChatMucChooseGroupTableViewCell::create() {
    return std::make_shared<KNChatMucChooseGroupTableViewCell>();
}

// The label starts with a placeholder text; whoever shows the row replaces it through label().
KNChatMucChooseGroupTableViewCell::KNChatMucChooseGroupTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {
    auto skin = KCResManager::sharedInstance();
    auto background = ui::ImageView::create();
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("rn_common_cell_bg"));
    setBackgroundView(background);
    label_ = ui::Label::create(gfx::Rect(20, 12, 200, 15));
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setFont(gfx::Font::systemFont(15));
    label_->setTextColor(gfx::Color::grayColor());
    label_->setText("未知选项");
    contentView()->addSubview(label_);
    arrowView_ = ui::ImageView::create(gfx::Rect(260, 12, 9, 14));
    arrowView_->setImage(skin->imageForKey("friend_session_list_arrow"));
    contentView()->addSubview(arrowView_);
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
}

// --- Group row

std::shared_ptr<KNChatMucAllGroupTableViewCell> KNChatMucAllGroupTableViewCell::create() {
    return std::make_shared<KNChatMucAllGroupTableViewCell>();
}

KNChatMucAllGroupTableViewCell::KNChatMucAllGroupTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string(kIdentifier)) {
    auto skin = KCResManager::sharedInstance();
    // The frame picture is added before any head view, so the 42-point heads set later at (9, 10)
    // are drawn on top of this 50-point backing.
    portraitBackground_ = ui::ImageView::create(gfx::Rect(5, 7, 50, 50));
    portraitBackground_->setImage(skin->imageForKey("chat_userhead"));
    contentView()->addSubview(portraitBackground_);
    nameLabel_ = ui::Label::create(gfx::Rect(65, 20, 185, 20));
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(nameLabel_.get(), "chatusername");
    contentView()->addSubview(nameLabel_);
    countLabel_ = ui::Label::create(gfx::Rect(264, 20, 200, 20));
    countLabel_->setBackgroundColor(gfx::Color::clearColor());
    countLabel_->setFont(gfx::Font::systemFont(13));
    countLabel_->setTextColor(gfx::Color::rgb255(124, 124, 124));
    contentView()->addSubview(countLabel_);
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("rn_common_cell_bg"));
    setBackgroundView(background_);
    // With the stock selection look turned off, a press shows only through the picture swap in
    // setHighlighted.
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KNChatMucAllGroupTableViewCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(highlighted ? KCResManager::sharedInstance()->imageForKey("sessioncellbg")
                                      : UIImageKNAdditions::middleStretchableImageWithKey("main_cell_bg"));
}

// Places the count right behind the name, so both frames depend on the measured text. A name 100
// points wide ends at 165 and the count starts at 168; a name of 185 or more is held to 185, which
// puts the count at 253.
void KNChatMucAllGroupTableViewCell::setGroupName(const std::optional<std::string>& name, int memberCount) {
    if (!name) {
        return;
    }
    const double nameWidth = std::min(185.0, std::ceil(gfx::TextMeasure::width(*name, nameLabel_->font())));
    nameLabel_->setFrame(gfx::Rect(65, 20, nameWidth, 20));
    nameLabel_->setText(*name);
    // A count below 1 clears the text instead of leaving it alone, since a recycled row may still
    // hold another group's number.
    countLabel_->setText(memberCount >= 1 ? "(" + std::to_string(memberCount) + ")" : std::string());
    countLabel_->setFrame(gfx::Rect(65 + nameWidth + 3, 20, 50, 20));
}

// Rebuilds the head area from nothing on each call. The old view has to go first, or a recycled
// row would stack a second set of heads over the previous one.
void KNChatMucAllGroupTableViewCell::setGroupHeadUrl(const std::vector<std::string>& urls) {
    if (headView_) {
        headView_->removeFromSuperview();
    }
    headView_ = ui::View::create(gfx::Rect(9, 10, 42, 42));
    headView_->setClipsToBounds(true);
    auto skin = KCResManager::sharedInstance();
    const size_t count = std::min<size_t>(urls.size(), 4);
    // One URL is treated like none: the default picture is shown and the URL is not loaded. Tiling
    // starts at two heads.
    if (count <= 1) {
        auto single = ui::ImageView::create(headView_->bounds());
        single->setImage(skin->imageForKey("room_default_pic"));
        headView_->addSubview(single);
    } else {
        // Two heads side by side, three or four in a square.
        const double side = 21;
        // Two heads sit at (0, 10.5) and (21, 10.5), centred vertically in the 42-point box. With
        // three, i % 2 picks the column and i / 2 the row, giving (0, 0), (21, 0) and (0, 21).
        // URLs after the fourth are ignored.
        for (size_t i = 0; i < count; ++i) {
            const double x = count == 2 ? static_cast<double>(i) * side : static_cast<double>(i % 2) * side;
            const double y = count == 2 ? side / 2 : static_cast<double>(i / 2) * side;
            auto head = ui::ImageView::create(gfx::Rect(x, y, side, side));
            UIImageViewWebCache::setImageWithURL(head, urls[i], skin->imageForKey("chat_main_head_profile"));
            headView_->addSubview(head);
        }
    }
    contentView()->addSubview(headView_);
}

// Uses the same headView_ slot as the tiled heads, with one picture filling the whole area.
// Whichever head setter runs last therefore decides what the row shows.
void KNChatMucAllGroupTableViewCell::setLBSGroupHeadUrl(const std::string& url) {
    if (headView_) {
        headView_->removeFromSuperview();
    }
    auto head = ui::ImageView::create(gfx::Rect(9, 10, 42, 42));
    UIImageViewWebCache::setImageWithURL(head, url, KCResManager::sharedInstance()->imageForKey("room_default_pic"));
    headView_ = head;
    contentView()->addSubview(headView_);
}

// --- Screen

KNChatMucAllGroupViewController::~KNChatMucAllGroupViewController() = default;

void KNChatMucAllGroupViewController::loadView() {
    KNNavigationViewController::loadView();
    auto skin = KCResManager::sharedInstance();
    // The callbacks below hold the screen weakly. A strong pointer kept in the button or in an
    // observer would keep the screen alive after it is closed.
    std::weak_ptr<KNChatMucAllGroupViewController> weak =
        std::dynamic_pointer_cast<KNChatMucAllGroupViewController>(sharedFromThis());
    KNPickerBar::setBackButton(*navBar(), this, nullptr);
    KNPickerBar::setRefreshButton(*navBar(), this, [weak] {
        if (const auto screen = weak.lock()) {
            screen->refreshMucRoos();
        }
    });
    // The title and the empty text come from virtual methods. By the time loadView runs the object
    // is fully constructed, so a subclass's own texts are used.
    setTitle(std::string(titleText()));
    const auto background = skin->colorForKey("_comment_cell_bg_color");
    view()->setBackgroundColor(background);
    const double width = UIDeviceIdentifierAddition::screenWidth();
    tableView_ = ui::TableView::create(
        gfx::Rect(0, KNNavigationBar::kBarHeight, width, UIDeviceIdentifierAddition::mainScreenHeight() - 64),
        ui::TableViewStyle::Plain);
    tableView_->setBackgroundColor(background);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    view()->addSubview(tableView_);

    emptyView_ = ui::View::create(gfx::Rect(0, 150, 320, 200));
    auto emptyImage = ui::ImageView::create(gfx::Rect(0, 0, 320, 125));
    emptyImage->setImage(skin->imageForKey("overlay_empty"));
    emptyImage->setContentMode(ui::ContentMode::Center);
    emptyView_->addSubview(emptyImage);
    auto noGroupLabel = ui::Label::create(gfx::Rect(0, 130, 320, 20));
    noGroupLabel->setBackgroundColor(gfx::Color::clearColor());
    noGroupLabel->setTextColor(gfx::Color::grayColor());
    noGroupLabel->setFont(gfx::Font::systemFont(15));
    noGroupLabel->setTextAlignment(gfx::TextAlignment::Center);
    noGroupLabel->setText(std::string(emptyText()));
    emptyView_->addSubview(noGroupLabel);
    // Stays hidden until showList decides between the table and this view, which first happens in
    // viewDidLoad.
    emptyView_->setHidden(true);
    view()->addSubview(emptyView_);
    view()->bringSubviewToFront(navBar());

    auto& center = base::NotificationCenter::defaultCenter();
    // Old tokens are dropped before new ones are added, so running loadView again does not pile up
    // registrations.
    observations_.clear();
    observations_.push_back(center.addObserver(KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidQueryRoom),
                                               [weak](const base::Notification& notification) {
                                                   const auto screen = weak.lock();
                                                   const auto result = notification.objectAs<KNChatMucNotification>();
                                                   // Two checks: the screen may be gone by the time the
                                                   // notification arrives, and the payload may not be a
                                                   // KNChatMucNotification. In either case the
                                                   // notification is ignored. No check is made of who
                                                   // started the query, so results asked for elsewhere
                                                   // update this list too.
                                                   if (screen && result) {
                                                       screen->didQueryRoomResult(*result);
                                                   }
                                               }));
    observations_.push_back(
        center.addObserver(KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidQueryMember),
                           [weak](const base::Notification& notification) {
                               const auto screen = weak.lock();
                               const auto result = notification.objectAs<KNChatMucNotification>();
                               if (screen && result) {
                                   screen->didQueryMembersResult(*result);
                               }
                           }));
}

void KNChatMucAllGroupViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    getMyMucRooms();
    // The server is asked on opening only when the store yields no room to list. Otherwise the
    // stored list stands until the user refreshes or another room result arrives.
    if (mucRooms_.empty()) {
        if (const auto signedIn = KCUserSession::current()) {
            signedIn->rooms().queryRooms();
        }
    }
}

// Keeps exactly one of the table and the empty view visible.
void KNChatMucAllGroupViewController::showList(bool any) {
    tableView_->setHidden(!any);
    emptyView_->setHidden(any);
}

// Rebuilds mucRooms_ from the store without contacting the server. It also enables the refresh
// button again, which is how a successful refresh gets its button back.
void KNChatMucAllGroupViewController::getMyMucRooms() {
    navBar()->rightButton()->setEnabled(true);
    mucRooms_.clear();
    if (const auto signedIn = KCUserSession::current()) {
        for (const auto& room : signedIn->rooms().loadMucRooms()) {
            // Null rooms are dropped here, and the rest of the class relies on that: row filling,
            // selection and the member queries dereference entries of mucRooms_ without checking.
            // When nobody is signed in the list simply stays empty.
            if (room && listsRoom(*room)) {
                mucRooms_.push_back(room);
            }
        }
    }
    showList(!mucRooms_.empty());
    if (!mucRooms_.empty()) {
        tableView_->reloadData();
    }
}

void KNChatMucAllGroupViewController::setRefreshSpinning(bool spinning) {
    spinning ? KNPickerBar::spin(*navBar()->rightButton()) : KNPickerBar::stopSpin(*navBar()->rightButton());
}

// Starts the two-stage refresh. The button is disabled and spins until a result handler stops it,
// so a second tap cannot start another query meanwhile.
void KNChatMucAllGroupViewController::refreshMucRoos() {
    const auto queue = KCMainSendQueue::sharedMainQueue();
    // Status 0 is handled as offline. The test comes before the button is touched, so leaving here
    // keeps it enabled for another try. Without a queue the refresh goes ahead.
    if (queue && queue->reachabilityStatus() == 0) {
        showSimpleHUD(std::string(kOfflineText));
        return;
    }
    navBar()->rightButton()->setEnabled(false);
    setRefreshSpinning(true);
    if (const auto signedIn = KCUserSession::current()) {
        signedIn->rooms().queryRooms();
    }
}

// First stage of the refresh. An error leaves the current list in place and only shows the
// message, if there is one; success reloads the list from the store and starts the second stage.
void KNChatMucAllGroupViewController::didQueryRoomResult(const KNChatMucNotification& result) {
    setRefreshSpinning(false);
    if (result.isError) {
        if (result.errorDescription && !result.errorDescription->empty()) {
            showSimpleHUD(*result.errorDescription);
        }
        navBar()->rightButton()->setEnabled(true);
        return;
    }
    // Has to run before the loop below, so that members are requested for the rooms now in the
    // store and not for the previous list.
    getMyMucRooms();
    const auto signedIn = KCUserSession::current();
    if (mucRooms_.empty() || !signedIn) {
        showList(false);
        return;
    }
    for (const auto& room : mucRooms_) {
        signedIn->rooms().queryMember(room->roomId());
    }
}

// Second stage, called once per member result: with five rooms listed, up to five results each
// refresh their own row. A failed one leaves its row as it was.
void KNChatMucAllGroupViewController::didQueryMembersResult(const KNChatMucNotification& result) {
    setRefreshSpinning(false);
    if (result.isError) {
        if (result.errorDescription && !result.errorDescription->empty()) {
            showSimpleHUD(*result.errorDescription);
        }
        navBar()->rightButton()->setEnabled(true);
        return;
    }
    if (result.roomId) {
        updateCellWithRoomId(*result.roomId);
    }
}

// Redraws only the rows of this room. Row numbers equal positions in mucRooms_, and reloading a
// row makes fillRow read the members from the store again. An id that is not listed reloads
// nothing.
void KNChatMucAllGroupViewController::updateCellWithRoomId(const std::string& roomId) {
    navBar()->rightButton()->setEnabled(true);
    std::vector<ui::IndexPath> rows;
    for (size_t i = 0; i < mucRooms_.size(); ++i) {
        if (mucRooms_[i]->roomId() == roomId) {
            rows.push_back(ui::IndexPath::forRow(static_cast<int>(i), 0));
        }
    }
    if (!rows.empty()) {
        tableView_->reloadRowsAtIndexPaths(rows, ui::TableViewRowAnimation::None);
    }
}

int KNChatMucAllGroupViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(mucRooms_.size());
}

std::optional<double> KNChatMucAllGroupViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

ui::TableViewCellPtr KNChatMucAllGroupViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNChatMucAllGroupTableViewCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KNChatMucAllGroupTableViewCell::kIdentifier)));
    if (!cell) {
        cell = KNChatMucAllGroupTableViewCell::create();
    }
    // The list can be rebuilt between the table asking for its row count and asking for a row. A
    // row past the end gets an unfilled cell instead of an out-of-range access.
    if (indexPath.row >= static_cast<int>(mucRooms_.size())) {
        return cell;
    }
    fillRow(*cell, *mucRooms_[static_cast<size_t>(indexPath.row)]);
    return cell;
}

namespace {

// Members who left stay stored for the info lines; the count is of those still in the group.
std::vector<KNChatMucMemberPtr> presentMembers(const KNChatMucRoom& room) {
    // The result is a separate vector, so erasing from it leaves the stored members alone. Nulls
    // are removed as well, which lets callers dereference each entry. With nobody signed in it is
    // empty.
    const auto signedIn = KCUserSession::current();
    auto members = signedIn ? signedIn->rooms().loadMucMemebers(room.roomId()) : std::vector<KNChatMucMemberPtr>();
    std::erase_if(members, [](const KNChatMucMemberPtr& member) { return !member || member->isQuitted(); });
    return members;
}

} // namespace

// Heads and count follow different rules: the user's own head and members without a picture are
// left out of the heads, yet both are counted. With five present members, the user and one without
// a picture among them, the row shows three heads and "(5)".
void KNChatMucAllGroupViewController::fillRow(KNChatMucAllGroupTableViewCell& cell, const KNChatMucRoom& room) {
    const auto members = presentMembers(room);
    const auto self = KCMainUser::sharedInstance()->userId();
    std::vector<std::string> heads;
    for (const auto& member : members) {
        if (member->uid() != self.value_or(0) && !member->headUrl().empty()) {
            heads.push_back(member->headUrl());
        }
    }
    cell.setGroupHeadUrl(heads);
    cell.setGroupName(room.roomName(), static_cast<int>(members.size()));
}

// --- Location-based groups

bool KNChatMucAllLBSGroupViewController::listsRoom(const KNChatMucRoom& room) const {
    if (room.roomType() != kLBSRoomType) {
        return false;
    }
    // Only recommend mode with a group set hides a room. Room ids are text and group ids are
    // numbers, so the id is parsed first: when recommending group 42, the room with id "42" is
    // left out.
    return !(isRecommendFriends() && groupItem() &&
             base::text::longLongValue(room.roomId()) == static_cast<int64_t>(groupItem()->groupId));
}

void KNChatMucAllLBSGroupViewController::fillRow(KNChatMucAllGroupTableViewCell& cell, const KNChatMucRoom& room) {
    cell.setGroupName(room.roomName(), static_cast<int>(presentMembers(room).size()));
    cell.setLBSGroupHeadUrl(room.headUrl());
}

// The order of the tests matters: recommend mode wins over any message, a feed item goes back to
// the feed, and everything else, including no message at all, opens the conversation.
void KNChatMucAllGroupViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= static_cast<int>(mucRooms_.size())) {
        return;
    }
    const auto room = mucRooms_[static_cast<size_t>(indexPath.row)];
    if (isRecommendFriends_) {
        KNChatPickerRoutes::recommendFromGroupPage(navigationController(), groupItem_,
                                                   {base::text::longLongValue(room->roomId())},
                                                   KNGroupManager::kTargetRoom);
        return;
    }
    if (std::dynamic_pointer_cast<KSNewsFeedBaseElement>(messageToForward_)) {
        const auto delegate = newsFeedDelegate_.lock();
        const auto navigation = navigationController();
        // If the feed delegate or the navigation is gone, the tap does nothing further; it does
        // not fall through to opening a chat.
        if (!delegate || !navigation) {
            return;
        }
        // Walks a copy of the screen stack, because popToViewController changes the stack while
        // the loop's reference is still in use.
        for (const auto& screen : std::vector(navigation->viewControllers())) {
            if (screen.get() == delegate->feedScreen()) {
                navigation->popToViewController(screen, true);
                // The message is shared, so these fields change for everyone holding it. They are
                // set before the delegate receives it.
                messageToForward_->setMessageType("muc");
                messageToForward_->setTargetType(1);
                messageToForward_->setTelType(2);
                delegate->switchToFeedToTalkAlert(room->roomName(), room->roomId(), messageToForward_);
                return;
            }
        }
        return;
    }
    startGroupChat(room->roomId(), room->roomName());
}

// A missing id or name is passed on as an empty string. messageToForward_ may be null, in which
// case the dialogue opens with nothing to forward.
void KNChatMucAllGroupViewController::startGroupChat(const std::optional<std::string>& roomId,
                                                     const std::optional<std::string>& name) {
    KNChatPickerRoutes::openDialogue(KNChatPickerRoutes::dialogueParams(roomId.value_or(""), name.value_or(""), "YES"),
                                     messageToForward_);
}
