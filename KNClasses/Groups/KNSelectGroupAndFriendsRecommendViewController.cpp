/*
 * Shows two lists of records with a tick for each entry, then sends requests for the ticked ones
 * and finishes the registration guide. Each list has a vector of flags at the same positions, and
 * these flags, not the boxes in the cells, decide what is sent. The next button starts a chain:
 * one batch for the people, whose answer or error leads on to the groups, then one application at
 * a time, each started by the success of the one before. The group list is used up as a queue on
 * the way. Call initWithRecommendGroups before the table loads, and loadView before anything that
 * shows or hides the wait view.
 */
#include "KNClasses/Groups/KNSelectGroupAndFriendsRecommendViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCBatchRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

namespace {

using D = NSDictionaryKNAdditions;

// One identifier per kind of cell keeps the reuse pools apart. The cast after dequeuing checks
// only the common base, so a shared identifier could hand a person's cell to a group.
const std::string kGroupCellId = "resuseGroupCellIdentifier";
const std::string kFriendCellId = "resuseFriendCellIdentifier";

} // namespace

// Fills both flag vectors to the length of their lists; the rest of the class indexes list and
// flags with the same row.
void KNSelectGroupAndFriendsRecommendViewController::initWithRecommendGroups(base::Array groups, base::Array friends) {
    groupItems_ = std::move(groups);
    friendItems_ = std::move(friends);
    checkRecommendGroups_.clear();
    for (const base::Value& group : groupItems_) {
        // Only type 0 starts ticked. A record without a type counts as 1 and so starts unticked.
        checkRecommendGroups_.push_back(D::intForKey(group, "group_type", 1) == 0);
    }
    checkRecommendFriends_.assign(friendItems_.size(), true);
}

// A missing type counts as 0 here, so such a group gets no text. For type 2 and the name "小明" the
// result is "我是小明，申请加入".
std::string KNSelectGroupAndFriendsRecommendViewController::requestText(const base::Value& group,
                                                                        std::string_view userName) {
    if (D::intForKey(group, "group_type", 0) != 2) {
        return {};
    }
    return "我是" + std::string(userName) + "，申请加入";
}

void KNSelectGroupAndFriendsRecommendViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(gfx::Color::whiteColor());
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    const double width = view()->bounds().width();
    if (navBar()) {
        // The only way on is "下一步".
        navBar()->setBackButtonEnable(false);
        navBar()->setRightButtonEnable(false);
    }
    // The 50 points left below hold the button with 5 above and 5 below it. In a view 480 high
    // with a top of 44, the table is 386 high and ends at 430, and the button runs from 435 to
    // 475.
    tableView_ = ui::TableView::create(gfx::Rect(0, top, width, view()->bounds().height() - top - 50),
                                       ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // shared_from_this needs a shared_ptr that already owns the controller, so loadView must not
    // run from a constructor.
    const auto self = std::static_pointer_cast<KNSelectGroupAndFriendsRecommendViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);

    nextButton_ = ui::Button::create(gfx::Rect(20, tableView_->frame().maxY() + 5, width - 40, 40));
    nextButton_->setTitle(std::string(kNextTitle));
    nextButton_->setTitleColor(gfx::Color::whiteColor());
    nextButton_->titleLabel()->setFont(gfx::Font::systemFont(20));
    nextButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button"));
    nextButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("lbs_item_cell_blue_button_hl"),
                                    ui::ControlStateHighlighted);
    nextButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { onClickedNextButton(); });
    view()->addSubview(nextButton_);
    // The table and the button were added after the bar, so it is raised above them again.
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
}

// --- Table

int KNSelectGroupAndFriendsRecommendViewController::numberOfSectionsInTableView(ui::TableView&) {
    // An empty list gets no section, hence no lone header. With people only there is one section,
    // and section 0 then means the people.
    return (groupItems_.empty() ? 0 : 1) + (friendItems_.empty() ? 0 : 1);
}

int KNSelectGroupAndFriendsRecommendViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return static_cast<int>(isGroupSection(section) ? groupItems_.size() : friendItems_.size());
}

std::optional<double> KNSelectGroupAndFriendsRecommendViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                              const ui::IndexPath&) {
    return KNLBSRecommendCheckBoxCell::kRowHeight;
}

std::optional<double> KNSelectGroupAndFriendsRecommendViewController::heightForHeaderInSection(ui::TableView&, int) {
    return kHeaderHeight;
}

ui::ViewPtr KNSelectGroupAndFriendsRecommendViewController::viewForHeaderInSection(ui::TableView&, int section) {
    return viewForHeaderWithTitle(isGroupSection(section) ? kGroupsHeader : kFriendsHeader);
}

ui::ViewPtr KNSelectGroupAndFriendsRecommendViewController::viewForHeaderWithTitle(std::string_view title) const {
    const auto skin = KCResManager::sharedInstance();
    auto header = ui::View::create(gfx::Rect(0, 0, gfx::Screen::size().width, kHeaderHeight));
    header->setBackgroundColor(skin->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.94)));
    auto label = ui::Label::create();
    label->setText(std::string(title));
    label->setFont(gfx::Font::systemFont(12));
    label->setTextColor(skin->colorForKey("profileHeaderColor").value_or(gfx::Color::grayColor()));
    label->setBackgroundColor(gfx::Color::clearColor());
    // The label is made as large as its measured text, so the title sits at a fixed 11, 4 whatever
    // its length.
    const gfx::Size size = gfx::TextMeasure::size(label->text(), label->font(), {320, kHeaderHeight});
    label->setFrame({11, 4, size.width, size.height});
    header->addSubview(label);
    return header;
}

ui::TableViewCellPtr
KNSelectGroupAndFriendsRecommendViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    const bool groups = isGroupSection(indexPath.section);
    const std::string& identifier = groups ? kGroupCellId : kFriendCellId;
    auto cell =
        std::dynamic_pointer_cast<KNLBSRecommendCheckBoxCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        if (groups) {
            cell = std::make_shared<KNLBSRecommendGroupCheckBoxCell>(identifier);
        } else {
            cell = std::make_shared<KNLBSRecommendFriendCheckBoxCell>(identifier);
        }
    }
    // A reused cell may still carry the divider of its earlier row, which would pile up or show
    // under the last row. The loop walks a copy because removing a view changes the list of
    // subviews.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(cell->contentView()->subviews())) {
        view->removeFromSuperview();
    }
    const auto row = static_cast<size_t>(indexPath.row);
    const base::Array& records = groups ? groupItems_ : friendItems_;
    const std::vector<bool>& flags = groups ? checkRecommendGroups_ : checkRecommendFriends_;
    if (row >= records.size()) {
        return cell;
    }
    cell->setData(records[row]);
    // The tick comes from the flags because a reused cell still holds the state of the row it
    // showed before.
    cell->setCheckboxSelected(flags[row]);
    // Every row but the last gets a divider: with three records, rows 0 and 1.
    if (row + 1 < records.size()) {
        auto divider = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("divider"));
        const gfx::Size size = divider->image() ? divider->image()->size() : gfx::Size(300, 1);
        // Centred on the screen and placed on the last point of the 59 point row. On a screen 320
        // wide, a divider of 300 starts at 10.
        divider->setFrame({(gfx::Screen::size().width - size.width) / 2, 58, size.width, size.height});
        cell->contentView()->addSubview(divider);
    }
    return cell;
}

// Only the flag changes here. The cell flips its own box when the touch ends, so the row needs no
// reload.
void KNSelectGroupAndFriendsRecommendViewController::didSelectRowAtIndexPath(ui::TableView&,
                                                                             const ui::IndexPath& indexPath) {
    if (isGroupSection(indexPath.section)) {
        didSelectGroupRow(static_cast<size_t>(indexPath.row));
    } else {
        didSelectFriendRow(static_cast<size_t>(indexPath.row));
    }
}

void KNSelectGroupAndFriendsRecommendViewController::didSelectGroupRow(size_t row) {
    if (row < checkRecommendGroups_.size()) {
        checkRecommendGroups_[row] = !checkRecommendGroups_[row];
    }
}

void KNSelectGroupAndFriendsRecommendViewController::didSelectFriendRow(size_t row) {
    if (row < checkRecommendFriends_.size()) {
        checkRecommendFriends_[row] = !checkRecommendFriends_[row];
    }
}

// --- Going on

bool KNSelectGroupAndFriendsRecommendViewController::isSelectedGroupItem() const {
    return std::find(checkRecommendGroups_.begin(), checkRecommendGroups_.end(), true) != checkRecommendGroups_.end();
}

bool KNSelectGroupAndFriendsRecommendViewController::isSelectedFriendsItem() const {
    return std::find(checkRecommendFriends_.begin(), checkRecommendFriends_.end(), true) !=
           checkRecommendFriends_.end();
}

// With nothing ticked the guide finishes at once, and no wait view has been opened that would need
// closing. Otherwise the people go first, since their completion starts the groups; the groups are
// started directly only when no person is ticked.
void KNSelectGroupAndFriendsRecommendViewController::onClickedNextButton() {
    if (!isSelectedGroupItem() && !isSelectedFriendsItem()) {
        enterMainViewController(false);
        return;
    }
    showWaitView();
    if (isSelectedFriendsItem()) {
        sendAddFriendsRequest();
    } else {
        sendJoinGroupRequest();
    }
}

// Relies on the people's flags being as long as their list, which holds because neither is
// shortened after initWithRecommendGroups.
void KNSelectGroupAndFriendsRecommendViewController::sendAddFriendsRequest() {
    base::Array calls;
    const std::string& sessionKey = KCMainUser::sharedInstance()->sessionKey();
    for (size_t i = 0; i < friendItems_.size(); ++i) {
        if (checkRecommendFriends_[i]) {
            calls.push_back(base::Value(base::Dictionary{{"session_key", base::Value(sessionKey)},
                                                         {"uid", friendItems_[i]["user_id"]},
                                                         {"method", base::Value("friends/request")}}));
        }
    }
    if (calls.empty()) {
        enterMainViewController(false);
        return;
    }
    // Kept in a member so that the request outlives this function while its answer is pending.
    friendsRequest_ = std::make_shared<KCBatchRequest>();
    friendsRequest_->requestAry() = std::move(calls);
    // Answered or not, the groups come next.
    const auto next = [](KNSelectGroupAndFriendsRecommendViewController& screen) {
        if (screen.isSelectedGroupItem()) {
            screen.sendJoinGroupRequest();
        } else {
            screen.enterMainViewController(true);
        }
    };
    // Both callbacks are set before the query is sent and take the same next step, so failed
    // friend requests do not hold up the groups.
    friendsRequest_->setOnCompletion(base::bindWeak(
        this, [next](KNSelectGroupAndFriendsRecommendViewController& screen, const base::Value&) { next(screen); }));
    friendsRequest_->setOnError(base::bindWeak(
        this, [next](KNSelectGroupAndFriendsRecommendViewController& screen, const KCError&) { next(screen); }));
    friendsRequest_->sendBatchQuery();
    showWaitView();
}

// Works through the groups from the front, one application per call. With the flags off, on, off,
// on it drops the first, applies for the second, and after that success drops the third and
// applies for the fourth; the next call finds the list empty and enters the main screen.
void KNSelectGroupAndFriendsRecommendViewController::sendJoinGroupRequest() {
    while (!groupItems_.empty() && !checkRecommendGroups_.front()) {
        groupItems_.erase(groupItems_.begin());
        checkRecommendGroups_.erase(checkRecommendGroups_.begin());
    }
    if (groupItems_.empty()) {
        enterMainViewController(true);
        return;
    }
    const base::Value& group = groupItems_.front();
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{{"groupid", group["group_id"]}}),
        requestText(group, KCMainUser::sharedInstance()->userName().value_or("")),
        base::bindWeak(this,
                       [](KNSelectGroupAndFriendsRecommendViewController& screen, const KNGroupReply::Answer&) {
                           // The front entry is still the group just answered, because only one
                           // application runs at a time. List and flags are cut together so that
                           // they stay in step.
                           screen.groupItems_.erase(screen.groupItems_.begin());
                           screen.checkRecommendGroups_.erase(screen.checkRecommendGroups_.begin());
                           screen.sendJoinGroupRequest();
                       }),
        base::bindWeak(this, [](KNSelectGroupAndFriendsRecommendViewController& screen, const KNGroupReply::Answer&) {
            // A failure ends the chain: ticked groups further back are not applied for, and the
            // guide still finishes.
            screen.enterMainViewController(true);
        }));
}

// Safe to call again while it is showing, as the HUD is created once and then reused. Button and
// table selection are switched off so that a second tap cannot start another chain or change the
// flags while requests are under way.
void KNSelectGroupAndFriendsRecommendViewController::showWaitView() {
    if (!progressHD_) {
        progressHD_ = ui::HUD::create(*view());
        progressHD_->setMode(ui::HUD::Mode::Indeterminate);
        view()->addSubview(progressHD_);
    }
    progressHD_->show(true);
    nextButton_->setEnabled(false);
    tableView_->setAllowsSelection(false);
}

void KNSelectGroupAndFriendsRecommendViewController::cancelWaitView() {
    if (progressHD_) {
        progressHD_->hide(true);
    }
    nextButton_->setEnabled(true);
    tableView_->setAllowsSelection(true);
}

// Pass false only where the wait view was not opened; true also gives back the button and the
// table selection before the guide finishes.
void KNSelectGroupAndFriendsRecommendViewController::enterMainViewController(bool closeWaitView) {
    if (closeWaitView) {
        cancelWaitView();
    }
    ++enteredMain_;
    KSShellAccounts::get()->finishRegGuide();
}
