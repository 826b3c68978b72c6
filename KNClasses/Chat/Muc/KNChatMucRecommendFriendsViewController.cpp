/*
 * Shows the recent conversations so that the member can pick one, either to recommend a group to
 * it or to forward a message to it. The rows are built on appearing and kept in sessions_, and a
 * search filters them into results_. Both tables use this screen as data source and delegate, and
 * the methods tell them apart by address. Which action a pick leads to depends on groupItem_,
 * forwardMsg_ and newsFeedDelegate_, so these must be set before a row is tapped.
 */
#include "KNClasses/Chat/Muc/KNChatMucRecommendFriendsViewController.h"

#include "KNClasses/Chat/Home/KSSessionListDataSource.h"
#include "KNClasses/Chat/Pickers/KNChatMucFriendsViewController.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/ui/NavigationController.h"

// The group may be null. Without a group, a message in forwardMsg_ makes this a forwarding screen,
// while a group takes precedence over a message.
void KNChatMucRecommendFriendsViewController::initWithGroup(KNGroupItemPtr group, bool isRecommendFriends) {
    groupItem_ = std::move(group);
    isRecommendFriends_ = isRecommendFriends;
}

void KNChatMucRecommendFriendsViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    auto skin = KCResManager::sharedInstance();
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::mainScreenHeight();
    const auto background = skin->colorForKey("session_friend_list_view_color");
    view()->setBackgroundColor(background);
    navBar()->cleanExtendButtons();
    setTitle(std::string(kTitle));
    // The bar and the tables belong to this screen's view, so they are given a weak pointer. A
    // strong one could keep the screen alive through its own views.
    std::weak_ptr<KNChatMucRecommendFriendsViewController> weak =
        std::dynamic_pointer_cast<KNChatMucRecommendFriendsViewController>(sharedFromThis());

    searchBar_ = ui::SearchBar::create(gfx::Rect(0, 0, width, ui::SearchBar::kHeight));
    // The platform's background view may be missing. Where it exists it is removed, so that the
    // skin colour set below is what shows.
    if (const ui::ViewPtr platformBackground = searchBar_->backgroundView()) {
        platformBackground->removeFromSuperview();
    }
    searchBar_->setBackgroundColor(skin->colorForKey("17aSearchBarBackgroundColor"));
    searchBar_->setDelegate(weak);
    // Without a login the bar stays visible but takes no input, and its placeholder tells the
    // member to sign in.
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        searchBar_->setUserInteractionEnabled(false);
        searchBar_->setPlaceholder(std::string(kSignInToSearch));
    }
    if (const auto& field = searchBar_->searchField()) {
        field->setBackground(skin->imageForKey("search_bar_textField"));
        field->setBorderStyle(ui::TextBorderStyle::None);
    }
    searchBarLine_ = ui::ImageView::create(gfx::Rect(0, -1, width, 1));
    searchBarLine_->setBackgroundColor(skin->colorForKey("17aSearchBarBackgroundColor"));
    searchBar_->addSubview(searchBarLine_);

    // Loops over the addresses of the two fields, so each pass fills the field itself. Both tables
    // start with the same frame. The result table is then moved down by the search bar's height
    // and shortened by as much, which keeps the bottom edges level.
    for (auto* table : {&tableView_, &resultTableView_}) {
        *table = ui::TableView::create(gfx::Rect(0, KNNavigationBar::kBarHeight, width, height - 64),
                                       ui::TableViewStyle::Plain);
        (*table)->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        (*table)->setBackgroundColor(background);
        (*table)->setDataSource(weak);
        (*table)->setDelegate(weak);
        view()->addSubview(*table);
    }
    tableView_->setTableHeaderView(searchBar_);
    tableView_->setScrollsToTop(false);
    // The results show under the bar while a search runs.
    resultTableView_->setFrame(gfx::Rect(0, KNNavigationBar::kBarHeight + ui::SearchBar::kHeight, width,
                                         height - 64 - ui::SearchBar::kHeight));
    // Stays hidden until textDidChange() receives some text.
    resultTableView_->setHidden(true);
    // The tables were added after the navigation bar and would otherwise lie above it.
    view()->bringSubviewToFront(navBar());
}

void KNChatMucRecommendFriendsViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // Called on every appearance, but listsBuilt_ makes it return at once after the first time.
    // Returning from a pushed screen therefore keeps the same rows.
    createDataSource();
    if (tableView_) {
        tableView_->reloadData();
    }
}

void KNChatMucRecommendFriendsViewController::didReceiveMemoryWarning() {
    KNNavigationViewController::didReceiveMemoryWarning();
    sessions_.clear();
    results_.clear();
    // Clearing the flag makes the next appearance rebuild the lists. The tables are not reloaded
    // here, so they may still ask for old rows, which the index checks in the cell and selection
    // methods catch.
    listsBuilt_ = false;
}

void KNChatMucRecommendFriendsViewController::createDataSource() {
    if (listsBuilt_) {
        return;
    }
    listsBuilt_ = true;
    const auto source = KSSessionListDataSource::initNoSystemMessage();
    sessions_.clear();
    bool groupLeftOut = false;
    for (size_t i = 0; i < source->count(); ++i) {
        const auto item = source->itemAtIndex(i);
        // Only the first conversation matching the group's id is left out, as the flag ends the
        // comparison. With group 500 and targets 7, 500, 500, the rows become 7 and the second
        // 500.
        const bool own =
            !groupLeftOut && item && item->session() &&
            base::text::longLongValue(item->session()->targetUserId) == (groupItem_ ? groupItem_->groupId : 0);
        if (own) {
            groupLeftOut = true;
            continue;
        }
        // Null items are dropped here, and textDidChange() relies on that when it reads each name
        // without a check.
        if (item) {
            sessions_.push_back(item);
        }
    }
    results_ = sessions_;
}

// --- Tables

int KNChatMucRecommendFriendsViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
    // The main table has the row for creating a chat in section 0 and the conversations in section
    // 1. The result table has a single section.
    return &tableView == tableView_.get() ? 2 : 1;
}

int KNChatMucRecommendFriendsViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
    if (&tableView == tableView_.get()) {
        return section == 0 ? 1 : sessionCount();
    }
    // With no hits there is still one row, which shows the no-result text: 0 hits give 1 row, 3
    // hits give 3.
    return std::max(1, searchResultCount());
}

std::optional<double> KNChatMucRecommendFriendsViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                       const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<double> KNChatMucRecommendFriendsViewController::heightForHeaderInSection(ui::TableView& tableView,
                                                                                        int section) {
    // Only the section of recent conversations has a header. This condition has to agree with the
    // one in viewForHeaderInSection().
    return &tableView == tableView_.get() && section == 1 ? 30.0 : 0.0;
}

ui::ViewPtr KNChatMucRecommendFriendsViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    if (&tableView != tableView_.get() || section != 1) {
        return nullptr;
    }
    const double width = view()->bounds().width();
    auto header = ui::View::create(gfx::Rect(0, 0, width, 30));
    auto bgView = ui::ImageView::create(header->bounds());
    bgView->setImage(UIImageKNAdditions::middleStretchableImageWithKey("session_friend_list_cell_press"));
    header->addSubview(bgView);
    auto label = ui::Label::create(gfx::Rect(20, 0, width, 30));
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setFont(gfx::Font::systemFont(16));
    // A skin may lack this colour, in which case dark grey is used.
    label->setTextColor(KCResManager::sharedInstance()
                            ->colorForKey("recommendSessionListTextColor")
                            .value_or(gfx::Color::darkGrayColor()));
    label->setText(std::string(kRecentText));
    header->addSubview(label);
    return header;
}

ui::TableViewCellPtr KNChatMucRecommendFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                    const ui::IndexPath& indexPath) {
    const bool main = &tableView == tableView_.get();
    if (main && indexPath.section == 0) {
        auto cell = KNChatMucCreateSessionViewCell::create();
        cell->label()->setText(std::string(kCreateChatText));
        return cell;
    }
    const auto& rows = main ? sessions_ : results_;
    // Only the result table needs this row. An empty conversation list gives the main table no
    // rows in section 1, so no cell is requested there.
    if (!main && results_.empty()) {
        auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "KSSessionEmptyCell");
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        const double width = UIDeviceIdentifierAddition::screenWidth();
        auto label = ui::Label::create(gfx::Rect(0, 0, width - 35, 40));
        label->setText(std::string(kNoResultText));
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setFont(gfx::Font::systemFont(14));
        label->setTextAlignment(gfx::TextAlignment::Center);
        cell->contentView()->addSubview(label);
        return cell;
    }
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type. Either way a new one is made.
    auto cell = std::dynamic_pointer_cast<KSSessionFriendListTableCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(KSSessionFriendListTableCell::kIdentifier)));
    if (!cell) {
        cell = KSSessionFriendListTableCell::create();
    }
    if (indexPath.row < static_cast<int>(rows.size())) {
        cell->setObject(rows[static_cast<size_t>(indexPath.row)]);
    }
    return cell;
}

void KNChatMucRecommendFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    const bool main = &tableView == tableView_.get();
    if (main && indexPath.section == 0) {
        auto picker = KNBaseViewController::make<KNChatMucFriendsViewController>();
        // Without a group but with a message, the picker also becomes a forwarding screen and
        // needs the delegate as well. In all other cases it gets the group.
        if (!groupItem_ && forwardMsg_) {
            picker->setNewsFeedDelegate(newsFeedDelegate_);
            picker->setForwardMsg(forwardMsg_);
        } else {
            picker->initWithGroup(groupItem_, true);
        }
        if (const auto navigation = navigationController()) {
            navigation->pushViewController(picker, true);
        }
        return;
    }
    const auto& rows = main ? sessions_ : results_;
    // The no-result row names no conversation.
    if (indexPath.row < static_cast<int>(rows.size())) {
        choose(rows[static_cast<size_t>(indexPath.row)]);
    }
}

// Either recommends the group to the picked conversation or returns to the feed with the message
// to forward. It does nothing without a navigation controller or a session.
void KNChatMucRecommendFriendsViewController::choose(const std::shared_ptr<KSChatSessionItem>& item) {
    const auto delegate = newsFeedDelegate_.lock();
    const auto navigation = navigationController();
    const auto session = item ? item->session() : nullptr;
    if (!navigation || !session) {
        return;
    }
    // Forwarding needs all three: no group, a message, and a delegate that still exists. The
    // delegate is held weakly, so it is locked once at the top and kept alive through the call.
    const bool forwarding = !groupItem_ && forwardMsg_ && delegate;
    if (!forwarding) {
        KNChatPickerRoutes::recommendFromGroupPage(
            navigation, groupItem_, {base::text::longLongValue(session->targetUserId)}, KNGroupManager::kTargetFriend);
        return;
    }
    // Walks a copy of the stack, because popping changes the original while the loop still refers
    // to one of its screens.
    for (const auto& screen : std::vector(navigation->viewControllers())) {
        // The feed's screen is found by identity. If it is no longer on the stack, the loop ends
        // without popping or forwarding anything.
        if (screen.get() != delegate->feedScreen()) {
            continue;
        }
        navigation->popToViewController(screen, true);
        forwardMsg_->setTelType(session->telegraphType);
        // The picked conversation decides how the message is addressed. Type 1 becomes "chat" with
        // target type 0, and any other type becomes "muc" with target type 1.
        const bool oneToOne = forwardMsg_->telType() == 1;
        forwardMsg_->setMessageType(oneToOne ? "chat" : "muc");
        forwardMsg_->setTargetType(oneToOne ? 0 : 1);
        delegate->switchToFeedToTalkAlert(session->targetUserName, session->targetUserId, forwardMsg_);
        return;
    }
}

// --- Search

void KNChatMucRecommendFriendsViewController::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    searchBar.setShowsCancelButton(true, true);
}

// Filters the full list each time, not the previous results, so deleting a character brings rows
// back. The match is case-sensitive and may lie anywhere in the name: "an" finds "Dan" but not
// "Ann".
void KNChatMucRecommendFriendsViewController::textDidChange(ui::SearchBar&, std::string_view searchText) {
    results_.clear();
    for (const auto& item : sessions_) {
        if (item->userName().find(searchText) != std::string::npos) {
            results_.push_back(item);
        }
    }
    // Empty text matches every name, but the result table is hidden then, so the main list shows
    // instead.
    resultTableView_->setHidden(searchText.empty());
    resultTableView_->reloadData();
}

void KNChatMucRecommendFriendsViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    resultTableView_->reloadData();
    searchBar.setShowsCancelButton(false, true);
    searchBar.resignFirstResponder();
    // Row 0 also exists without hits, as the no-result row, so the count is checked to scroll only
    // for real results.
    if (searchResultCount() > 0) {
        resultTableView_->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::Top, true);
    }
}

void KNChatMucRecommendFriendsViewController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
    searchBar.setText("");
    // Hides the results directly, whether or not setting the text above reports a change.
    endSearch();
    searchBar.setShowsCancelButton(false, true);
    searchBar.resignFirstResponder();
}

// Leaves results_ as it is, since the next change of text clears and refills it.
void KNChatMucRecommendFriendsViewController::endSearch() {
    resultTableView_->setHidden(true);
    tableView_->reloadData();
}
