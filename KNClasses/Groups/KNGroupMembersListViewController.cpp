/*
 * Shows a group's people in a table in one of three modes: members, with tabs by gender and
 * removal; friends to invite, in letter sections with a search bar; and the choice of a new owner.
 * A load fills groupAllMembersArray_, shapeForTab derives the shown list from it (groupSections_
 * for the invitation, groupMembersArray_ otherwise), and the table reads that derived list through
 * memberAt. init sets the mode and the group and has to run before loadView, which builds the
 * views and starts the first load. Ticks and the hand-over are passed on to choice_, typing in the
 * search bar to search_.
 */
#include "KNClasses/Groups/KNGroupMembersListViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPersistenceCommon.h"
#include "KNClasses/Floors/GroupsShared/KNGroupUtility.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <numbers>

namespace {

// freshFriend adds the spin under this key and finishLoad removes it by the same key, so both have
// to use this constant or the button keeps turning after the load.
constexpr std::string_view kRotateAnimationKey = "rotateAnimation";

// Folds both sides before comparing, so "LI" finds "li" and the other way round.
bool containsIgnoringCase(std::string_view text, std::string_view needle) {
    return base::text::contains(base::text::foldCase(text), base::text::foldCase(needle));
}

// Each mode has its own identifier because a cell is constructed with its mode. A shared
// identifier could hand a cell built for one mode to a row of another.
std::string_view reuseIdentifier(int32_t type) {
    switch (type) {
    case KNGroupMembersListViewController::kInviteMode:
        return "groupFriendCell";
    case KNGroupMembersListViewController::kTransferMode:
        return "groupManagerCell";
    default:
        return "groupMemberCell";
    }
}

// Owner, then administrators, then the others; the rest compare equal.
bool roleBefore(const KNGroupMemberItemPtr& a, const KNGroupMemberItemPtr& b) {
    if (a->identity == KNGroupItem::kOwner) {
        return b->identity != KNGroupItem::kOwner;
    }
    return a->identity == KNGroupItem::kAdministrator && b->identity == KNGroupItem::kMember;
}

} // namespace

// Both helpers receive a reference to a screen still under construction. The choice object keeps
// it as a plain reference, so it does not keep the screen alive and must not be used after the
// screen is gone.
KNGroupMembersListViewController::KNGroupMembersListViewController()
    : choice_(std::make_shared<KNGroupMembersChoice>(*this)), search_(std::make_shared<KNGroupMembersSearch>(*this)) {}

// Needs a shared_ptr that already owns the screen. Calling it from the constructor would throw,
// which is why the listeners and delegates are wired in loadView.
std::shared_ptr<KNGroupMembersListViewController> KNGroupMembersListViewController::self() {
    return std::static_pointer_cast<KNGroupMembersListViewController>(shared_from_this());
}

void KNGroupMembersListViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNGroupMembersListViewController>(std::string(kClassName)));
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// Builds the group from the cached profile when there is one. Without it, or when the cached
// dictionary yields no group, a bare group carrying just the id is used: the id is what the member
// requests need, while the role then stays at the default of KNGroupItem.
void KNGroupMembersListViewController::initWithParams(const base::Value& params) {
    const auto route = GroupsRoutes::MemberList::fromValue(params);
    KNGroupItemPtr group;
    if (const auto cached = KNGroupPersistenceCommon::KNGroupPersistenceGetGroupProfileInfo(route.groupId)) {
        group = KNGroupItem::initWithDictionary(*cached);
    }
    if (!group) {
        group = std::make_shared<KNGroupItem>();
        group->groupId = static_cast<uint32_t>(route.groupId);
    }
    init(route.kind, group);
}

// Puts the screen in its starting state: nobody chosen and the tab of all members.
// isAdministrator_ is a snapshot of the role taken here and handed to the cells, whereas canManage
// reads the role from groupItem_ on each call, so a later change of identity reaches canManage but
// not this field.
void KNGroupMembersListViewController::init(int32_t controllerType, const KNGroupItemPtr& groupItem) {
    controllerType_ = controllerType;
    groupItem_ = groupItem;
    choice_->reset();
    isAdministrator_ =
        groupItem && (groupItem->identity == KNGroupItem::kOwner || groupItem->identity == KNGroupItem::kAdministrator);
    currentGenderList_ = 0;
}

// True for the owner and the administrators, false without a group. It decides whether the edit
// button is offered and whether edit mode can be toggled; which rows may be removed is decided
// separately in canEditRowAtIndexPath.
bool KNGroupMembersListViewController::canManage() const {
    return groupItem_ &&
           (groupItem_->identity == KNGroupItem::kOwner || groupItem_->identity == KNGroupItem::kAdministrator);
}

void KNGroupMembersListViewController::loadView() {
    KNNavigationViewController::loadView();
    // The table and the strip are built anew below with nobody ticked, so the choice has to start
    // empty as well.
    choice_->reset();
    const auto me = self();
    refreshListener_ = std::make_shared<KVRefreshTableHeaderCallbacks>();
    refreshListener_->onTrigger =
        base::bindWeak(this, [](KNGroupMembersListViewController& screen, KVRefreshTableHeaderView& header) {
            screen.kvRefreshTableHeaderDidTriggerRefresh(header);
        });
    // The next two callbacks have to return a value even when the screen is gone, so they lock the
    // weak pointer themselves and fall back to false and to null. A strong pointer here would form
    // a cycle, since the screen holds the listener that holds the callbacks.
    const std::weak_ptr<KNGroupMembersListViewController> weak = me;
    refreshListener_->isLoading = [weak] {
        const auto screen = weak.lock();
        return screen && screen->isLoading();
    };
    refreshListener_->onCancel = [weak]() -> std::shared_ptr<ui::ScrollView> {
        const auto screen = weak.lock();
        return screen ? screen->kvRefreshTableHeaderDataSourceCanceled() : nullptr;
    };
    refreshListener_->lastUpdated = [] { return std::optional<base::Date>(base::Date::now()); };
    sectionListener_ = std::make_shared<KNGroupMembersSectionListener>();
    sectionListener_->onTitle = base::bindWeak(this, [](KNGroupMembersListViewController& screen,
                                                        KNFriendsSectionButton& button) {
        screen.groupMemberListView_->scrollToRowAtIndexPath(button.indexPath, ui::TableViewScrollPosition::Top, true);
    });
    const double width = gfx::Screen::size().width;
    const double height = gfx::Screen::size().height;
    if (const auto& bar = navBar()) {
        bar->setBackButtonEnable(true);
        bar->clearBackBtn();
        auto& skin = *KCResManager::sharedInstance();
        bar->backButton()->setImage(skin.imageForKey("navigationbar_btn_back"));
        bar->backButton()->setImage(skin.imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                     base::bindWeak(this, [](KNGroupMembersListViewController& screen, ui::Control&) {
                                         screen.navBarBackBtnAction();
                                     }));
    }
    // The table is built before the refresh header and the strip because both are placed relative
    // to it or on top of it. The order of addSubview calls decides what covers what.
    groupMemberListView_ = ui::TableView::create(gfx::Rect(0, 44, width, height - 64), ui::TableViewStyle::Plain);
    groupMemberListView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    groupMemberListView_->setDataSource(me);
    groupMemberListView_->setDelegate(me);
    view()->addSubview(groupMemberListView_);

    // The search bar exists in the invitation mode alone. Elsewhere searchBar_ stays null, and the
    // code that reads its text treats null as no search text.
    if (controllerType_ == kInviteMode) {
        auto& skin = *KCResManager::sharedInstance();
        searchBarBackgroundView_ = ui::View::create(gfx::Rect(0, 0, width, 44));
        searchBarBackgroundView_->setBackgroundColor(
            skin.colorForKey("17aSearchBarBackgroundColor").value_or(gfx::Color::white(0.9)));
        searchBar_ = ui::SearchBar::create(gfx::Rect(0, 9, width - 25, 26));
        searchBar_->setPlaceholder(std::string(kSearchPlaceholder));
        searchBar_->setDelegate(search_);
        searchBar_->setBackgroundColor(gfx::Color::clearColor());
        searchBarBackgroundView_->addSubview(searchBar_);
        groupMemberListView_->setTableHeaderView(searchBarBackgroundView_);
    }

    // Sits directly above the first row: its y is minus the table's height, so on a table 400 high
    // it covers -400 to 0 and comes into sight when the list is pulled down.
    refreshView_ = KVRefreshTableHeaderView::create(
        gfx::Rect(0, -groupMemberListView_->bounds().height(), width, groupMemberListView_->bounds().height()), 30);
    refreshView_->setDelegate(refreshListener_);
    groupMemberListView_->addSubview(refreshView_);

    // Added after the table so that it lies over the table's lower edge. It starts hidden because
    // the choice was emptied above.
    selectedMemberView_ = KNChatMucSelectedFriendsView::create(
        gfx::Rect(0, view()->bounds().height() - KNChatMucSelectedFriendsView::kHeight, width,
                  KNChatMucSelectedFriendsView::kHeight));
    selectedMemberView_->setDelegate(choice_);
    selectedMemberView_->setHidden(true);
    view()->addSubview(selectedMemberView_);

    if (const auto& overlay = overlayView()) {
        overlay->setAlpha(1);
    }
    setOverlayStatus(1);
    setOverlayStatus(2);
    // The load starts after the table and the refresh header exist: applyMembers and finishLoad
    // use both without a null check, so an answer that came at once would fail if this call stood
    // earlier.
    loadData(std::nullopt);
    changeSkinStyle();

    if (controllerType_ != kInviteMode) {
        setExtendItemsCode(kMenuCode);
        reloadExtendsItems();
        setCurrentExtendItemIndex(0);
        // Without menu items there is no selected item to name the screen, so the title is set by
        // hand. The arrow that opens the menu is enabled from two items up, as one item leaves
        // nothing to choose.
        if (extendItems().empty()) {
            setTitle(std::string(controllerType_ == kTransferMode ? kTransferTitle : kAllTitle));
        }
        if (const auto& bar = navBar()) {
            bar->setExpandEnable(extendItems().size() > 1);
        }
    } else if (const auto& bar = navBar()) {
        bar->setExpandEnable(false);
    }
    // The table and the strip were added during this call and may cover the menu. The menu is
    // raised first and the bar second, which leaves the bar on top of the menu.
    if (const auto& menu = extendViewController()) {
        view()->bringSubviewToFront(menu->view());
    }
    if (const auto& bar = navBar()) {
        view()->bringSubviewToFront(bar);
    }
}

// Sets the wording before the status, so the overlay has its text by the time it changes. In this
// class 3 goes with an empty text and 4 with an error text, while 1 is used when rows are to be
// seen and also moves the overlay behind the other views. A missing emptyText keeps the wording as
// it was.
void KNGroupMembersListViewController::setOverlay(int32_t status, std::optional<std::string_view> emptyText) {
    const auto& overlay = overlayView();
    if (emptyText && overlay) {
        overlay->setEmptyText(std::string(*emptyText));
    }
    setOverlayStatus(status);
    if (overlay && status == 1) {
        view()->sendSubviewToBack(overlay);
    }
}

// --- Loading

void KNGroupMembersListViewController::loadData(const std::optional<std::string>& text) {
    // Set before the request goes out, because applyMembers drops a reply that finds this false.
    // Only the full list is cleared here; groupMembersArray_ and groupSections_ keep the previous
    // rows, so the table still has something to show during a refresh.
    isLoading_ = true;
    groupAllMembersArray_.clear();
    if (!groupItem_) {
        return;
    }
    const auto manager = KNGroupManager::sharedInstance();
    // The answers hold the screen weakly: a reply that arrives after the screen was closed is
    // dropped and does not prolong its life.
    const std::weak_ptr<KNGroupMembersListViewController> weak = self();
    const auto reply = [weak](std::vector<KNGroupMemberItemPtr> members) {
        if (const auto screen = weak.lock()) {
            screen->applyMembers(std::move(members));
        }
    };
    const auto failed = [weak](const KNGroupReply::Answer& result) {
        if (const auto screen = weak.lock()) {
            screen->loadFailed(result);
        }
    };
    (void)text;
    if (controllerType_ == kInviteMode) {
        setTitle(std::string(kInviteTitle));
        if (const auto& bar = navBar()) {
            bar->setNeedsLayout();
        }
        manager->getFriendsToInviteJoinGroup(groupItem_->groupId, reply, failed);
        return;
    }
    if (controllerType_ == kTransferMode) {
        setTitle(std::string(kTransferTitle));
        if (const auto& bar = navBar()) {
            bar->setRightButtonEnable(true);
            // Loading leaves the choice alone, so on a refresh the button stays enabled if a new
            // owner has already been picked.
            bar->rightButton()->setEnabled(!choice_->selectedItems().empty());
            bar->setNeedsLayout();
        }
    }
    // Returns the members known at once and answers through the callbacks as well. The returned
    // ones are just stored, without reloading the table: a reply replaces them in applyMembers,
    // and loadFailed falls back on them.
    auto cached = manager->getGroupMembers(groupItem_->groupId, reply, failed);
    groupAllMembersArray_.insert(groupAllMembersArray_.end(), cached.begin(), cached.end());
}

// Takes a reply as the new full list, then derives the shown list, redraws and ends the loading
// state, in that order. The empty text comes last, since it depends on the derived list and has to
// override the overlay status 1 set at the top.
void KNGroupMembersListViewController::applyMembers(std::vector<KNGroupMemberItemPtr> members) {
    setOverlay(1);
    if (controllerType_ == kMemberMode && navBar()) {
        navBar()->rightButton()->setEnabled(canManage());
    }
    // False here means the refresh was cancelled through kvRefreshTableHeaderDataSourceCanceled.
    // The request itself is not stopped by that, so its late reply is discarded at this point and
    // the lists stay untouched.
    if (!isLoading_) {
        return;
    }
    // The sorting, filtering and cell code dereferences members without checking them, so null
    // entries have to go before the list is stored.
    std::erase(members, nullptr);
    groupAllMembersArray_ = std::move(members);
    if (controllerType_ != kInviteMode) {
        // A stable sort keeps the reply's order within a role: member m1, administrator a1, owner
        // o, member m2 becomes o, a1, m1, m2. Friends to invite are skipped, as
        // classifyFriendsByLastname groups them later.
        std::stable_sort(groupAllMembersArray_.begin(), groupAllMembersArray_.end(), roleBefore);
    }
    shapeForTab();
    groupMemberListView_->reloadData();
    finishLoad();
    showEmptyTextIfNeeded();
}

void KNGroupMembersListViewController::loadFailed(const KNGroupReply::Answer& result) {
    setOverlay(1);
    if (controllerType_ == kMemberMode && navBar()) {
        navBar()->rightButton()->setEnabled(true);
    }
    if (controllerType_ == kInviteMode) {
        // groupSections_ still holds the sections of the previous load, because loadData clears
        // the full list alone. After a failed refresh those rows therefore stay visible, and the
        // error covers the screen only when there were none.
        if (isShownListEmpty()) {
            if (const auto& overlay = overlayView()) {
                overlay->setErrorText(KNGroupReply::text(result));
            }
            setOverlayStatus(4);
        }
    } else if (!groupAllMembersArray_.empty()) {
        // The cached members stand in for the reply.
        std::stable_sort(groupAllMembersArray_.begin(), groupAllMembersArray_.end(), roleBefore);
        shapeForTab();
        groupMemberListView_->reloadData();
        if (controllerType_ == kTransferMode && isShownListEmpty()) {
            setOverlay(3, kNoMembersText);
        }
    } else {
        // Neither a reply nor cached members are at hand, so the error text takes the place of the
        // list.
        if (const auto& overlay = overlayView()) {
            overlay->setErrorText(KNGroupReply::text(result));
        }
        setOverlayStatus(4);
    }
    finishLoad();
}

// Common end of a load, whether it succeeded or failed. Besides closing the refresh header, the
// invitation mode undoes what freshFriend did: the list goes back from its pulled-down offset and
// the button stops spinning.
void KNGroupMembersListViewController::finishLoad() {
    isLoading_ = false;
    refreshView_->kvRefreshScrollViewDataSourceDidFinishedLoading(groupMemberListView_.get());
    if (controllerType_ == kInviteMode) {
        groupMemberListView_->setContentOffset(gfx::Point(0, 0));
        if (const auto& bar = navBar()) {
            bar->rightButton()->layer()->removeAnimation(std::string(kRotateAnimationKey));
        }
    }
}

// Rebuilds the shown list from groupAllMembersArray_ without changing the tab, so it can be called
// after a load or a removal. The tab number is not the gender value: tab 1 takes gender 2, titled
// as female, and tab 2 takes gender 1, titled as male. The table has to be reloaded by the caller
// afterwards.
void KNGroupMembersListViewController::shapeForTab() {
    const std::optional<std::string> text =
        searchBar_ ? std::optional<std::string>(searchBar_->text()) : std::optional<std::string>();
    if (controllerType_ == kMemberMode && currentGenderList_ == 1) {
        groupMembersArray_ = getGenderArray(2);
    } else if (controllerType_ == kMemberMode && currentGenderList_ == 2) {
        groupMembersArray_ = getGenderArray(1);
    } else {
        setTableModel(text);
    }
}

std::string_view KNGroupMembersListViewController::emptyTextForTab() const {
    if (controllerType_ == kInviteMode) {
        return kAllFriendsJoinedText;
    }
    if (controllerType_ == kMemberMode && currentGenderList_ == 1) {
        return kNoFemaleText;
    }
    if (controllerType_ == kMemberMode && currentGenderList_ == 2) {
        return kNoMaleText;
    }
    return kNoMembersText;
}

// The invitation shows sections, the other modes a flat list. Testing the sections alone is enough
// because setTableModel stores no section without rows.
bool KNGroupMembersListViewController::isShownListEmpty() const {
    return controllerType_ == kInviteMode ? groupSections_.empty() : groupMembersArray_.empty();
}

void KNGroupMembersListViewController::showEmptyTextIfNeeded() {
    if (isShownListEmpty()) {
        setOverlay(3, emptyTextForTab());
    }
}

// Either source is enough: the member's own flag, or the same user id in the group's adminList.
// The list may contain null entries, hence the check before comparing.
bool KNGroupMembersListViewController::isAdminMember(const KNGroupMemberItemPtr& member) const {
    if (member->isAdmin) {
        return true;
    }
    return groupItem_ &&
           std::any_of(groupItem_->adminList.begin(), groupItem_->adminList.end(),
                       [&](const KNGroupMemberItemPtr& admin) { return admin && admin->userId == member->userId; });
}

// No text and an empty text both let everyone through, so clearing the search brings the full list
// back. Otherwise a hit in either the name or alphabetName is enough, regardless of case.
bool KNGroupMembersListViewController::matches(const KNGroupMemberItemPtr& member,
                                               const std::optional<std::string>& text) const {
    return !text || text->empty() || containsIgnoringCase(member->userName, *text) ||
           containsIgnoringCase(member->alphabetName, *text);
}

// Rebuilds the shown list from the full one, filtered by the text. Both containers are emptied
// first, but one is filled: sections for the invitation, the flat list for the other modes.
void KNGroupMembersListViewController::setTableModel(const std::optional<std::string>& text) {
    groupMembersArray_.clear();
    groupSections_.clear();
    if (controllerType_ == kInviteMode) {
        // Friends without an alphabetName are left out before sorting into sections, since the
        // section's letter is read from that name.
        std::vector<KNGroupMemberItemPtr> named;
        std::copy_if(groupAllMembersArray_.begin(), groupAllMembersArray_.end(), std::back_inserter(named),
                     [](const KNGroupMemberItemPtr& friendItem) { return !friendItem->alphabetName.empty(); });
        // The filter runs inside each finished section, so the order from the classification is
        // kept. A section of three friends with one match shrinks to one row; with no match it is
        // dropped together with its letter bar.
        for (auto& section : KNGroupManager::classifyFriendsByLastname(named)) {
            std::erase_if(section, [&](const KNGroupMemberItemPtr& friendItem) { return !matches(friendItem, text); });
            if (!section.empty()) {
                groupSections_.push_back(std::move(section));
            }
        }
        return;
    }
    // Counts the administrators placed so far and is the position for the next one, which keeps
    // them in order ahead of the rest: a1, m1, a2 becomes a1, a2, m1. In transfer mode each goes
    // to the very front instead, which gives a2, a1, m1.
    size_t administrators = 0;
    for (const auto& member : groupAllMembersArray_) {
        if (!matches(member, text)) {
            continue;
        }
        if (!isAdminMember(member)) {
            groupMembersArray_.push_back(member);
        } else if (controllerType_ == kTransferMode) {
            groupMembersArray_.insert(groupMembersArray_.begin(), member);
        } else {
            groupMembersArray_.insert(groupMembersArray_.begin() + static_cast<ptrdiff_t>(administrators++), member);
        }
    }
}

// Picks one gender from the full list and puts administrators in front, each ahead of those found
// before it. Only the member's own isAdmin flag counts here; adminList is not consulted.
std::vector<KNGroupMemberItemPtr> KNGroupMembersListViewController::getGenderArray(int32_t gender) const {
    std::vector<KNGroupMemberItemPtr> list;
    for (const auto& member : groupAllMembersArray_) {
        if (member->userGender != gender) {
            continue;
        }
        if (member->isAdmin) {
            list.insert(list.begin(), member);
        } else {
            list.push_back(member);
        }
    }
    return list;
}

// --- Title menu

void KNGroupMembersListViewController::navigationExtendViewControllerDidSelectIndex(
    KNNavigationExtendViewController& menu, uint32_t index) {
    KNNavigationViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    // Edit mode ends before the tab's rows are exchanged, and the button's title goes back with
    // it, so the two do not drift apart.
    if (canManage()) {
        groupMemberListView_->setEditing(false, true);
        if (navBar()) {
            navBar()->rightButton()->setTitle(std::string(kEditTitle));
        }
    }
    if (searchBar_) {
        searchBar_->setText("");
        searchBar_->setShowsCancelButton(false, true);
    }
    // The index is the position in the title menu: all, male, female. It differs from
    // currentGenderList_, where male is 2 and female is 1. Any other index leaves the list as it
    // is.
    switch (index) {
    case 0:
        showAllMembers();
        break;
    case 1:
        showMaleMembers();
        break;
    case 2:
        showFemaleMembers();
        break;
    default:
        break;
    }
}

void KNGroupMembersListViewController::showAllMembers() {
    setTableModel(std::nullopt);
    setTitle(std::string(kAllTitle));
    // Has to be set before afterTabChoice, which picks the empty text by this value. The male and
    // female tabs below follow the same order.
    currentGenderList_ = 0;
    afterTabChoice();
}

void KNGroupMembersListViewController::showMaleMembers() {
    groupMembersArray_ = getGenderArray(1);
    setTitle(std::string(kMaleTitle));
    currentGenderList_ = 2;
    afterTabChoice();
}

void KNGroupMembersListViewController::showFemaleMembers() {
    groupMembersArray_ = getGenderArray(2);
    setTitle(std::string(kFemaleTitle));
    currentGenderList_ = 1;
    afterTabChoice();
}

// The reload comes first because scrolling to the first row needs the table to know the new rows.
// Status 1 then clears an empty text left by the previous tab, and showFirstRowOr puts one back if
// this tab has no rows either.
void KNGroupMembersListViewController::afterTabChoice() {
    groupMemberListView_->reloadData();
    setOverlay(1);
    showFirstRowOr(emptyTextForTab());
}

// --- Removing members

void KNGroupMembersListViewController::editGroupMembers() {
    // Toggles edit mode. The title names what the next tap does: "done" wording while editing,
    // "edit" wording otherwise.
    if (!canManage()) {
        return;
    }
    const bool editing = !groupMemberListView_->isEditing();
    groupMemberListView_->setEditing(editing, true);
    if (navBar()) {
        navBar()->rightButton()->setTitle(std::string(editing ? kDoneTitle : kEditTitle));
    }
}

std::optional<bool> KNGroupMembersListViewController::canEditRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
    // Removal is possible in the members mode only. The owner may remove everybody but an owner;
    // an administrator may remove neither the owner nor another administrator; an ordinary member
    // may remove nobody. An index without a member is refused too.
    if (controllerType_ != kMemberMode || !groupItem_) {
        return false;
    }
    const auto& member = memberAt(indexPath);
    if (!member) {
        return false;
    }
    if (groupItem_->identity == KNGroupItem::kOwner) {
        return member->identity != KNGroupItem::kOwner;
    }
    if (groupItem_->identity == KNGroupItem::kAdministrator) {
        return member->identity != KNGroupItem::kOwner && member->identity != KNGroupItem::kAdministrator;
    }
    return false;
}

std::optional<ui::TableViewCellEditingStyle>
KNGroupMembersListViewController::editingStyleForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath&) {
    // Outside edit mode a row carries no delete style, so removal goes through the edit button and
    // its canManage check.
    return tableView.isEditing() ? ui::TableViewCellEditingStyle::Delete : ui::TableViewCellEditingStyle::None;
}

std::string KNGroupMembersListViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                                                const ui::IndexPath&) {
    return std::string(kRemoveTitle);
}

void KNGroupMembersListViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                          const ui::IndexPath& indexPath) {
    // A reference into the shown list, good only until that list is rebuilt. It is used before the
    // request goes out and not captured by the callbacks.
    const auto& row = memberAt(indexPath);
    if (style != ui::TableViewCellEditingStyle::Delete || !row || !groupItem_) {
        return;
    }
    // The row comes from the shown list, which can be older than the full one: during a refresh
    // the full list is cleared. If the person is not in it, nothing is sent.
    const auto found = std::find_if(groupAllMembersArray_.begin(), groupAllMembersArray_.end(),
                                    [&](const KNGroupMemberItemPtr& member) { return member->userId == row->userId; });
    if (found == groupAllMembersArray_.end()) {
        return;
    }
    // The id is copied because the lists may be replaced while the request runs, which would leave
    // the iterator and the row reference dangling. The callback finds the person again by this id.
    const int64_t userId = (*found)->userId;
    showLoadingHUd(std::string(kProcessingText));
    KNGroupManager::sharedInstance()->deleteGroupMembers(
        groupItem_->groupId, {userId},
        base::bindWeak(this,
                       [userId](KNGroupMembersListViewController& screen, const KNGroupReply::Answer&) {
                           screen.hideLoadingHud();
                           std::erase_if(screen.groupAllMembersArray_, [userId](const KNGroupMemberItemPtr& member) {
                               return member->userId == userId;
                           });
                           // The tab in force keeps its own list.
                           screen.shapeForTab();
                           screen.groupMemberListView_->reloadData();
                           if (screen.isShownListEmpty()) {
                               screen.setOverlay(3, screen.emptyTextForTab());
                           }
                       }),
        base::bindWeak(this, [](KNGroupMembersListViewController& screen, const KNGroupReply::Answer&) {
            screen.hideLoadingHud();
            screen.showHudMessage(std::string(kRemoveFailedText));
            // The person was not taken out of the lists before the answer, so after a failure a
            // reload is enough to draw the row as it was.
            screen.groupMemberListView_->reloadData();
        }));
}

// --- Leaving

void KNGroupMembersListViewController::navBarBackBtnAction() {
    // Hands over the full member list, not the rows of the current tab, so the profile also learns
    // of removals made here. The delegate is held weakly and skipped when it is gone. The
    // invitation mode holds friends rather than members and reports nothing.
    if (controllerType_ != kInviteMode) {
        if (const auto delegate = profileDelegate_.lock()) {
            delegate->updateProfilefromMemberList(groupAllMembersArray_);
        }
    }
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- Skin

void KNGroupMembersListViewController::changeSkinAction(KCResManager& manager) {
    // The reload has cells and letter bars set up again under the new skin. The check covers a
    // skin change that comes before loadView has created the table.
    KNNavigationViewController::changeSkinAction(manager);
    if (groupMemberListView_) {
        groupMemberListView_->reloadData();
    }
    changeSkinStyle();
}

// Runs at the end of loadView and again on every skin change, so each step has to bear repeating.
// The right button gets its role here by mode: edit, complete the hand-over, or refresh the
// friends.
void KNGroupMembersListViewController::changeSkinStyle() {
    auto& skin = *KCResManager::sharedInstance();
    const auto background = skin.colorForKey("groupProfileBackgroundColor").value_or(gfx::Color::white(0.94));
    view()->setBackgroundColor(background);
    if (groupMemberListView_) {
        groupMemberListView_->setBackgroundColor(background);
    }
    if (searchBar_) {
        searchBar_->setBackgroundColor(gfx::Color::clearColor());
    }
    if (selectedMemberView_) {
        selectedMemberView_->setBackgroundColor(gfx::Color::whiteColor());
    }
    const auto& bar = navBar();
    if (!bar) {
        return;
    }
    const auto& right = bar->rightButton();
    switch (controllerType_) {
    case kMemberMode:
        if (!canManage()) {
            bar->setRightButtonEnable(false);
            break;
        }
        bar->setRightButtonEnable(true);
        right->setFrame(gfx::Rect(right->frame().x(), right->frame().y(), 60, 44));
        right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        // The title is derived from the table's state, so a skin change in the middle of editing
        // keeps the "done" wording.
        right->setTitle(
            std::string(groupMemberListView_ && groupMemberListView_->isEditing() ? kDoneTitle : kEditTitle));
        // Adds the tap handler once. Without the flag each skin change would add another one, and
        // after a single change one tap would toggle edit mode twice and so seem to do nothing.
        // One flag serves the three modes because a screen sets up only the branch of its own
        // mode.
        if (!editTargetAdded_) {
            editTargetAdded_ = true;
            right->addTarget(this, ui::ControlEventTouchUpInside,
                             base::bindWeak(this, [](KNGroupMembersListViewController& screen, ui::Control&) {
                                 screen.editGroupMembers();
                             }));
        }
        break;
    case kTransferMode:
        right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_complete"));
        if (!editTargetAdded_) {
            editTargetAdded_ = true;
            right->addTarget(this, ui::ControlEventTouchUpInside,
                             base::bindWeak(this, [](KNGroupMembersListViewController& screen, ui::Control&) {
                                 screen.choice_->changeAdministrator();
                             }));
        }
        break;
    default:
        bar->setRightButtonEnable(true);
        bar->setExpandEnable(false);
        right->setBackgroundImage(skin.imageForKey("common_icon_refresh"));
        right->setBackgroundImage(skin.imageForKey("common_icon_refresh_hl"), ui::ControlStateHighlighted);
        if (!editTargetAdded_) {
            editTargetAdded_ = true;
            right->addTarget(this, ui::ControlEventTouchUpInside,
                             base::bindWeak(this, [](KNGroupMembersListViewController& screen, ui::Control&) {
                                 screen.freshFriend();
                             }));
        }
        break;
    }
    bar->setNeedsLayout();
}

// --- Table

const KNGroupMemberItemPtr& KNGroupMembersListViewController::memberAt(const ui::IndexPath& indexPath) const {
    // Static, so that a miss can return a reference that stays valid. A hit returns a reference
    // into the shown list, which lasts until that list is rebuilt; copy it before calling anything
    // that may do so.
    static const KNGroupMemberItemPtr none;
    const auto row = static_cast<size_t>(indexPath.row);
    if (controllerType_ == kInviteMode) {
        const auto section = static_cast<size_t>(indexPath.section);
        // The section is checked before the row, since groupSections_[section] may be read only
        // once the section is known to exist.
        return indexPath.section >= 0 && section < groupSections_.size() && indexPath.row >= 0 &&
                       row < groupSections_[section].size()
                   ? groupSections_[section][row]
                   : none;
    }
    return indexPath.row >= 0 && row < groupMembersArray_.size() ? groupMembersArray_[row] : none;
}

int KNGroupMembersListViewController::numberOfSectionsInTableView(ui::TableView&) {
    return controllerType_ == kInviteMode ? static_cast<int>(groupSections_.size()) : 1;
}

int KNGroupMembersListViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (controllerType_ == kInviteMode) {
        return section >= 0 && static_cast<size_t>(section) < groupSections_.size()
                   ? static_cast<int>(groupSections_[static_cast<size_t>(section)].size())
                   : 0;
    }
    return static_cast<int>(groupMembersArray_.size());
}

ui::TableViewCellPtr KNGroupMembersListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
    const std::string identifier(reuseIdentifier(controllerType_));
    // A dequeued cell still carries its former row's state. What depends on the member is
    // therefore set below on every call, while the parts that stay the same, the background view
    // and the delegate, are set once at creation.
    auto cell =
        std::dynamic_pointer_cast<KNGroupMemberTableViewCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell =
            std::make_shared<KNGroupMemberTableViewCell>(ui::TableViewCellStyle::Default, identifier, controllerType_);
        cell->setSelectedBackgroundView(ui::View::create(cell->frame()));
        cell->setMemberDelegate(choice_);
    }
    if (const auto& selected = cell->selectedBackgroundView()) {
        selected->setBackgroundColor(gfx::Color(0.5, 0.5, 0.5, 0.2));
    }
    const auto& member = memberAt(indexPath);
    // An administrator's row gives no highlight in the hand-over, matching
    // didSelectRowAtIndexPath, which ignores a tap on it.
    cell->setSelectionStyle(controllerType_ == kTransferMode && member && member->isAdmin
                                ? ui::TableViewCellSelectionStyle::None
                                : ui::TableViewCellSelectionStyle::Blue);
    // The tick is taken from choice_ rather than from the cell, so it survives scrolling and
    // reloading. An index without a member passes null and no tick.
    cell->setObject(member, member && choice_->isSelectItem(member), isAdministrator_);
    return cell;
}

std::optional<double> KNGroupMembersListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return KNGroupMemberTableViewCell::cellHeight();
}

std::optional<double> KNGroupMembersListViewController::heightForHeaderInSection(ui::TableView&, int) {
    return controllerType_ == kInviteMode ? kHeaderHeight : 0;
}

// One title for each section in the same order, so the position in the index equals the section
// number. An empty title is kept rather than skipped, as leaving it out would shift the ones after
// it.
std::vector<std::string> KNGroupMembersListViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    std::vector<std::string> titles;
    if (controllerType_ == kInviteMode) {
        for (size_t section = 0; section < groupSections_.size(); ++section) {
            titles.push_back(getFirstAlphabetName(static_cast<int>(section)));
        }
    }
    return titles;
}

std::string KNGroupMembersListViewController::getFirstAlphabetName(int section) const {
    if (section < 0 || static_cast<size_t>(section) >= groupSections_.size() ||
        groupSections_[static_cast<size_t>(section)].empty()) {
        return "";
    }
    const std::string& pinyin = groupSections_[static_cast<size_t>(section)].front()->alphabetName;
    if (pinyin.empty()) {
        return "";
    }
    // Going through unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed: 0xE5 becomes 0x00E5, not 0xFFE5.
    if (KNGroupManager::isCharacter(static_cast<char16_t>(static_cast<unsigned char>(pinyin.front())))) {
        // Expects a lowercase letter: 'l' is 108, and 108 - 97 + 65 gives 76, which is 'L'.
        return std::string(1, static_cast<char>(pinyin.front() - 'a' + 'A'));
    }
    return "#";
}

// Collects the distinct first characters of the names in a section, each with the row where it
// first occurs. Rows named "Wa", "We" and "Li" give W at row 0 and L at row 2. Already collected
// entries are searched in full, so a character that comes back later in the section is not added
// again. An empty name counts as an empty entry.
std::vector<KSFamilyNameInfo> KNGroupMembersListViewController::getFamilyArray(int section) const {
    std::vector<KSFamilyNameInfo> families;
    if (section < 0 || static_cast<size_t>(section) >= groupSections_.size()) {
        return families;
    }
    const auto& rows = groupSections_[static_cast<size_t>(section)];
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::u16string name = base::text::toUtf16(rows[row]->userName);
        const std::string first =
            name.empty() ? std::string() : base::text::fromUtf16(std::u16string_view(name).substr(0, 1));
        if (std::none_of(families.begin(), families.end(),
                         [&](const KSFamilyNameInfo& family) { return family.name == first; })) {
            families.push_back({first, static_cast<int>(row), section});
        }
    }
    return families;
}

ui::ViewPtr KNGroupMembersListViewController::viewForHeaderInSection(ui::TableView&, int section) {
    if (controllerType_ != kInviteMode || section < 0 || static_cast<size_t>(section) >= groupSections_.size()) {
        return nullptr;
    }
    auto header = KNFriendsSectionView::initWithTitleArray(getFamilyArray(section), gfx::Screen::size().width);
    // Uses the same letter as the index at the side and the number of rows after filtering, so the
    // count shrinks along with a search.
    header->setExpButtonTitle(getFirstAlphabetName(section),
                              static_cast<int>(groupSections_[static_cast<size_t>(section)].size()));
    header->setAlpha(1);
    header->setDelegate(sectionListener_);
    return header;
}

void KNGroupMembersListViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
    // A copy, not a reference into the list: it keeps the member alive and valid while the calls
    // below run, even if they lead to the list being rebuilt.
    const auto member = memberAt(indexPath);
    if (member) {
        if (controllerType_ == kMemberMode) {
            showMemberHome(member);
        } else if (controllerType_ == kInviteMode) {
            choice_->chooseMember(member, !choice_->isSelectItem(member));
        } else if (!isAdminMember(member)) {
            choice_->chooseMember(member, !choice_->isSelectItem(member));
        }
    }
    // The highlight goes away in every mode, since a choice is shown by the tick and not by the
    // table's selection.
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void KNGroupMembersListViewController::showMemberHome(const KNGroupMemberItemPtr& member) {
    // The list's own stack, wherever the list was pushed.
    HomeRoutes::kUserHome.pushOn(navigationController(), {member->userId, member->userName, member->userHeadUrl});
}

void KNGroupMembersListViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidScroll(scrollView);
    // The table is created earlier in loadView than the refresh header, so a scroll callback in
    // between would find this null.
    if (refreshView_) {
        refreshView_->kvRefreshScrollViewDidScroll(scrollView);
    }
    // Scrolling the list puts the keyboard away, which uncovers the rows under it.
    if (search_->isKeyBoardShow()) {
        search_->resignKeyBoard();
    }
}

void KNGroupMembersListViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (refreshView_) {
        refreshView_->kvRefreshScrollViewDidEndDragging(scrollView);
    }
}

// --- Refresh header

void KNGroupMembersListViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    // The same header state as in freshFriend; finishLoad ends it through the header's
    // finished-loading call.
    header.setState(2);
    loadData(searchBar_ ? std::optional<std::string>(searchBar_->text()) : std::nullopt);
}

std::shared_ptr<ui::ScrollView> KNGroupMembersListViewController::kvRefreshTableHeaderDataSourceCanceled() {
    // Only marks the load as over. A reply that still arrives is dropped by applyMembers because
    // of this flag.
    isLoading_ = false;
    return groupMemberListView_;
}

void KNGroupMembersListViewController::freshFriend() {
    // Imitates a pull by hand: an offset of -60 uncovers the lower part of the refresh header
    // above the first row. finishLoad scrolls back to 0.
    groupMemberListView_->setContentOffset(gfx::Point(0, -60), true);
    refreshView_->setState(2);
    if (const auto& bar = navBar()) {
        auto spin = ui::KeyframeAnimation::create("transform.rotation.z");
        // One full turn a second, from -2π to 0, where the end position looks like the start and
        // the repeats join smoothly. Thirty repeats limit the spin to 30 seconds if no answer
        // comes; finishLoad normally stops it earlier.
        spin->setValues({-2 * std::numbers::pi, 0.0});
        spin->setKeyTimes({0, 1});
        spin->setDuration(1.0);
        spin->setRepeatCount(30);
        // Makes the button turn about its own middle.
        bar->rightButton()->layer()->setAnchorPoint({0.5, 0.5});
        bar->rightButton()->layer()->addAnimation(spin, std::string(kRotateAnimationKey));
    }
    // The load starts half a second later, once the scroll and the spin are under way. The weak
    // binding means nothing is loaded if the screen has been closed by then.
    refreshTimer_.start(0.5, false, base::bindWeak(this, [](KNGroupMembersListViewController& screen) {
                            screen.loadData(screen.searchBar_ ? std::optional<std::string>(screen.searchBar_->text())
                                                              : std::nullopt);
                        }));
}

// --- Search (invitation)

void KNGroupMembersListViewController::showFirstRowOr(std::string_view emptyText) {
    // Row 0 of section 0 exists whenever the shown list is not empty, because stored sections have
    // at least one row. With an empty list the scroll would name a row that does not exist, so the
    // text is shown instead.
    if (!isShownListEmpty()) {
        groupMemberListView_->scrollToRowAtIndexPath(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::Top,
                                                     true);
    } else {
        setOverlay(3, emptyText);
    }
}

// --- Messages

void KNGroupMembersListViewController::showHudMessage(const std::string& text) {
    KNGroupUtility::showHudMessage(groupMemberListView_, text);
}

void KNGroupMembersListViewController::showLoadingHUd(const std::string& text) {
    // The indicator is kept in loadingHUD_ so that hideLoadingHud can find it again. Each show in
    // this class needs a hide on both the success and the failure path, as commitEditingStyle
    // does.
    KNGroupUtility::showLoadingHud(loadingHUD_, view(), text);
}

void KNGroupMembersListViewController::hideLoadingHud() {
    KNGroupUtility::hideLoadingHud(loadingHUD_);
}
