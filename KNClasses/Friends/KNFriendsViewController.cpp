#include "KNClasses/Friends/KNFriendsViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Friends/KNSyncViewController.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Shell/Screens/KNNavigationExtendItem.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Label.h"

namespace {

constexpr int kFriendsListHeadTag = 2101;
constexpr int kFriendsListNameTag = 2102;
constexpr int kFriendsListNetworkTag = 2103;
constexpr double kFriendsListHeadSide = 45;
constexpr double kFriendsListMinimumHeader = 32;
constexpr int32_t kFriendsMenuCode = 60006;
constexpr int32_t kFriendsMenuAll = 600;
constexpr int32_t kFriendsMenuOnline = 601;
constexpr int32_t kFriendsMenuFocus = 602;
constexpr int32_t kFriendsTitleCountLimit = 9999;
const std::string kFriendsCellId = "friendsCell";

int32_t friendsMenuIdOf(int32_t type) {
    return type == KNFriendsModel::kFocusFriends    ? kFriendsMenuFocus
           : type == KNFriendsModel::kOnlineFriends ? kFriendsMenuOnline
                                                    : kFriendsMenuAll;
}

// Without the server's menu the three lists keep plain names.
KNNavigationViewController::Items friendsMenuDefaults() {
    KNNavigationViewController::Items items;
    for (const auto& [id, title] : {std::pair{kFriendsMenuAll, "全部好友"}, std::pair{kFriendsMenuOnline, "在线好友"},
                                    std::pair{kFriendsMenuFocus, "特别关注"}}) {
        auto item = KNNavigationExtendItem::itemWithIconKey("", "", title);
        item->ID = id;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

void KNFriendsViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNFriendsViewController>(std::string(kClassName)));
}

KNFriendsViewController::KNFriendsViewController() = default;

KNFriendsViewController::~KNFriendsViewController() {
    if (request_) {
        request_->cancelRequest();
    }
}

const base::Value* KNFriendsViewController::personAt(const ui::IndexPath& indexPath) const {
    const auto& sections = model_->chatSectionPersons();
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(sections.size())) {
        return nullptr;
    }
    const KNFriendsSection& record = sections[static_cast<size_t>(indexPath.section)];
    // The focus list's head row is no person.
    if (!record.sectionInfo || indexPath.row < 0 || indexPath.row >= static_cast<int>(record.personsInfo.size())) {
        return nullptr;
    }
    return &record.personsInfo[static_cast<size_t>(indexPath.row)];
}

void KNFriendsViewController::initWithUid(int64_t uid, int32_t friendsType) {
    uid_ = uid;
    friendsType_ = friendsType;
    if (friendsType_ == kSharedFriends) {
        setTitle("共同好友");
    }
}

void KNFriendsViewController::setUserNameForFriend(std::string name) {
    userName_ = std::move(name);
    if (friendsType_ == kFriends) {
        setTitle(userName_ + "的好友");
    }
}

void KNFriendsViewController::loadView() {
    KNNavigationViewController::loadView();
    if (isOwnList() && !model_) {
        model_ = KNFriendsModel::create(KCMainUser::getInstance()->userId());
        model_->setFromCache(true);
        model_->setUserIdForFriend(KCMainUser::getInstance()->userId());
        model_->addDelegate(std::dynamic_pointer_cast<KNModelDelegate>(shared_from_this()));
    }
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    tableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 20 - 44});
    tableView_->setBackgroundColor(gfx::Color::whiteColor());
    const auto self = std::static_pointer_cast<KNFriendsViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    if (!isOwnList()) {
        return;
    }
    tableView_->setBackgroundColor(KCResManager::getInstance()->colorForKey("38aFriendListBackgroundColor"));
    setExtendItemsCode(kFriendsMenuCode);
    reloadExtendsItems();
    if (extendItems().empty()) {
        setExtendItems(friendsMenuDefaults());
    }
    setOverlayStatus(KNOverlayView::kStatusLoading);
    refreshTitle();
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& right = bar->rightButton();
    right->setFrame({right->frame().x(), right->frame().y(), 90, 44});
    right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"),
                              ui::ControlStateNormal);
    right->setTitle(std::string("同步通讯录"), ui::ControlStateNormal);
    KCResManager::getInstance()->setButton(right.get(), "3NavigationBarTitleButton", false);
    right->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNFriendsViewController& screen, ui::Control&) { screen.syncContactsAction(); }));
    bar->setNeedsLayout();
}

void KNFriendsViewController::syncContactsAction() {
    if (navBar()->isExpand()) {
        navBar()->setIsExpand(false);
        return;
    }
    KNActionLogManager::getInstance()->addAnActionWithHtf("583");
    if (!KNAddressBookManager::canAccessAdressBook()) {
        return;
    }
    if (const auto app = KSAppDelegate::shared()) {
        app->presentModelViewController(KNBaseViewController::make<KNSyncGuideController>(), 1);
    }
}

void KNFriendsViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    if (isOwnList()) {
        model_->loadFromCache();
        return;
    }
    load();
}

// --- The own list

void KNFriendsViewController::refreshTitle() {
    if (!isOwnList()) {
        return;
    }
    const auto item = extendItemForID(friendsMenuIdOf(model_ ? model_->friendsType() : 0));
    const int32_t count = std::min(model_ ? model_->chatPersonsCount() : 0, kFriendsTitleCountLimit);
    setTitle(base::text::format("%s(%d)", item ? item->title.c_str() : "好友", count));
}

void KNFriendsViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                           uint32_t index) {
    KNNavigationViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    const auto& items = extendItems();
    const int32_t id = index < items.size() ? items[index]->ID : kFriendsMenuAll;
    chooseFriendsType(id == kFriendsMenuFocus    ? KNFriendsModel::kFocusFriends
                      : id == kFriendsMenuOnline ? KNFriendsModel::kOnlineFriends
                                                 : KNFriendsModel::kAllFriends);
}

void KNFriendsViewController::chooseFriendsType(int32_t type) {
    if (!model_) {
        return;
    }
    fType_ = type;
    KNActionLogManager::getInstance()->addAnActionWithHtf(type == KNFriendsModel::kFocusFriends    ? "10263"
                                                          : type == KNFriendsModel::kOnlineFriends ? "10262"
                                                                                                   : "10261");
    if (model_->friendsType() == type) {
        refreshTitle();
        return;
    }
    model_->setFriendsType(type);
    if (type == KNFriendsModel::kAllFriends) {
        model_->loadFromCache();
    } else {
        setOverlayStatus(KNOverlayView::kStatusLoading);
        model_->load(false);
    }
}

void KNFriendsViewController::modelDidFinishLoad(KNModel&) {
    if (tableView_) {
        tableView_->setContentOffset({0, 0});
        tableView_->reloadData();
    }
    changeEmptyShow();
    refreshTitle();
}

void KNFriendsViewController::modelDidFailLoadWithError(KNModel&, const KCError& error) {
    if (fType_ == KNFriendsModel::kAllFriends) {
        // The stored list stands in for the one the server could not give.
        model_->loadFromCache();
        error.showHUD();
        return;
    }
    if (tableView_) {
        tableView_->reloadData();
    }
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(error.titleForError());
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}

void KNFriendsViewController::changeEmptyShow() {
    if (model_ && model_->chatPersons().empty()) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
}

int KNFriendsViewController::numberOfSectionsInTableView(ui::TableView&) {
    return isOwnList() ? static_cast<int>(model_->chatSectionPersons().size()) : 1;
}

std::vector<std::string> KNFriendsViewController::sectionIndexTitlesForTableView(ui::TableView&) {
    std::vector<std::string> titles;
    if (isOwnList()) {
        for (const KNFriendsSection& record : model_->chatSectionPersons()) {
            if (record.sectionInfo) {
                titles.push_back(record.sectionInfo->letter);
            }
        }
    }
    return titles;
}

std::optional<std::string> KNFriendsViewController::titleForHeaderInSection(ui::TableView&, int section) {
    if (!isOwnList() || section < 0 || section >= static_cast<int>(model_->chatSectionPersons().size())) {
        return std::nullopt;
    }
    const auto& info = model_->chatSectionPersons()[static_cast<size_t>(section)].sectionInfo;
    return info ? std::optional<std::string>(info->letter) : std::optional<std::string>(std::string());
}

ui::ViewPtr KNFriendsViewController::viewForHeaderInSection(ui::TableView& tableView, int section) {
    const auto title = titleForHeaderInSection(tableView, section);
    if (!title || title->empty()) {
        return nullptr;
    }
    const KNFriendsSection& record = model_->chatSectionPersons()[static_cast<size_t>(section)];
    // The surname index counts letter sections only; the table's sections may start later.
    std::vector<KSFamilyNameInfo> families = record.sectionInfo->familyNames;
    for (KSFamilyNameInfo& family : families) {
        family.section += model_->sectionOffset();
    }
    auto header = KNFriendsSectionView::initWithTitleArray(families, tableView.bounds().width());
    header->setExpButtonTitle(*title, static_cast<int>(record.personsInfo.size()));
    header->expButton()->indexPath = ui::IndexPath::forRow(0, section);
    header->setDelegate(std::dynamic_pointer_cast<KNFriendsSectionDelegate>(shared_from_this()));
    return header;
}

std::optional<double> KNFriendsViewController::heightForHeaderInSection(ui::TableView& tableView, int section) {
    const auto title = titleForHeaderInSection(tableView, section);
    if (!title || title->empty() || *title == "@") {
        return 0.0;
    }
    const ui::ViewPtr header = viewForHeaderInSection(tableView, section);
    return header ? std::max(header->frame().height(), kFriendsListMinimumHeader) : kFriendsListMinimumHeader;
}

void KNFriendsViewController::sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view,
                                                                        KNFriendsSectionButton&) {
    // Above the rows that follow, so the opened strip is not covered.
    if (const ui::ViewPtr parent = view.superview()) {
        const auto keep = std::static_pointer_cast<KNFriendsSectionView>(view.shared_from_this());
        keep->removeFromSuperview();
        parent->addSubview(keep);
    }
}

void KNFriendsViewController::sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView&,
                                                                       KNFriendsSectionButton& button) {
    if (tableView_) {
        tableView_->scrollToRowAtIndexPath(button.indexPath, ui::TableViewScrollPosition::Top, true);
    }
}

ui::TableViewCellPtr KNFriendsViewController::friendCell(ui::TableView& tableView, const base::Value& person) {
    auto cell =
        std::dynamic_pointer_cast<KNFriendsTableItemCell>(tableView.dequeueReusableCellWithIdentifier(kFriendsCellId));
    if (!cell) {
        cell = KNFriendsTableItemCell::create(kFriendsCellId);
        cell->setDelegate(std::dynamic_pointer_cast<FriendsTableItemCellDelegate>(shared_from_this()));
    }
    cell->setFriendsType(model_->friendsType());
    cell->setObject(KNFriendsTableItem::itemWithFriendItem(KCFriendItem::itemWithDicInfo(person)));
    return cell;
}

void KNFriendsViewController::chatButtonAction(const KCFriendItem& item) {
    const uint32_t index = currentExtendItemIndex();
    KNActionLogManager::getInstance()->addAnActionWithHtf(index == 0 ? "11031" : index == 1 ? "11032" : "11033");
    const auto config = KCConfig::globalConfig();
    KNNavigation::showIMNavigatorAnimated(false);
    ChatRoutes::kDialogue.push({std::to_string(item.uid), item.userName,
                                item.group == "YES" ? std::optional<std::string>("YES") : std::nullopt,
                                config ? std::optional<std::string>(config->talkServerAddr()) : std::nullopt});
}

void KNFriendsViewController::profileButtonAction(const KCFriendItem& item) {
    openHome(item.uid, item.userName, item.headURL);
}

void KNFriendsViewController::openHome(int64_t uid, const std::string& name, const std::string& headURL) {
    if (KCUser::isPageUser(uid)) {
        HomeRoutes::kPageHome.pushFrom(*this, {uid});
        return;
    }
    HomeRoutes::kUserHome.pushFrom(*this,
                                   {uid, name, headURL.empty() ? std::nullopt : std::optional<std::string>(headURL)});
}

void KNFriendsViewController::load() {
    setOverlayStatus(KNOverlayView::kStatusLoading);
    request_ = KCBaseRequest::create();
    request_->setAutoShowError(false);
    request_->setOnCompletion(base::bindWeak(this, [](KNFriendsViewController& screen, const base::Value& reply) {
        const base::Value& list = reply.find("friend_list");
        screen.friends_ = list.isArray() ? list.asArray() : base::Array();
        if (screen.friends_.empty()) {
            if (const auto& overlay = screen.overlayView()) {
                overlay->setEmptyText("暂无好友");
            }
        }
        screen.setOverlayStatus(screen.friends_.empty() ? KNOverlayView::kStatusEmpty : KNOverlayView::kStatusNone);
        screen.tableView_->reloadData();
    }));
    request_->setOnError(base::bindWeak(this, [](KNFriendsViewController& screen, const KCError& error) {
        if (const auto& overlay = screen.overlayView()) {
            overlay->setErrorText(error.titleForError());
        }
        screen.setOverlayStatus(KNOverlayView::kStatusError);
    }));
    base::Dictionary query{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                           {"userId", base::Value(uid_)}};
    if (friendsType_ == kSharedFriends) {
        request_->sendQuery(std::move(query), "friends/getSharedFriends");
        return;
    }
    query.set("page", base::Value(int64_t{1}));
    query.set("page_size", base::Value(int64_t{1000}));
    request_->sendQuery(std::move(query), "friends/getFriends");
}

int KNFriendsViewController::numberOfRowsInSection(ui::TableView&, int section) {
    if (isOwnList()) {
        const auto& sections = model_->chatSectionPersons();
        return section >= 0 && section < static_cast<int>(sections.size())
                   ? static_cast<int>(sections[static_cast<size_t>(section)].personsInfo.size())
                   : 0;
    }
    return static_cast<int>(friends_.size());
}

ui::TableViewCellPtr KNFriendsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
    if (isOwnList()) {
        if (const base::Value* person = personAt(indexPath)) {
            return friendCell(tableView, *person);
        }
        return KNFriendsTableItemCell::create(kFriendsCellId);
    }
    static const std::string kFriendsListCellId = "KNFriendsListCell";
    auto cell = tableView.dequeueReusableCellWithIdentifier(kFriendsListCellId);
    const auto skin = KCResManager::getInstance();
    const double width = tableView.bounds().width();
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kFriendsListCellId);
        auto head = KNUserHead::create(
            {10, (kRowHeight - kFriendsListHeadSide) / 2, kFriendsListHeadSide, kFriendsListHeadSide});
        head->setTag(kFriendsListHeadTag);
        cell->contentView()->addSubview(head);
        const double left = 20 + kFriendsListHeadSide;
        auto name = ui::Label::create({left, 10, width - left - 10, 22});
        name->setTag(kFriendsListNameTag);
        skin->setLabel(name.get(), "4ListMainLabel");
        name->setFont(gfx::Font::systemFont(16));
        name->setBackgroundColor(gfx::Color::clearColor());
        cell->contentView()->addSubview(name);
        auto network = ui::Label::create({left, 34, width - left - 10, 16});
        network->setTag(kFriendsListNetworkTag);
        skin->setLabel(network.get(), "5ListViceLabel");
        network->setFont(gfx::Font::systemFont(12));
        network->setBackgroundColor(gfx::Color::clearColor());
        cell->contentView()->addSubview(network);
    }
    const base::Value& person = friends_.at(static_cast<size_t>(indexPath.row));
    const auto& content = cell->contentView();
    if (const auto head = std::dynamic_pointer_cast<KNUserHead>(content->viewWithTag(kFriendsListHeadTag))) {
        head->setImageWithResetURL(person.find("head_url").asString().value_or(""),
                                   gfx::Size(kFriendsListHeadSide, kFriendsListHeadSide),
                                   skin->imageForKey("main_head_profile"));
    }
    if (const auto name = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kFriendsListNameTag))) {
        name->setText(std::string(person.find("user_name").asString().value_or("")));
    }
    if (const auto network = std::dynamic_pointer_cast<ui::Label>(content->viewWithTag(kFriendsListNetworkTag))) {
        network->setText(std::string(person.find("network").asString().value_or("")));
    }
    return cell;
}

std::optional<double> KNFriendsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

void KNFriendsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (isOwnList()) {
        if (const base::Value* person = personAt(indexPath)) {
            const KCFriendItem item = KCFriendItem::itemWithDicInfo(*person);
            openHome(item.uid, item.userName, item.headURL);
        }
        return;
    }
    if (static_cast<size_t>(indexPath.row) >= friends_.size()) {
        return;
    }
    HomeRoutes::kUserHome.push(
        {KNRouteValue::readId(friends_[static_cast<size_t>(indexPath.row)], "user_id").value_or(0)});
}
