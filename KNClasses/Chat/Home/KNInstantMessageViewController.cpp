#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"

#include "KNClasses/Chat/Home/KCFriendItem.h"
#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"
#include "KNClasses/Chat/KNChatWiring.h"
#include "KNClasses/Chat/PublicAccount/KNAccountCells.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSShellWiring.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Groups/GroupsRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

namespace {

constexpr std::string_view kChatHomeEmptyRowId = "emptycell";

gfx::ImagePtr chatHomeImage(std::string_view key) {
    return KCResManager::getInstance()->imageForKey(key);
}

gfx::Color chatHomeGrey(int n) {
    return gfx::Color::rgb255(n, n, n);
}

// Decimal degrees of a position in millionths of a degree.
std::string chatHomeDegrees(int64_t millionths) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(millionths) / 1000000.0);
    return text;
}

} // namespace

// One row of the friend search's results.
struct KNInstantMessageViewController::Row {
    enum class Kind { Friend, LbsGroup, Room, Account } kind;
    size_t index;
};

void KNInstantMessageViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNInstantMessageViewController>(std::string(kClassName)));
}

KNInstantMessageViewController::KNInstantMessageViewController() = default;

KNInstantMessageViewController::~KNInstantMessageViewController() = default;

// --- Shell

void KNInstantMessageViewController::showSessionList() {
    if (tabSelection_ != kSessionTab) {
        sessionlistButtonClicked();
    }
}

bool KNInstantMessageViewController::isShowSessionList() const {
    return sessionList_ && sessionList_->isViewLoaded() && !sessionList_->view()->isHidden();
}

void KNInstantMessageViewController::showLBSGroupList() {
    groupListButtonClicked();
}

// --- Tabs

void KNInstantMessageViewController::clearChatNotices() {
    KCDataPersistenceAssistant::getInstance()->removeAllRedDotValue(0);
    KSShellNotifications::get()->clearChatNotifyWindow();
}

void KNInstantMessageViewController::placePane(const std::shared_ptr<ui::ViewController>& pane, bool shown) {
    if (!pane) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    pane->view()->setFrame(gfx::Rect(0, kPaneTop, bounds.width(), bounds.height() - 2 * kPaneTop));
    pane->view()->setHidden(!shown);
}

void KNInstantMessageViewController::showActionButtonOfTab(int tab) {
    startChatBtn_->setHidden(tab != kSessionTab);
    addFriendBtn_->setHidden(tab != kFriendTab);
    createGroupBtn_->setHidden(tab != kGroupTab);
}

void KNInstantMessageViewController::applyTabLook(int tab) {
    chatImage_->setImage(chatHomeImage(tab == kSessionTab ? "chatsel" : "chat"));
    friendImage_->setImage(chatHomeImage(tab == kFriendTab ? "friendsel" : "friend"));
    lbsGroupBtn_->setImage(chatHomeImage(tab == kGroupTab ? "lbs_group_tab_icon_hl" : "lbs_group_tab_icon"));
    const bool night = KCResManager::getInstance()->skinType() == 2;
    const gfx::Color selected = night ? gfx::Color::rgb255(149, 171, 191) : chatHomeGrey(79);
    const gfx::Color unselected = night ? gfx::Color::rgb255(97, 106, 116) : chatHomeGrey(144);
    const gfx::Color shadow =
        night ? gfx::Color::blackColor().withAlpha(0.6) : gfx::Color::whiteColor().withAlpha(0.75);
    view()->setBackgroundColor(night ? gfx::Color::rgb255(37, 42, 47) : gfx::Color::rgb255(234, 236, 237));
    chatText_->setTextColor(tab == kSessionTab ? selected : unselected);
    friendText_->setTextColor(tab == kFriendTab ? selected : unselected);
    chatText_->setShadowColor(shadow);
    friendText_->setShadowColor(shadow);
    for (const unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted}) {
        lbsGroupBtn_->setTitleColor(tab == kGroupTab ? selected : chatHomeGrey(144), state);
    }
}

void KNInstantMessageViewController::changeClickedBackgroundImage(int tab) {
    const auto set = [](const std::shared_ptr<ui::Button>& button, std::string_view key) {
        button->setBackgroundImage(chatHomeImage(key));
        button->setBackgroundImage(chatHomeImage(key), ui::ControlStateHighlighted);
    };
    set(sessionBtn_, tab == kSessionTab ? "tab_chat_btn_left_hl" : "tab_chat_btn_left");
    set(friendBtn_, tab == kFriendTab ? "tab_chat_btn_left_hl" : "tab_chat_btn_left");
    set(lbsGroupBtn_, tab == kGroupTab ? "bottom_button_hl" : "tab_chat_btn_right");
}

void KNInstantMessageViewController::sessionlistButtonClicked() {
    clearChatNotices();
    placePane(sessionList_, true);
    placePane(friendList_, false);
    if (groupList_) {
        groupList_->view()->setHidden(true);
        groupList_->beginAppearanceTransition(false, false);
        groupList_->endAppearanceTransition();
    }
    tabSelection_ = kSessionTab;
    showActionButtonOfTab(kSessionTab);
    applyTabLook(kSessionTab);
    reset();
    searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    changeClickedBackgroundImage(kSessionTab);
}

void KNInstantMessageViewController::friendlistButtonClicked() {
    if (friendList_) {
        friendList_->beginAppearanceTransition(true, true);
        friendList_->view()->setHidden(false);
        friendList_->endAppearanceTransition();
    } else {
        friendList_ = KNBaseViewController::make<KNFriendListViewController>();
        addChildViewController(friendList_);
        placePane(friendList_, false);
        // Adding the view tells the pane nothing; it loads its lists as it appears.
        friendList_->beginAppearanceTransition(true, true);
        view()->addSubview(friendList_->view());
        friendList_->didMoveToParentViewController(this);
        friendList_->view()->setHidden(false);
        friendList_->endAppearanceTransition();
    }
    if (sessionList_) {
        sessionList_->view()->setHidden(true);
    }
    if (groupList_) {
        groupList_->view()->setHidden(true);
        groupList_->beginAppearanceTransition(false, false);
        groupList_->endAppearanceTransition();
    }
    placePane(friendList_, true);
    tabSelection_ = kFriendTab;
    showActionButtonOfTab(kFriendTab);
    applyTabLook(kFriendTab);
    searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    reset();
    changeClickedBackgroundImage(kFriendTab);
    view()->bringSubviewToFront(searchBar_);
}

void KNInstantMessageViewController::groupListButtonClicked() {
    if (tabSelection_ == kGroupTab) {
        return;
    }
    placePane(sessionList_, false);
    placePane(friendList_, false);
    showActionButtonOfTab(kGroupTab);
    if (groupList_) {
        groupList_->beginAppearanceTransition(true, true);
        placePane(groupList_, true);
        groupList_->endAppearanceTransition();
    } else {
        groupList_ = KNBaseViewController::make<KNLBSGroupListViewController>();
        groupList_->setDelegate(std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this()));
        addChildViewController(groupList_);
        placePane(groupList_, true);
        groupList_->beginAppearanceTransition(true, true);
        view()->addSubview(groupList_->view());
        groupList_->didMoveToParentViewController(this);
        groupList_->endAppearanceTransition();
    }
    applyTabLook(kGroupTab);
    tabSelection_ = kGroupTab;
    reset();
    searchBar_->setPlaceholder(std::string(kGroupPlaceholder));
    changeClickedBackgroundImage(kGroupTab);
    view()->bringSubviewToFront(searchBar_);
}

// --- Search bar state

void KNInstantMessageViewController::setCancelBtnHiden(bool hidden) {
    if (hidden) {
        searchBar_->setShowsCancelButton(false, false);
        if (searchBar_->isFirstResponder() || searchBar_->isEditing()) {
            searchBar_->resignFirstResponder();
        }
        searchBar_->setText("");
        showActionButtonOfTab(tabSelection_);
        searchBar_->setFrame(gfx::Rect(30, 0, 246, 44));
    } else {
        searchBar_->setShowsCancelButton(true, false);
        startChatBtn_->setHidden(true);
        addFriendBtn_->setHidden(true);
        createGroupBtn_->setHidden(true);
        searchBar_->setFrame(gfx::Rect(30, 0, 290, 44));
    }
}

void KNInstantMessageViewController::reset() {
    if (!searchBar_->text().empty()) {
        searchBar_->setText("");
        if (friendList_) {
            friendList_->cleanSearch();
        }
    }
    if (searchBar_->showsCancelButton()) {
        setCancelBtnHiden(true);
    }
}

void KNInstantMessageViewController::setSearchViewHiden(bool hidden) {
    if (searchView_) {
        searchView_->setHidden(hidden);
    }
    if (tableView_) {
        tableView_->setHidden(hidden);
    }
    bottomView_->setHidden(!hidden);
}

// --- Actions

void KNInstantMessageViewController::ChatButtonClicked() {
    const auto* pickerClass = KNControllerFactory::classNamed(kGroupPickerClass);
    const auto root = KNNavigation::appRootNavController();
    if (!pickerClass || !root) {
        return;
    }
    root->presentModalViewController(KNNavigationController::create(pickerClass->make()), true);
}

void KNInstantMessageViewController::addBtnClick() {
    KNNavigation::pushFromIMNavWithPath(std::string(kFindPeopleRoute),
                                        base::Value(base::Dictionary{{"NotFindInAddressBook", base::Value(true)}}));
}

// --- Group search

void KNInstantMessageViewController::makeGroupModel() {
    if (!groupModel_) {
        groupModel_ = KNLBSGroupSearchModel::create();
        groupModel_->addDelegate(std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this()));
    }
}

void KNInstantMessageViewController::takeCoordinates() {
    if (latitude_ && longitude_) {
        return;
    }
    const auto& place = KCLBSCacheManager::sharedInstance()->curLocPOICache();
    // The cache keeps millionths of a degree; the server takes degrees, as the group pane sends them.
    if (place && place->latitude() && place->longitude()) {
        latitude_ = chatHomeDegrees(*place->latitude());
        longitude_ = chatHomeDegrees(*place->longitude());
    }
}

void KNInstantMessageViewController::runGroupSearch(bool more) {
    makeGroupModel();
    takeCoordinates();
    groupModel_->searchLBSGroupWithKeyword(searchBar_->text(), latitude_, longitude_, more);
}

ui::TableViewCellPtr KNInstantMessageViewController::getMoreCell(KNModel& model, ui::TableView& table) {
    const std::string identifier =
        model.hasMore() ? std::string("LoadmoreCell") : std::string(KNLoadMoreCell::kNoMoreIdentifier);
    auto cell = std::dynamic_pointer_cast<KNLoadMoreCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, identifier);
        auto selected = ui::ImageView::create();
        selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
        cell->setSelectedBackgroundView(selected);
    }
    cell->setActive(false);
    moreCell_ = cell;
    return cell;
}

void KNInstantMessageViewController::goToGroupProfile(size_t row) {
    const base::Value log(base::Dictionary{{"source", base::Value("ggp-tab")}, {"action", base::Value("click")}});
    GroupsRoutes::kGroupPage.pushInChat(
        {KNRouteValue::readId(groupModel_->resultAt(row), "group_id").value_or(0), base::Json::write(log)});
}

void KNInstantMessageViewController::ScrollViewWillBeginDecelerate() {
    if (searchBar_->isFirstResponder()) {
        searchBar_->resignFirstResponder();
        if (const auto& cancel = searchBar_->cancelButton()) {
            cancel->setEnabled(true);
        }
    }
}

void KNInstantMessageViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) {
    ScrollViewWillBeginDecelerate();
}

void KNInstantMessageViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const bool atEnd = scrollView.contentOffset().y + scrollView.bounds().height() >= scrollView.contentSize().height;
    if (atEnd && searchtype_ == kSearchGroups && groupModel_ && groupModel_->hasMore()) {
        runGroupSearch(true);
        if (moreCell_) {
            moreCell_->setActive(true);
        }
    }
}

void KNInstantMessageViewController::preLocateFinished(const KCLocationCache& location) {
    if (location.latitude() && location.longitude()) {
        latitude_ = chatHomeDegrees(*location.latitude());
        longitude_ = chatHomeDegrees(*location.longitude());
    }
}

void KNInstantMessageViewController::GroupNameChanged(const base::Notification& notification) {
    const auto& result = notification.userInfo()[kMucNotificationKey];
    const std::string roomId(result["roomId"].asString().value_or(""));
    if (roomId.empty() || !friendsModel_) {
        return;
    }
    const std::string name(result["roomName"].asString().value_or(""));
    for (const auto& room : friendsModel_->groupRooms()) {
        if (room && room->roomId() == roomId) {
            room->setRoomName(name);
            break;
        }
    }
    const int64_t groupId = std::strtoll(roomId.c_str(), nullptr, 10);
    for (const auto& group : friendsModel_->lbsGroups()) {
        if (group && group->groupId == groupId) {
            group->groupName = name;
            break;
        }
    }
}

// --- Group creation

void KNInstantMessageViewController::createNewGroup(ui::Button& sender) {
    createGroupButtonClicked(sender);
}

void KNInstantMessageViewController::createGroupButtonClicked(ui::Button& sender) {
    // The first time, the introduction of groups leads on to creating one.
    if (KNSettingManager::needShowCreateGroupGuide()) {
        GroupsRoutes::kUserGuide.pushInChat({});
        return;
    }
    sender.setEnabled(false);
    auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setRemoveFromSuperViewOnHide(true);
    base::Dictionary params;
    const auto source = sender.tag() == kCreateGroupTag                                 ? "ctcg-tabru"
                        : sender.tag() == KNLBSGroupListViewController::kEmptyCreateTag ? "atg-tabbutton"
                                                                                        : "";
    if (*source) {
        params.set("log_info", base::Value(base::Json::write(base::Value(base::Dictionary{
                                   {"source", base::Value(source)}, {"action", base::Value("click")}}))));
    }
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    const std::weak_ptr<ui::Button> button = std::static_pointer_cast<ui::Button>(sender.shared_from_this());
    const auto finish = [weak, button] {
        if (const auto pressed = button.lock()) {
            pressed->setEnabled(true);
        }
        if (const auto self = weak.lock()) {
            ui::HUD::hideAllHUDsForView(*self->view(), true);
        }
    };
    KNGroupCreationManager::sharedInstance()->isQualifiedToCreateGroup(
        [weak, finish](const KNGroupCreationGuideItem& item) {
            finish();
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (item.isAtLimit()) {
                KVAlertView::alertViewWith(std::string(kLimitReachedText), std::nullopt, KVAlertView::Block([] {}),
                                           KVAlertView::Block(nullptr))
                    ->show();
                return;
            }
            if (!item.hasCompleteProfile()) {
                GroupsRoutes::kCreationGuide.pushInChat({item});
                return;
            }
            auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
            // The place kinds: a school, a neighbourhood, an office building.
            for (const auto& [title, type] :
                 {std::pair<const char*, int64_t>{"我在学校里", 1}, {"我在小区里", 3}, {"我在商用楼里", 2}}) {
                sheet->addButtonWithTitle(std::string(title), [type, item] {
                    GroupsRoutes::kPlaceList.pushInChat({item, static_cast<int32_t>(type)});
                });
            }
            sheet->setCancelButtonWithTitle("取消", nullptr);
            sheet->showInView(self->view());
        },
        [weak, finish](const KNGroupResultCommonItem& result) {
            finish();
            if (const auto self = weak.lock()) {
                self->showSimpleHUD(result.resultMessage);
            }
        },
        params);
}

// --- Search

void KNInstantMessageViewController::createSearchView() {
    const gfx::Rect bounds = view()->bounds();
    searchView_ = ui::View::create(gfx::Rect(20, 43, 300, 44));
    auto background = ui::ImageView::create(gfx::Rect(0, 0, 300, 44));
    background->setImage(chatHomeImage("chatsearchviewbk"));
    searchView_->addSubview(background);
    segmentControl_ = ui::SegmentedControl::create(std::vector<std::string>{"好友", "群组"});
    segmentControl_->setFrame(gfx::Rect(16, 1, 275, 33));
    segmentControl_->setSelectedSegmentIndex(0);
    segmentControl_->addTarget(this, ui::ControlEventValueChanged, [this](ui::Control&) { segmentedViewController(); });
    searchView_->addSubview(segmentControl_);
    searchView_->setHidden(true);
    view()->addSubview(searchView_);
    tableView_ = ui::TableView::create(gfx::Rect(32, 82, bounds.width(), bounds.height() - 82));
    tableView_->setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setHidden(true);
    const auto self = std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    view()->addSubview(tableView_);
}

void KNInstantMessageViewController::loadFriendTypeData() {
    if (friendsModel_) {
        return;
    }
    friendsModel_ = KNChatFriendsModel::initWithUserID(KCMainUser::getInstance()->userId());
    friendsModel_->addDelegate(std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this()));
    friendsModel_->loadAllFriends();
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    KNGroupManager::sharedInstance()->getMyGroupList(
        [weak](std::vector<KNGroupItemPtr> groups) {
            if (const auto self = weak.lock()) {
                self->allGroups_ = std::move(groups);
            }
        },
        nullptr);
}

void KNInstantMessageViewController::runFriendSearch(const std::string& text) {
    loadFriendTypeData();
    friendsModel_->searchDataWithkey(text, allGroups_);
}

void KNInstantMessageViewController::searchBarTextDidBeginEditing(ui::SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
    if (const auto& cancel = bar.cancelButton()) {
        cancel->setTitle(std::string("取消"));
        cancel->setTitleColor(KCResManager::getInstance()->colorForKey("39SearchBarCancelText"));
        cancel->setBackgroundImage(chatHomeImage("talk_cancel_btn_normal"));
        cancel->setBackgroundImage(chatHomeImage("talk_cancel_btn_normal"), ui::ControlStateHighlighted);
    }
    setCancelBtnHiden(false);
    if (!searchView_) {
        createSearchView();
    }
    searchView_->setHidden(false);
    view()->bringSubviewToFront(searchView_);
    bottomView_->setHidden(true);
    if (searchtype_ == kSearchNone) {
        if (tabSelection_ == kGroupTab) {
            segmentControl_->setSelectedSegmentIndex(1);
            bar.setPlaceholder(std::string(kGroupPlaceholder));
            searchtype_ = kSearchGroups;
            makeGroupModel();
        } else {
            segmentControl_->setSelectedSegmentIndex(0);
            bar.setPlaceholder(std::string(kFriendPlaceholder));
            searchtype_ = kSearchFriends;
            loadFriendTypeData();
        }
    }
}

void KNInstantMessageViewController::textDidChange(ui::SearchBar&, std::string_view searchText) {
    if (!searchView_) {
        return;
    }
    if (!searchText.empty()) {
        if (searchtype_ == kSearchGroups) {
            return;
        }
        runFriendSearch(std::string(searchText));
        tableView_->setHidden(false);
        return;
    }
    if (friendsModel_) {
        friendsModel_->cleanSearchResult();
    }
    tableView_->setHidden(true);
}

void KNInstantMessageViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
    bar.resignFirstResponder();
    bar.setShowsCancelButton(true, false);
    if (searchtype_ == kSearchFriends) {
        runFriendSearch(bar.text());
    } else if (searchtype_ == kSearchGroups) {
        runGroupSearch(false);
    }
    if (const auto& cancel = bar.cancelButton()) {
        cancel->setEnabled(true);
    }
}

void KNInstantMessageViewController::searchBarCancelButtonClicked(ui::SearchBar& bar) {
    if (tabSelection_ == kSessionTab) {
        sessionlistButtonClicked();
    } else if (tabSelection_ == kGroupTab && groupList_) {
        groupList_->reset();
    }
    if (!bar.text().empty()) {
        const bool typing = bar.isEditing();
        bar.setText("");
        if (!typing && friendList_) {
            friendList_->cleanSearch();
        }
    }
    searchtype_ = kSearchNone;
    setCancelBtnHiden(true);
    setSearchViewHiden(true);
}

void KNInstantMessageViewController::segmentedViewController() {
    const int index = segmentControl_->selectedSegmentIndex();
    searchBar_->setPlaceholder(std::string(index == 1 ? kGroupPlaceholder : kFriendPlaceholder));
    const int type = index == 1 ? kSearchGroups : kSearchFriends;
    if (searchtype_ == type) {
        return;
    }
    searchtype_ = type;
    if (searchBar_->text().empty()) {
        return;
    }
    if (type == kSearchFriends) {
        runFriendSearch(searchBar_->text());
    } else {
        runGroupSearch(false);
    }
}

void KNInstantMessageViewController::modelDidFinishLoad(KNModel&) {
    if (!tableView_ || searchBar_->text().empty()) {
        return;
    }
    tableView_->setHidden(false);
    view()->bringSubviewToFront(tableView_);
    view()->bringSubviewToFront(searchView_);
    tableView_->reloadData();
}

void KNInstantMessageViewController::modelDidFailLoadWithError(KNModel&, const KCError&) {
    if (!tableView_) {
        return;
    }
    tableView_->setHidden(false);
    view()->bringSubviewToFront(tableView_);
    view()->bringSubviewToFront(searchView_);
    tableView_->reloadData();
}

std::vector<KNInstantMessageViewController::Row> KNInstantMessageViewController::friendRows() const {
    std::vector<Row> rows;
    if (!friendsModel_ || searchtype_ != kSearchFriends) {
        return rows;
    }
    for (size_t i = 0; i < friendsModel_->searchResult().size(); ++i) {
        rows.push_back({Row::Kind::Friend, i});
    }
    for (size_t i = 0; i < friendsModel_->searchLBSGroupResult().size(); ++i) {
        rows.push_back({Row::Kind::LbsGroup, i});
    }
    for (size_t i = 0; i < friendsModel_->searchGroupResult().size(); ++i) {
        rows.push_back({Row::Kind::Room, i});
    }
    for (size_t i = 0; i < friendsModel_->searchPublicAccounts().size(); ++i) {
        rows.push_back({Row::Kind::Account, i});
    }
    return rows;
}

int KNInstantMessageViewController::numberOfRowsInSection(ui::TableView&, int) {
    if (searchtype_ != kSearchFriends) {
        // The results and the load-more row, or the empty row alone.
        const size_t results = groupModel_ ? groupModel_->resultAry().size() : 0;
        return results > 0 ? static_cast<int>(results) + 1 : 1;
    }
    // The empty row when nothing matched.
    return std::max<int>(1, static_cast<int>(friendRows().size()));
}

std::optional<double> KNInstantMessageViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                              const ui::IndexPath& indexPath) {
    if (searchtype_ != kSearchFriends) {
        const size_t results = groupModel_ ? groupModel_->resultAry().size() : 0;
        return static_cast<size_t>(indexPath.row) < results ? kGroupRowHeight : KNLoadMoreCell::heightLoadMoreCell();
    }
    return kRowHeight;
}

ui::TableViewCellPtr KNInstantMessageViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    const auto rows = friendRows();
    const auto at = static_cast<size_t>(indexPath.row);
    const size_t groupResults = groupModel_ && searchtype_ != kSearchFriends ? groupModel_->resultAry().size() : 0;
    if (searchtype_ != kSearchFriends && at < groupResults) {
        auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNLBSGroupItemCell::kReuseIdentifier)));
        if (!cell) {
            cell = std::make_shared<KNLBSGroupItemCell>(ui::TableViewCellStyle::Default,
                                                        std::string(KNLBSGroupItemCell::kReuseIdentifier));
            auto selected = ui::ImageView::create();
            selected->setImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg"));
            cell->setSelectedBackgroundView(selected);
        }
        cell->setData(groupModel_->resultAt(at));
        return cell;
    }
    if (searchtype_ != kSearchFriends && groupResults > 0) {
        return getMoreCell(*groupModel_, table);
    }
    if (searchtype_ != kSearchFriends || at >= rows.size()) {
        auto cell = table.dequeueReusableCellWithIdentifier(std::string(kChatHomeEmptyRowId));
        if (!cell) {
            cell =
                std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, std::string(kChatHomeEmptyRowId));
            auto label = ui::Label::create(gfx::Rect(35, 30, 300, 30));
            label->setText(std::string(kNoResultText));
            label->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 12).value_or(gfx::Font::systemFont(12)));
            label->setTextColor(chatHomeGrey(128));
            label->setBackgroundColor(gfx::Color::clearColor());
            cell->contentView()->addSubview(label);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        }
        return cell;
    }
    const Row row = rows[at];
    if (row.kind == Row::Kind::LbsGroup) {
        auto cell = std::dynamic_pointer_cast<KNGroupListCell>(
            table.dequeueReusableCellWithIdentifier(std::string(KNGroupListCell::kReuseIdentifier)));
        if (!cell) {
            cell = KNGroupListCell::initFromNib();
        }
        cell->customizeCellWithItem(friendsModel_->searchLBSGroupResult()[row.index], true);
        return cell;
    }
    if (row.kind == Row::Kind::Friend) {
        auto cell =
            std::dynamic_pointer_cast<KNChatFriendItemCell>(table.dequeueReusableCellWithIdentifier("friendlistforIM"));
        if (!cell) {
            cell = KNChatFriendItemCell::create("friendlistforIM");
        }
        cell->setObject(KCFriendItem::itemWithDicInfo(friendsModel_->searchResult()[row.index]), true);
        return cell;
    }
    if (row.kind == Row::Kind::Room) {
        auto cell =
            std::dynamic_pointer_cast<KNChatMucGroupItemCell>(table.dequeueReusableCellWithIdentifier("chatlistforIM"));
        if (!cell) {
            cell = KNChatMucGroupItemCell::create("chatlistforIM");
        }
        cell->setItem(*friendsModel_->searchGroupResult()[row.index], true);
        return cell;
    }
    auto cell =
        std::dynamic_pointer_cast<KNChatAccountItemCell>(table.dequeueReusableCellWithIdentifier("chatPublicAccount"));
    if (!cell) {
        cell = KNChatAccountItemCell::create("chatPublicAccount");
    }
    cell->setItem(friendsModel_->searchPublicAccounts()[row.index], true);
    return cell;
}

void KNInstantMessageViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto at = static_cast<size_t>(indexPath.row);
    if (searchtype_ != kSearchFriends) {
        const size_t results = groupModel_ ? groupModel_->resultAry().size() : 0;
        if (at < results) {
            goToGroupProfile(at);
        } else if (results > 0 && groupModel_->hasMore()) {
            if (moreCell_) {
                moreCell_->setActive(true);
            }
            runGroupSearch(true);
        }
        return;
    }
    const auto rows = friendRows();
    if (at >= rows.size()) {
        return;
    }
    const Row row = rows[at];
    if (row.kind == Row::Kind::LbsGroup) {
        const auto& group = friendsModel_->searchLBSGroupResult()[row.index];
        KNFriendListViewController::openChatDialogue(std::to_string(static_cast<uint32_t>(group->groupId)),
                                                     group->groupName, true);
    } else if (row.kind == Row::Kind::Friend) {
        KNActionLogManager::getInstance()->addAnActionWithHtf(KNFriendListViewController::kFriendActionCode);
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(friendsModel_->searchResult()[row.index]);
        KNFriendListViewController::openChatDialogue(std::to_string(item.uid), item.userName, false);
    } else if (row.kind == Row::Kind::Room) {
        const auto& room = friendsModel_->searchGroupResult()[row.index];
        KNFriendListViewController::openChatDialogue(room->roomId(), room->roomName(), true);
    } else {
        KNFriendListViewController::openPublicAccountDialogue(friendsModel_->searchPublicAccounts()[row.index]);
    }
}

// --- Screen

void KNInstantMessageViewController::styleSearchBar(bool atLoad) {
    if (const auto background = searchBar_->backgroundView()) {
        background->removeFromSuperview();
    }
    const auto& field = searchBar_->searchField();
    field->setBackground(chatHomeImage("talk_search_bar"));
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setLeftView(ui::ImageView::create(chatHomeImage("search_bar_icon")));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    if (atLoad) {
        field->setTextColor(gfx::Color::rgb255(109, 124, 134));
    }
}

void KNInstantMessageViewController::loadView() {
    KNBaseViewController::loadView();
    const gfx::Rect bounds = view()->bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    view()->setBackgroundColor(gfx::Color::rgb255(234, 236, 237));
    titleBackImageView_ = ui::ImageView::create(gfx::Rect(20, 0, 300, 50));
    titleBackImageView_->setImage(chatHomeImage("chat_titlebar"));
    view()->addSubview(titleBackImageView_);

    const auto actionButton = [this](std::string_view image, std::function<void()> action) {
        auto button = ui::Button::create(gfx::Rect(281, 8, 30, 30));
        button->setBackgroundImage(chatHomeImage(image));
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [action = std::move(action)](ui::Control&) { action(); });
        view()->addSubview(button);
        return button;
    };
    startChatBtn_ = actionButton("chat_btn_normal", [this] { ChatButtonClicked(); });
    addFriendBtn_ = actionButton("chat_friend_addicon", [this] { addBtnClick(); });
    addFriendBtn_->setHidden(true);
    createGroupBtn_ =
        actionButton("lbs_group_create_group_icon", [this] { createGroupButtonClicked(*createGroupBtn_); });
    createGroupBtn_->setTag(kCreateGroupTag);
    createGroupBtn_->setHidden(true);

    searchBar_ = ui::SearchBar::create(gfx::Rect(30, 0, w - 74, 44));
    searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    searchBar_->setDelegate(std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this()));
    searchBar_->setClipsToBounds(true);
    view()->addSubview(searchBar_);
    styleSearchBar(true);

    sessionList_ = KNBaseViewController::make<KNSessionListViewController>();
    addChildViewController(sessionList_);
    placePane(sessionList_, true);
    view()->addSubview(sessionList_->view());
    sessionList_->didMoveToParentViewController(this);
    tabSelection_ = kSessionTab;

    bottomView_ = ui::View::create(gfx::Rect(0, h - kTabBarHeight, w, kTabBarHeight));
    bottomView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    const double tabWidth = (w - 30) / 3;
    const auto tabButton = [this, tabWidth](int index, std::function<void()> action) {
        auto button = ui::Button::create(gfx::Rect(30 + index * tabWidth, 0, tabWidth, kTabBarHeight));
        button->setBackgroundColor(gfx::Color::clearColor());
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          [action = std::move(action)](ui::Control&) { action(); });
        bottomView_->addSubview(button);
        return button;
    };
    const auto tabTitle = [](const std::shared_ptr<ui::Button>& button, std::string text, int grey, double alpha) {
        auto label = ui::Label::create(gfx::Rect(50, 15, 40, 20));
        label->setText(std::move(text));
        label->setFont(gfx::Font::systemFont(15));
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setTextColor(chatHomeGrey(grey));
        label->setShadowColor(gfx::Color::whiteColor().withAlpha(alpha));
        label->setShadowOffset(gfx::Size(0, 1));
        button->addSubview(label);
        return label;
    };
    sessionBtn_ = tabButton(0, [this] { sessionlistButtonClicked(); });
    chatImage_ = ui::ImageView::create(gfx::Rect(20, 16, 20, 20));
    sessionBtn_->addSubview(chatImage_);
    chatText_ = tabTitle(sessionBtn_, "聊天", 79, 0.75);
    friendBtn_ = tabButton(1, [this] { friendlistButtonClicked(); });
    friendBtn_->setTitleColor(gfx::Color::blackColor());
    friendImage_ = ui::ImageView::create(gfx::Rect(20, 16, 20, 20));
    friendBtn_->addSubview(friendImage_);
    friendText_ = tabTitle(friendBtn_, "好友", 144, 0.8);
    lbsGroupBtn_ = tabButton(2, [this] { groupListButtonClicked(); });
    for (const unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted}) {
        lbsGroupBtn_->setTitle(std::string("群组"), state);
        lbsGroupBtn_->setImage(chatHomeImage("lbs_group_tab_icon"), state);
        lbsGroupBtn_->setTitleColor(chatHomeGrey(144), state);
    }
    lbsGroupBtn_->titleLabel()->setFont(gfx::Font::systemFont(15));
    lbsGroupBtn_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    lbsGroupBtn_->setImageEdgeInsets(gfx::EdgeInsets{8, 20, 0, 0});
    lbsGroupBtn_->setTitleEdgeInsets(gfx::EdgeInsets{5, 30, 0, 0});
    view()->addSubview(bottomView_);
    view()->bringSubviewToFront(searchBar_);
    applyTabLook(kSessionTab);
    changeClickedBackgroundImage(kSessionTab);
}

void KNInstantMessageViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    auto& center = base::NotificationCenter::defaultCenter();
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    lifeTokens_.push_back(center.addObserver(kShowSessionListNotification, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->showSessionList();
        }
    }));
    lifeTokens_.push_back(center.addObserver(kShowGroupNotification, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->showGroupList_ = true;
        }
    }));
    lifeTokens_.push_back(center.addObserver(KNChatMucNotification::nameOf(KNChatMucNotification::Kind::OnNameChanged),
                                             [weak](const base::Notification& notification) {
                                                 if (const auto self = weak.lock()) {
                                                     self->GroupNameChanged(notification);
                                                 }
                                             }));
    lifeTokens_.push_back(center.addObserver(KNLBSGroupListViewController::kWillDecelerateNotification,
                                             [weak](const base::Notification&) {
                                                 if (const auto self = weak.lock()) {
                                                     self->ScrollViewWillBeginDecelerate();
                                                 }
                                             }));
}

void KNInstantMessageViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    setSearchViewHiden(true);
    if (tabSelection_ != kGroupTab) {
        tabSelection_ = kSessionTab;
        placePane(sessionList_, true);
        placePane(friendList_, false);
        if (groupList_) {
            groupList_->view()->setHidden(true);
        }
        showActionButtonOfTab(kSessionTab);
        setCancelBtnHiden(true);
    } else {
        placePane(sessionList_, false);
        placePane(friendList_, false);
        // The pane keeps its search results; its cancel stays usable.
        const bool searching = groupList_ && groupList_->currentMode() == KNLBSGroupListViewController::kSearchMode;
        setCancelBtnHiden(!searching);
        if (searching && searchBar_->cancelButton()) {
            searchBar_->cancelButton()->setEnabled(true);
        }
    }
    applyTabLook(tabSelection_);
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    // Only the search bar's own keyboard: the chat home stays "shown" while the content lies over it, where
    // other screens type too.
    keyboardToken_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kKeyboardWillShowNotification, [weak](const base::Notification&) {
            if (const auto self = weak.lock(); self && self->searchBar_->searchField()->isFirstResponder()) {
                self->setCancelBtnHiden(false);
            }
        });
    changeClickedBackgroundImage(tabSelection_);
}

void KNInstantMessageViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    if (showGroupList_) {
        showGroupList_ = false;
        showLBSGroupList();
    }
}

void KNInstantMessageViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    searchBar_->resignFirstResponder();
    if (tabSelection_ == kGroupTab) {
        createGroupBtn_->setHidden(false);
        reset();
    } else {
        searchBar_->setShowsCancelButton(false, false);
        searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    }
    keyboardToken_ = {};
}

void KNInstantMessageViewController::changeSkinAction(KCResManager& manager) {
    KNBaseViewController::changeSkinAction(manager);
    applyTabLook(tabSelection_);
    styleSearchBar(false);
    titleBackImageView_->setImage(manager.imageForKey("chat_titlebar"));
    startChatBtn_->setBackgroundImage(manager.imageForKey("chat_btn_normal"));
    addFriendBtn_->setBackgroundImage(manager.imageForKey("chat_friend_addicon"));
    createGroupBtn_->setBackgroundImage(manager.imageForKey("lbs_group_create_group_icon"));
    changeClickedBackgroundImage(tabSelection_);
}
