/*
 * Lays out one discussion group as a two-section grouped table: the grid of member cards, then the
 * button into the conversation. Each appearance rebuilds the grid from the room store and then
 * queries the server; the answer comes back as a notification, and a successful one for this room
 * rebuilds the grid again. addItem fills shownMembers_ and membersView_, from which the table
 * takes its first row's height and content, so a table reload has to follow it. The room id must
 * be set before the page first appears, because both the store lookups and the query use it.
 */
#include "KNClasses/Chat/Muc/KNChatMucRoomInfoViewController.h"

#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kRoomInfoCellIdentifier = "listviewid";
// Four cards of 75 fill the grid's 300 exactly, so this width, kCardsPerRow and kRoomInfoGridWidth
// have to change together.
constexpr double kRoomInfoCardWidth = 75;
constexpr double kRoomInfoGridWidth = 300;

} // namespace

void KNChatMucRoomInfoViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNChatMucRoomInfoViewController>(std::string(kClassName)));
}

// A value that cannot be read as a string becomes an empty one, so a bad parameter leads to a page
// without members rather than a failure here.
void KNChatMucRoomInfoViewController::initWithParams(const base::Value& params) {
    initWithRoomId(std::string(params["roomId"].asString().value_or("")),
                   std::string(params["roomName"].asString().value_or("")));
}

// Only stores the values; nothing is loaded until viewWillAppear. The name is not displayed on
// this page, it is kept for goChat to hand on.
void KNChatMucRoomInfoViewController::initWithRoomId(std::string roomId, std::string roomName) {
    roomId_ = std::move(roomId);
    roomName_ = std::move(roomName);
}

void KNChatMucRoomInfoViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    const auto background = KCResManager::sharedInstance()->colorForKey("_comment_cell_bg_color");
    view()->setBackgroundColor(background);
    setTitle(std::string(kTitle));
    tableView_ =
        ui::TableView::create(gfx::Rect(0, KNNavigationBar::kBarHeight, UIDeviceIdentifierAddition::screenWidth(),
                                        UIDeviceIdentifierAddition::mainScreenHeight() - 64),
                              ui::TableViewStyle::Grouped);
    tableView_->setBackgroundColor(background);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setContentInset(gfx::EdgeInsets(10, 0, 10, 0));
    // The table gets a weak pointer because the page owns the table. sharedFromThis needs the page
    // to be held by a shared_ptr already, and its result is cast down to this class.
    std::weak_ptr<KNChatMucRoomInfoViewController> weak =
        std::dynamic_pointer_cast<KNChatMucRoomInfoViewController>(sharedFromThis());
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    view()->addSubview(tableView_);
    // The table was added after the bar, so the bar is raised again to stay on top where the two
    // meet.
    view()->bringSubviewToFront(navBar());
}

// Lets go of the views but keeps the room id, name and member list. The next viewDidLoad makes a
// new table and viewWillAppear a new grid; in between tableView_ is null, which is why the other
// methods test it.
void KNChatMucRoomInfoViewController::kelvorViewDidUnload() {
    tableView_.reset();
    goChatButton_.reset();
    membersView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNChatMucRoomInfoViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // The stored members go up first, so the page has content while the server's answer is still
    // on its way.
    addItem();
    std::weak_ptr<KNChatMucRoomInfoViewController> weak =
        std::dynamic_pointer_cast<KNChatMucRoomInfoViewController>(sharedFromThis());
    // Observing starts before the query below, so that even an immediate answer is caught. The
    // handler holds the page weakly, so a registered observer does not keep a closed page alive.
    memberObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        KNChatMucNotification::nameOf(KNChatMucNotification::Kind::DidQueryMember),
        [weak](const base::Notification& notification) {
            const auto screen = weak.lock();
            const auto result = notification.objectAs<KNChatMucNotification>();
            // A notification that carries no KNChatMucNotification gives a null result and is
            // ignored.
            if (screen && result) {
                screen->onQueryMemberFinish(*result);
            }
        });
    if (const auto signedIn = KCUserSession::current()) {
        signedIn->rooms().queryMember(roomId_);
    }
    if (tableView_) {
        tableView_->reloadData();
    }
}

void KNChatMucRoomInfoViewController::viewWillDisappear(bool animated) {
    // From here on answers are no longer handled. Nothing is lost by that, since the next
    // viewWillAppear reads the store and queries again.
    memberObservation_ = {};
    KNNavigationViewController::viewWillDisappear(animated);
}

// The result only tells which room was answered and whether it failed; the members themselves are
// read from the store by addItem.
void KNChatMucRoomInfoViewController::onQueryMemberFinish(const KNChatMucNotification& result) {
    // Other pages and the chat home ask about other groups; their answers are not this page's to tell.
    if (result.roomId != roomId_) {
        return;
    }
    if (result.isError) {
        // A failure without a text passes silently. In both cases the grid already on show stays
        // as it is.
        if (result.errorDescription && !result.errorDescription->empty()) {
            auto alert = KVAlertView::create(*result.errorDescription, std::nullopt);
            alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), nullptr);
            alert->show();
        }
        return;
    }
    // Any group's list may have changed; this page always shows its own from the store.
    addItem();
    if (tableView_) {
        tableView_->reloadData();
    }
}

// Clears the old list and grid first, so each early return leaves an empty page state: no shown
// members and a null membersView_. The cell built earlier may still show the old grid, hence the
// reload that callers do afterwards.
void KNChatMucRoomInfoViewController::addItem() {
    shownMembers_.clear();
    membersView_.reset();
    const auto signedIn = KCUserSession::current();
    currentRoom_ = signedIn ? signedIn->rooms().loadMucRoom(roomId_, false) : nullptr;
    const auto members = signedIn ? signedIn->rooms().loadMucMemebers(roomId_) : std::vector<KNChatMucMemberPtr>();
    // Being signed out, an unknown room and an empty member list all end here.
    if (!currentRoom_ || members.empty()) {
        return;
    }
    const int64_t self = KCMainUser::sharedInstance()->userId().value_or(0);
    for (const auto& member : members) {
        // The store's list can still contain members who have left. If all of them have, the grid
        // is a view of height 0, not null.
        if (member->isQuitted()) {
            continue;
        }
        shownMembers_.push_back(member);
        // The signed-in member comes first; whoever was first takes its place.
        if (member->uid() == self) {
            // A swap, not a shift: from A, B, self, C the order becomes self, B, A, C. Since the
            // member was just pushed, back() is the signed-in one; if it is also the front, the
            // swap changes nothing.
            std::swap(shownMembers_.front(), shownMembers_.back());
        }
    }
    // Rounds up to whole rows: 5 members give (5 + 3) / 4 = 2 rows, a grid 192 high.
    // heightForRowAtIndexPath repeats this formula and has to agree with it.
    const size_t rows = (shownMembers_.size() + kCardsPerRow - 1) / kCardsPerRow;
    membersView_ = ui::View::create(gfx::Rect(0, 5, kRoomInfoGridWidth, static_cast<double>(rows) * kCardRowHeight));
    for (size_t i = 0; i < shownMembers_.size(); ++i) {
        auto card = memberCard(shownMembers_[i]);
        // The remainder picks the column and the quotient the row: card 5 lands in column 1 of row
        // 1, at x 75, y 96.
        card->setFrame(gfx::Rect(static_cast<double>(i % kCardsPerRow) * kRoomInfoCardWidth,
                                 static_cast<double>(i / kCardsPerRow) * kCardRowHeight, kRoomInfoCardWidth,
                                 kCardRowHeight));
        membersView_->addSubview(card);
    }
}

// Makes a card at the origin; addItem then moves it to its place in the grid. It only reads the
// member, so it can be called for the members in any order.
ui::ViewPtr KNChatMucRoomInfoViewController::memberCard(const KNChatMucMemberPtr& member) const {
    auto skin = KCResManager::sharedInstance();
    auto card = ui::View::create(gfx::Rect(0, 0, kRoomInfoCardWidth, kCardRowHeight));
    auto head = ui::Button::create(gfx::Rect((kRoomInfoCardWidth - 56) / 2, 10, 56, 56));
    auto picture = KNUserHead::create(head->bounds());
    // The picture covers the whole button, so it must not take touches itself or the tap would
    // never reach the button.
    picture->setUserInteractionEnabled(false);
    picture->setImageWithResetURL(member->headUrl(), gfx::Size(56, 56), skin->imageForKey("main_head_profile"));
    head->addSubview(picture);
    // Only the id is captured, so the tap handler does not keep the member object alive.
    const int64_t uid = member->uid();
    head->addTarget(card.get(), ui::ControlEventTouchUpInside,
                    [uid](ui::Control&) { HomeRoutes::kUserHome.push({uid}); });
    card->addSubview(head);
    auto name = ui::Label::create(gfx::Rect(0, 70, kRoomInfoCardWidth, 18));
    name->setBackgroundColor(gfx::Color::clearColor());
    name->setFont(gfx::Font::systemFont(13));
    name->setTextAlignment(gfx::TextAlignment::Center);
    skin->setLabel(name.get(), "5ListViceLabel");
    name->setText(member->name());
    card->addSubview(name);
    return card;
}

void KNChatMucRoomInfoViewController::goChat() {
    KNChatPickerRoutes::openDialogue(KNChatPickerRoutes::dialogueParams(roomId_, roomName_, "YES"), nullptr);
}

// --- Table

int KNChatMucRoomInfoViewController::numberOfSectionsInTableView(ui::TableView&) {
    return 2;
}

// The whole grid is a single row, however many members it shows.
int KNChatMucRoomInfoViewController::numberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double> KNChatMucRoomInfoViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                               const ui::IndexPath& indexPath) {
    if (indexPath.section == 1) {
        return kButtonRowHeight;
    }
    // Two rows of cards give 2 * 96 + 10 = 202. The grid starts at y 5, so the extra 10 leaves 5
    // above and 5 below; without members the row is just 10 high.
    const size_t rows = (shownMembers_.size() + kCardsPerRow - 1) / kCardsPerRow;
    return static_cast<double>(rows) * kCardRowHeight + 10;
}

std::optional<double> KNChatMucRoomInfoViewController::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 1 ? 15.0 : 0.0;
}

std::optional<double> KNChatMucRoomInfoViewController::heightForFooterInSection(ui::TableView&, int) {
    return 0.0;
}

ui::ViewPtr KNChatMucRoomInfoViewController::viewForHeaderInSection(ui::TableView&, int section) {
    if (section != 1) {
        return nullptr;
    }
    // An empty view as the gap above the button; its 15 matches heightForHeaderInSection.
    return ui::View::create(gfx::Rect(0, 0, UIDeviceIdentifierAddition::screenWidth(), 15));
}

// Builds a new cell on each call instead of reusing one, so no state from an earlier row has to be
// undone.
ui::TableViewCellPtr KNChatMucRoomInfoViewController::cellForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
    auto skin = KCResManager::sharedInstance();
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, std::string(kRoomInfoCellIdentifier));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(skin->colorForKey("systemSettingBgColor"));
    if (indexPath.section == 0) {
        auto background = ui::ImageView::create();
        background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("chat_name_Setting_background"));
        cell->setBackgroundView(background);
        // There is no grid when addItem returned early; the cell then shows its background alone.
        if (membersView_) {
            gfx::Rect frame = membersView_->frame();
            // Centres the grid: on a screen 320 wide it starts at (320 - 300) / 2 = 10.
            frame.origin.x = (UIDeviceIdentifierAddition::screenWidth() - frame.width()) / 2;
            membersView_->setFrame(frame);
            cell->contentView()->addSubview(membersView_);
        }
        return cell;
    }
    // An empty background view and a clear colour leave only the button visible in this row.
    cell->setBackgroundView(ui::View::create());
    cell->setBackgroundColor(gfx::Color::clearColor());
    // The grouped list's side margin.
    goChatButton_ = ui::Button::create(gfx::Rect(10, 0, UIDeviceIdentifierAddition::screenWidth() - 20, 43));
    goChatButton_->setTitle(std::string(kChatTitle), ui::ControlStateNormal);
    const auto normal = UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("setting_chatbtn_normal");
    goChatButton_->setBackgroundImage(normal, ui::ControlStateNormal);
    // The disabled state uses the normal picture too, so the button looks the same in both.
    goChatButton_->setBackgroundImage(normal, ui::ControlStateDisabled);
    goChatButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("setting_chatbtn_hover"),
        ui::ControlStateHighlighted);
    goChatButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    goChatButton_->setTitleColor(gfx::Color::rgb255(15, 15, 15), ui::ControlStateHighlighted);
    goChatButton_->titleLabel()->setFont(gfx::Font::systemFont(17));
    std::weak_ptr<KNChatMucRoomInfoViewController> weak =
        std::dynamic_pointer_cast<KNChatMucRoomInfoViewController>(sharedFromThis());
    // The page owns the button and the button owns this handler; a strong pointer here would be a
    // cycle that keeps the page alive.
    goChatButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto screen = weak.lock()) {
            screen->goChat();
        }
    });
    cell->contentView()->addSubview(goChatButton_);
    return cell;
}
