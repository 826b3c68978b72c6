/*
 * Runs the menu: rows with counts, a header with cover and name, and a footer with two popups.
 * loadView builds the views, then viewDidLoad fills them from stored data or, when that is missing
 * or old, from the server. After that, notifications, taps and replies drive the changes. Cover
 * and school name are fetched separately but share one timestamp. Replies and notifications can
 * arrive while the views are unloaded, so the methods they reach check for the views first, and
 * callbacks hold the menu weakly.
 */
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"

#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCUserInfo.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KCMultiListManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/NumberCast.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/IndexPath.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Posted by the start-up chain once the app lists were stored.
constexpr std::string_view kMultiListUpdated = "kUpdateMultiListNotification";
constexpr std::string_view kCoverChanged = "notificationCoverChangeSuccess";
constexpr std::string_view kSchoolNameChanged = "notificationSchoolNameChanged";

struct Route {
    std::string_view route;
    int row;
    std::string_view actionCode;
};

// The table is read both ways: rowForRoute turns a route into a row, and a selection turns its row
// into an action code. "hotshare" gives row 5, and selecting row 5 logs 10364. An empty code means
// that the selection is not logged.
constexpr std::array<Route, 9> kRoutes{{
    {"newsfeed", 0, "10117"},
    {"friends", 1, "10120"},
    {"findPeople", 2, "10122"},
    {"userNearbyPageController", 3, "10121"},
    {"publichomelist", 4, "10366"},
    {"hotshare", 5, "10364"},
    {"appcenter", 6, "10361"},
    {"notify", KNCatalogDataSource::kNotifyRow, ""},
    {"friendPhoto", KNCatalogDataSource::kFriendPhotoRow, ""},
}};

// Rows whose counts the menu keeps.
constexpr std::array<int, 4> kCountedRows{KNCatalogDataSource::kNotifyRow, KNCatalogViewController::kNearbyRow,
                                          KNCatalogViewController::kAppGamesRow, KNCatalogDataSource::kFriendPhotoRow};

// Server numbers come as numbers or texts.
double number(const base::Value& value) {
    if (const auto real = value.asDouble()) {
        return *real;
    }
    if (const auto text = value.asString()) {
        // Parsing takes the leading number, so "12" gives 12, and a text that does not start with
        // a number gives 0. Values that are neither number nor text also end up as 0.
        return std::strtod(std::string(*text).c_str(), nullptr);
    }
    return 0;
}

std::string stringOf(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

double now() {
    return base::Date::now().timeIntervalSince1970();
}

bool memberSignedIn() {
    return KCMainUser::sharedInstance()->checkLoginInfo();
}

} // namespace

// The footer's popups and the touch catcher behind them, as callbacks the menu sets.
class KNMainCatalogPopupsListener final : public KNCatalogTouchViewDelegate,
                                          public KNStyleSelectViewDelegate,
                                          public KNMiniSetViewDelegate {
public:
    // The menu owns the listener, so these callbacks must not own the menu in return. loadView
    // binds them weakly for that reason.
    std::function<void(KNCatalogTouchView&)> onTouchEnd;
    std::function<void(KNStyleSelectView&, bool)> onStyle;
    std::function<void(KNMiniSetView&)> onEnterSet;

    void catalogTouchViewTouchEnd(KNCatalogTouchView& view) override {
        if (onTouchEnd) {
            onTouchEnd(view);
        }
    }
    void styleSelectView(KNStyleSelectView& view, bool isLightModelOn) override {
        if (onStyle) {
            onStyle(view, isLightModelOn);
        }
    }
    void enterSet(KNMiniSetView& view) override {
        if (onEnterSet) {
            onEnterSet(view);
        }
    }
};

KNMainCatalogViewController::KNMainCatalogViewController(std::shared_ptr<KNCatalogDataSource> dataSource)
    : KNCatalogViewController(std::move(dataSource)), headerUserInfo_(KCMainUser::sharedInstance()),
      coverInfoRequest_(KCBaseRequest::create()) {}

KNMainCatalogViewController::~KNMainCatalogViewController() {
    // The cover request exists from construction on and needs no check. The school request is
    // created with the first call to the server and can still be null.
    coverInfoRequest_->cancelRequest();
    if (schoolRequest_) {
        schoolRequest_->cancelRequest();
    }
}

std::weak_ptr<KNMainCatalogViewController> KNMainCatalogViewController::weakSelf() {
    // This works only once a shared pointer owns the menu, so it cannot be used in the
    // constructor. The subscriptions are therefore made in didAttachToOwner.
    return std::dynamic_pointer_cast<KNMainCatalogViewController>(sharedFromThis());
}

void KNMainCatalogViewController::observe(
    std::string_view name, std::function<void(KNMainCatalogViewController&, const base::Notification&)> action) {
    const auto weak = weakSelf();
    observers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        name, [weak, action = std::move(action)](const base::Notification& notice) {
            // The locked pointer keeps the menu alive until the action has returned, even if the
            // action drops its last other owner.
            if (const auto self = weak.lock()) {
                action(*self, notice);
            }
        }));
}

void KNMainCatalogViewController::didAttachToOwner() {
    KNCatalogViewController::didAttachToOwner();
    observe(kMultiListUpdated, [](auto& self, const auto&) { self.updateExtensionCatalog(); });
    observe(kMainCatalogTipNumNotification, [](auto& self, const auto& notice) { self.changeCatalogTipNum(notice); });
    observe(kMainCatalogClearTipNumNotification,
            [](auto& self, const auto& notice) { self.changeCatalogTipNum(notice); });
    observe(kNotificationGetUserInfoSuccess, [](auto& self, const auto&) { self.refreshHeaderView(); });
    observe(kSetSelCellNotification, [](auto& self, const base::Notification& notice) {
        // A notice whose object is not a text is ignored.
        if (const auto route = notice.objectAs<std::string>()) {
            self.resetSelCell(*route);
        }
    });
    // A changed cover goes straight to the server, whatever the age of the stored one. The school
    // name below does the same.
    observe(kCoverChanged, [](auto& self, const auto&) { self.getCoverURLFromServer(); });
    observe(kSchoolNameChanged, [](auto& self, const auto&) { self.getNetWorkFromServer(); });
}

// --- View

std::shared_ptr<ui::Button> KNMainCatalogViewController::footerButton(const gfx::Rect& frame, std::string_view imageKey,
                                                                      void (KNMainCatalogViewController::*action)()) {
    // footerView_ must already exist, since the new button is added to it at the end.
    auto button = ui::Button::create(frame);
    button->setBackgroundImage(KCResManager::sharedInstance()->imageForKey(imageKey), ui::ControlStateNormal);
    const auto weak = weakSelf();
    button->addTarget(
        this, ui::ControlEventTouchUpInside,
        [weak, action](ui::Control&) {
            if (const auto self = weak.lock()) {
                ((*self).*action)();
            }
        },
        "footer");
    footerView_->addSubview(button);
    return button;
}

void KNMainCatalogViewController::loadView() {
    KNCatalogViewController::loadView();
    const gfx::Rect bounds = view()->bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    const double screenWidth = gfx::Screen::size().width;
    const auto skin = KCResManager::sharedInstance();
    const auto& table = tableView();
    table->setFrame({0, 0, w, h - kFooterHeight});
    table->reloadData();
    // The first row is marked without going through didSelectRowAtIndexPath here, after the reload
    // has given the table its rows.
    table->selectRowAtIndexPath(ui::IndexPath::forRow(0, 0), false, ui::TableViewScrollPosition::None);

    userCoverView_ = std::make_shared<KNMainCatalogHeadCoverView>(gfx::Rect{0, 0, screenWidth, kCoverHeight});
    userCoverView_->uiCover()->setDelegate(std::dynamic_pointer_cast<CoverUpdateDelegate>(sharedFromThis()));
    fixedHeaderView_ = ui::View::create({0, 0, screenWidth, kFixedHeaderHeight});
    // The strip ends at 45 + 85 = 130, the fixed height from which the table measures its pull
    // limit.
    headDetailView_ = std::make_shared<KNMainCatalogHeadDetailView>(gfx::Rect{0, 45, screenWidth, 85});
    fixedHeaderView_->addSubview(headDetailView_);
    // Both views need their final sizes before this call, which derives the mask and the header
    // frame from their bounds.
    table->setFixedHeaderView(fixedHeaderView_, userCoverView_);
    table->setHeadDelegate(std::dynamic_pointer_cast<KNMainCatalogHeadViewDelegate>(sharedFromThis()));

    footerView_ = ui::ImageView::create(skin->imageForKey("main_p_bottom_bg"));
    footerView_->setFrame({0, h - kFooterHeight, w, kFooterHeight});
    footerView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    footerView_->setUserInteractionEnabled(true);
    metrixButton_ = footerButton({14, 14, 35, 26}, "main_btn_QR_code", &KNMainCatalogViewController::buttonAction);
    modalButton_ = footerButton({123, 14, 35, 26}, "main_btn_model", &KNMainCatalogViewController::modalButtonPressed);
    settingButton_ =
        footerButton({231, 16, 35, 26}, "main_btn_more", &KNMainCatalogViewController::settingButtonPressed);
    // Index 0 puts the footer behind the table. It stays visible because the table's frame ends
    // where the footer begins.
    view()->insertSubview(footerView_, 0);

    // The listener survives kelvorViewDidUnload, so a second loadView reuses it and only hands it
    // to the new views.
    if (!popupsListener_) {
        popupsListener_ = std::make_shared<KNMainCatalogPopupsListener>();
        const auto weak = weakSelf();
        popupsListener_->onTouchEnd =
            base::bindWeak(weak, [](KNMainCatalogViewController& menu, KNCatalogTouchView& view) {
                menu.catalogTouchViewTouchEnd(view);
            });
        popupsListener_->onStyle = base::bindWeak(weak, [](KNMainCatalogViewController& menu, KNStyleSelectView& view,
                                                           bool light) { menu.styleSelectView(view, light); });
        popupsListener_->onEnterSet =
            base::bindWeak(weak, [](KNMainCatalogViewController& menu, KNMiniSetView& view) { menu.enterSet(view); });
    }
    touchView_ = KNView::make<KNCatalogTouchView>(bounds);
    touchView_->setBackgroundColor(gfx::Color::clearColor());
    touchView_->setDelegate(popupsListener_);
    // The touch catcher goes in before both popups, so they lie above it and it lies above the
    // table and the footer.
    view()->addSubview(touchView_);
    styleSelectView_ = KNStyleSelectView::create({60, h - kPopupTopFromBottom, 0, 0});
    styleSelectView_->setHidden(true);
    styleSelectView_->setDelegate(popupsListener_);
    view()->addSubview(styleSelectView_);
    miniSetView_ = KNMiniSetView::create({130, h - kPopupTopFromBottom, 0, 0});
    miniSetView_->setHidden(true);
    miniSetView_->setDelegate(popupsListener_);
    view()->addSubview(miniSetView_);

    // A visitor gets a single back button instead of the three member buttons. Those are still
    // created, only hidden, so changeSkinAction can use them without a check. For a member
    // backButton_ stays null.
    if (!memberSignedIn()) {
        for (const auto& button : {metrixButton_, modalButton_, settingButton_}) {
            button->setHidden(true);
        }
        backButton_ = ui::Button::create({10, 12.5, 35, 26});
        backButton_->setImage(skin->imageForKey("photo_narbar_back"), ui::ControlStateNormal);
        backButton_->setImage(skin->imageForKey("photo_narbar_back_hl"), ui::ControlStateHighlighted);
        const auto weak = weakSelf();
        backButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            [weak](ui::Control&) {
                if (const auto self = weak.lock()) {
                    self->backAction();
                }
            },
            "backAction");
        footerView_->addSubview(backButton_);
    }
}

void KNMainCatalogViewController::viewDidLoad() {
    KNCatalogViewController::viewDidLoad();
    // What the member's stored record holds shows at once; the calls below and the record's reload refresh it.
    refreshHeaderView();
    // This comes before the age check below. With no timestamp stored, it saves the current time,
    // and the school name then counts as fresh and is fetched only if no name is stored.
    getCoverURL();
    // The school name has no timestamp of its own and is judged by the cover's. Within the
    // lifetime a stored name is shown without a call.
    if (now() - getLastUpdatedTimeStamp() > kCacheLifetime) {
        getNetWorkFromServer();
    } else if (KCDataPersistenceAssistant::getSchoolName().asString()) {
        getNetWorkFromCache();
    } else {
        getNetWorkFromServer();
    }
    updateExtensionCatalog();
}

void KNMainCatalogViewController::viewDidAppear(bool animated) {
    KNCatalogViewController::viewDidAppear(animated);
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const base::Value flag = defaults.objectForKey(kNewUserFromFillInfoKey);
    // The flag may be stored as a number or as a text: 1 and "1" both count. A missing flag reads
    // as "0" and ends the method below.
    const int64_t fromFillInfo =
        flag.asInt64().value_or(std::atoll(std::string(flag.asString().value_or("0")).c_str()));
    if (fromFillInfo != 1) {
        return;
    }
    // The request is kept in a member so that it outlives this method while the reply is pending.
    loginRequest_ = KCClientLoginRequest::create();
    loginRequest_->setOnCompletion([](const base::Value& reply) {
        if (const auto& info = KCMainUser::sharedInstance()->userInfo()) {
            // A reply without a text head_url leaves the stored picture address as it was.
            if (const auto head = reply["head_url"].asString()) {
                info->setHeadURL(std::string(*head));
            }
        }
    });
    loginRequest_->setOnError([](const KCError&) {});
    loginRequest_->getClientInfo();
    // The flag is cleared as soon as the request is sent, without waiting for the reply, so later
    // appearances do not send it again even if this call fails.
    defaults.setObject(base::Value("0"), kNewUserFromFillInfoKey);
    // The new member's first refresh is done: a crash must not bring it back.
    (void)defaults.synchronize();
}

void KNMainCatalogViewController::changeSkinAction(KCResManager& manager) {
    KNCatalogViewController::changeSkinAction(manager);
    // The footer stands for all views used below: loadView creates them together and
    // kelvorViewDidUnload drops them together. A skin change before loading needs no work, because
    // loadView reads the current skin.
    if (!footerView_) {
        return;
    }
    footerView_->setImage(manager.imageForKey("main_p_bottom_bg"));
    metrixButton_->setBackgroundImage(manager.imageForKey("main_btn_QR_code"), ui::ControlStateNormal);
    modalButton_->setBackgroundImage(manager.imageForKey("main_btn_model"), ui::ControlStateNormal);
    settingButton_->setBackgroundImage(manager.imageForKey("main_btn_more"), ui::ControlStateNormal);
    // The strip fetches its head frame picture again during layout, so asking for a layout is
    // enough to show the new skin.
    headDetailView_->setNeedsLayout();
}

void KNMainCatalogViewController::kelvorViewDidUnload() {
    // Views dropped here must also be covered by the checks in the methods that replies and
    // notifications reach. A new view member belongs in this list, or it would outlive the view
    // tree it was built for.
    touchView_.reset();
    styleSelectView_.reset();
    miniSetView_.reset();
    metrixButton_.reset();
    modalButton_.reset();
    settingButton_.reset();
    backButton_.reset();
    userCoverView_.reset();
    headDetailView_.reset();
    fixedHeaderView_.reset();
    footerView_.reset();
    KNCatalogViewController::kelvorViewDidUnload();
}

// --- Footer and popups

void KNMainCatalogViewController::closePopups() {
    // One check serves both popups, since they are created and dropped together.
    if (styleSelectView_) {
        styleSelectView_->setHidden(true);
        miniSetView_->setHidden(true);
    }
}

void KNMainCatalogViewController::buttonAction() {
    pushViewControllerWithInitInfo(KNControllerInitInfo::controllerInitInfoWithClassURL("metrixCode"));
    // The pushed screen is looked up from the navigation controller through the container and its
    // active content to the top controller. If one link is missing, the rest become null too.
    const auto navigation = std::dynamic_pointer_cast<KNCatalogNavViewController>(navigationController());
    const auto container = navigation ? navigation->mainViewController() : nullptr;
    const auto content = container ? container->activeContentViewController() : nullptr;
    const auto top = content ? content->topViewController() : nullptr;
    // The kind is checked by name first, because the top controller may be a different screen if
    // the push did not lead to the scanner.
    if (KNControllerFactory::isKindOfClass(top.get(), "KNMetrixCodeController")) {
        KNMainScreenKinds::get()->setScannerDecoding(*top, true);
    }
    closePopups();
}

void KNMainCatalogViewController::modalButtonPressed() {
    // The other popup is hidden first so that the two are not open together. The mask tells the
    // touch catcher which popup is showing, and settingButtonPressed mirrors these steps.
    miniSetView_->setHidden(true);
    touchView_->setTouchViewMaskType(KNCatalogTouchView::kMaskStylePopup);
    styleSelectView_->setHidden(false);
}

void KNMainCatalogViewController::settingButtonPressed() {
    miniSetView_->setHidden(false);
    touchView_->setTouchViewMaskType(KNCatalogTouchView::kMaskSettingsPopup);
    styleSelectView_->setHidden(true);
}

void KNMainCatalogViewController::catalogTouchViewTouchEnd(KNCatalogTouchView& view) {
    closePopups();
    // The mask goes back to none together with the popups, as the catcher has nothing left to
    // close.
    view.setTouchViewMaskType(KNCatalogTouchView::kMaskNone);
}

void KNMainCatalogViewController::styleSelectView(KNStyleSelectView& view, bool isLightModelOn) {
    (void)isLightModelOn;
    // The popup closes after either choice. The mask is reset here because the popup reports the
    // choice itself, without passing through catalogTouchViewTouchEnd.
    view.setHidden(true);
    touchView_->setTouchViewMaskType(KNCatalogTouchView::kMaskNone);
}

void KNMainCatalogViewController::enterSet(KNMiniSetView& view) {
    pushViewControllerWithInitInfo(KNControllerInitInfo::controllerInitInfoWithClassURL("setting"));
    view.setHidden(true);
    touchView_->setTouchViewMaskType(KNCatalogTouchView::kMaskNone);
}

void KNMainCatalogViewController::backAction() {
    const auto guide = KNControllerFactory::createControllerWithPath("loginGuide");
    const auto root = KNNavigation::appRootNavController();
    // Without a guide screen or a root controller the visitor stays on the menu.
    if (!guide || !root) {
        return;
    }
    // The app's own navigation controller clears its stack with the push. A plain one gets the
    // guide as its only controller, which also leaves no way back to the menu.
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
        navigation->pushViewControllerWithClearAll(guide, true);
    } else {
        root->setViewControllers({guide}, true);
    }
}

// --- Rows and header

std::optional<int> KNMainCatalogViewController::rowForRoute(std::string_view route) {
    for (const Route& entry : kRoutes) {
        if (entry.route == route) {
            return entry.row;
        }
    }
    return std::nullopt;
}

void KNMainCatalogViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // The first row of the first section is the one selection that lets playing voices go on.
    if (indexPath != ui::IndexPath::forRow(0, 0)) {
        KNMainScreenKinds::get()->stopAllVoices();
    }
    if (indexPath.section == 0) {
        // Until the content has slid in (leftNavCellEnableNotification).
        view()->setUserInteractionEnabled(false);
    }
    KNCatalogViewController::didSelectRowAtIndexPath(tableView, indexPath);
    // Only members' selections in section 0 are logged. The section has to be tested because the
    // routes hold bare row numbers, and row 1 of an extension section would otherwise be logged as
    // "friends".
    if (memberSignedIn() && indexPath.section == 0) {
        for (const Route& entry : kRoutes) {
            if (entry.row == indexPath.row && !entry.actionCode.empty()) {
                KNActionLogManager::sharedInstance()->addAnActionWithHtf(entry.actionCode);
            }
        }
    }
}

void KNMainCatalogViewController::headViewDidTapAction() {
    // A visitor is sent to the login before the view is disabled, so the menu stays usable behind
    // it.
    if (!memberSignedIn()) {
        showLogReg();
        return;
    }
    view()->setUserInteractionEnabled(false);
    // A record without an id counts as id 0.
    const int64_t userId = headerUserInfo_->userId().value_or(0);
    // A page account opens its page home with its id as an argument. Other members open
    // "userhome", which gets no id.
    if (KCUser::isPageUser(userId)) {
        pushViewControllerWithInitInfo(KNControllerInitInfo::controllerInitInfoWithClassURL(
            "publishPageHome", "initWithPageId:", base::Array{base::Value(userId)}, KNControllerInitInfo::kModeNew));
    } else {
        pushViewControllerWithInitInfo(KNControllerInitInfo::controllerInitInfoWithClassURL("userhome"));
    }
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(kHomeActionCode);
}

void KNMainCatalogViewController::showLogReg() {
    base::NotificationCenter::defaultCenter().post(base::Notification(std::string(kNotificationShowActionLogin)));
}

void KNMainCatalogViewController::refreshHeaderView() {
    const auto& info = headerUserInfo_->userInfo();
    // The notification for new user data can arrive before the view is loaded or after it was
    // dropped, and there may be no record yet.
    if (!info || !headDetailView_) {
        return;
    }
    headDetailView_->userpic()->setImageWithResetURL(info->headURL().value_or(""), gfx::Size{0, 0},
                                                     KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    headDetailView_->setUserName(headerUserInfo_->userName().value_or(""));
    // The member's stored record names the badge too, so a restart shows it before the profile call answers.
    if (const auto vip = info->vip_icon_url().asString(); vip && !vip->empty()) {
        // A missing or empty address is skipped, so a badge already showing is kept.
        headDetailView_->setVipImageUrl(std::string(*vip));
    }
}

void KNMainCatalogViewController::resetSelCell(std::string_view route) {
    const auto row = rowForRoute(route);
    const auto& table = tableView();
    if (!row || !table) {
        return;
    }
    const ui::IndexPath target = ui::IndexPath::forRow(*row, 0);
    const auto selected = table->indexPathForSelectedRow();
    // The selection moves only from another row in section 0 or 1, or when nothing is selected.
    // For "friends" the target is row 1 of section 0: a selection at section 1, row 3 moves there,
    // one in section 2 stays, and the target itself is not selected again.
    if (selected && !((selected->section == 0 || selected->section == 1) && *selected != target)) {
        return;
    }
    // If the table has no cell for the target row, the old selection stays.
    if (table->cellForRowAtIndexPath(target)) {
        table->selectRowAtIndexPath(target, false, ui::TableViewScrollPosition::None);
    }
}

void KNMainCatalogViewController::changeCatalogTipNum(const base::Notification& notice) {
    const auto path = notice.objectAs<ui::IndexPath>();
    // Only an index path in section 0 whose row is one of the counted rows is accepted. Other
    // notices leave both the stored counts and the cells alone.
    if (!path || path->section != 0 ||
        std::find(kCountedRows.begin(), kCountedRows.end(), path->row) == kCountedRows.end()) {
        return;
    }
    const int row = path->row;
    const int64_t stored = storedTipNum(row);
    const base::Value& info = notice.userInfo();
    int64_t posted = 0;
    if (!info.isNull()) {
        const base::Value& tipNum = info["tipNum"];
        // A notice with user info but no numeric tipNum counts as 1. A notice without user info
        // leaves the posted number at 0.
        posted = tipNum.isNumber() ? tipNum.asInt64().value_or(0) : 1;
    }
    int64_t count = 0;
    if (notice.name() == kMainCatalogClearTipNumNotification) {
        // Clearing without user info resets the count. With it, the posted number is subtracted
        // and the result stops at 0: 5 stored and 2 posted give 3, 5 stored and 8 posted give 0.
        count = info.isNull() ? 0 : std::max<int64_t>(stored - posted, 0);
    } else if (row == KNCatalogDataSource::kNotifyRow || row == kNearbyRow) {
        // For these two rows the posted number is the new total: 5 stored and 2 posted give 2. The
        // other counted rows add it up and get 7.
        count = posted;
    } else {
        count = stored + posted;
    }
    // The count is stored before the cell is looked up, so it is kept even when the row has no
    // cell at the moment.
    KNSettingManager::setTipNumWithIndexPath(0, row, base::Value(base::Dictionary{{std::string(kTipNumKey), count}}));
    const auto& table = tableView();
    const auto cell = table ? std::dynamic_pointer_cast<KNCatalogCell>(table->cellForRowAtIndexPath(*path)) : nullptr;
    if (!cell) {
        return;
    }
    // No text for this count means that there is nothing to show, and the cell's tip is hidden.
    if (const auto tip = tipText(row, count)) {
        cell->showTip(*tip, KNCatalogCell::kChangedTipStep);
    } else {
        cell->hideTip();
    }
}

void KNMainCatalogViewController::updateExtensionCatalog() {
    const auto stored = KCMultiListManager::readFromDisk();
    // With no stored lists the present sections stay as they are.
    if (!stored) {
        return;
    }
    // The data source receives the test for openable addresses as a function and reports whether
    // its sections changed. An unchanged result spares the table a reload.
    const bool changed = catalogDataSource()->updateExtensionSections(
        *stored, [](const std::string& url) { return ui::Application::sharedInstance().canOpenURL(url); });
    const auto& table = tableView();
    if (!changed || !table) {
        return;
    }
    // The selection is read before the reload and set again afterwards. It is dropped if its
    // section is gone: with 2 sections left, a selection in section 2 is not restored.
    const auto selected = table->indexPathForSelectedRow();
    table->reloadData();
    if (selected && static_cast<size_t>(selected->section) < catalogDataSource()->numberOfSections()) {
        table->selectRowAtIndexPath(selected, false, ui::TableViewScrollPosition::None);
    }
}

// --- Cover and school

double KNMainCatalogViewController::getLastUpdatedTimeStamp() {
    // This getter can also write: when no time is stored, it saves the current one and returns it.
    // The first call therefore reports an age of about 0 and starts the lifetime.
    if (const auto stored = KCDataPersistenceAssistant::getCoverLastUpdateTimestamp().asDouble()) {
        return *stored;
    }
    const double time = now();
    KCDataPersistenceAssistant::saveCoverLastUpdateTimestamp(base::Value(time));
    return time;
}

void KNMainCatalogViewController::getCoverURL() {
    // The server is asked when the stored cover is too old or absent. On a first start the age is
    // about 0, so it is the missing cover that leads to the call.
    if (now() - getLastUpdatedTimeStamp() >= kCacheLifetime) {
        getCoverURLFromServer();
    } else if (!KCDataPersistenceAssistant::getCoverInfo().isNull()) {
        loadCoverInfoFromCache();
    } else {
        getCoverURLFromServer();
    }
}

void KNMainCatalogViewController::getCoverURLFromServer() {
    // One request object serves every cover call. The pending call is cancelled first, so an older
    // reply does not arrive after the newer one.
    coverInfoRequest_->cancelRequest();
    const auto weak = weakSelf();
    coverInfoRequest_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto self = weak.lock()) {
            self->successLoadCoverInfo(reply);
        }
    });
    // A failed call falls back to the stored cover, even one past its lifetime.
    coverInfoRequest_->setOnError([weak](const KCError&) {
        if (const auto self = weak.lock()) {
            self->loadCoverInfoFromCache();
        }
    });
    // For a visitor nothing is sent, so neither callback runs and the cover stays as it is.
    if (!memberSignedIn()) {
        return;
    }
    const auto user = KCMainUser::sharedInstance();
    coverInfoRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                                  {"uid", base::Value(user->userId().value_or(0))},
                                                  {"pid", base::Value("")}},
                                 "photos/getCover");
}

void KNMainCatalogViewController::successLoadCoverInfo(const base::Value& reply) {
    // An empty reply is neither stored nor stamped, so the earlier cover and its age remain in
    // force.
    if (reply.isNull()) {
        return;
    }
    // The new time also restarts the lifetime by which viewDidLoad judges the school name.
    KCDataPersistenceAssistant::saveCoverLastUpdateTimestamp(base::Value(now()));
    KCDataPersistenceAssistant::saveCoverInfo(reply);
    updateCoverInfo(reply);
}

void KNMainCatalogViewController::loadCoverInfoFromCache() {
    updateCoverInfo(KCDataPersistenceAssistant::getCoverInfo());
}

void KNMainCatalogViewController::updateCoverInfo(const base::Value& info) {
    if (!userCoverView_) {
        return;
    }
    const auto& cover = userCoverView_->uiCover();
    // The cast clamps instead of overflowing: 3000000000 becomes 2147483647. A missing value
    // counts as 0.
    cover->setSpecial(base::saturatingCast<int32_t>(number(info["special"])));
    cover->setCoverstate(1);
    std::string url = stringOf(info["img_xlarge"]);
    // The largest picture is preferred, and the smaller one is used only when that address is
    // missing or empty.
    if (url.empty()) {
        url = stringOf(info["img_large"]);
    }
    // A photo id other than 0 comes with its own crop, given by the four scales and the thumbnail
    // width. An id of 0, or none, shows the picture at full size.
    if (base::saturatingCast<int64_t>(number(info["photo_id"])) != 0) {
        const CGCoverScale scale{
            static_cast<float>(number(info["x_scale"])), static_cast<float>(number(info["y_scale"])),
            static_cast<float>(number(info["width_scale"])), static_cast<float>(number(info["height_scale"]))};
        cover->setCoverPosition(scale, static_cast<float>(base::saturatingCast<int64_t>(number(info["thumb_width"]))));
    } else {
        cover->setIsFullSize(true);
    }
    // The load starts last, when the crop or the full-size setting is already in place for the
    // picture.
    cover->setImageWithURL(url);
}

void KNMainCatalogViewController::coverImageDidFinishLoad() {
    if (!userCoverView_ || !tableView()) {
        return;
    }
    gfx::Rect frame = userCoverView_->frame();
    // A picture lower than kCoverHeight shrinks the cover view to its own height, and a higher one
    // is cut off at kCoverHeight.
    frame.size.height = std::min(userCoverView_->imageViewHeight(), kCoverHeight);
    userCoverView_->setFrame(frame);
    // The table must be given the views again, since mask, centring and pull limit depend on the
    // height just set. A cover 200 points high gives a limit of 130 - 200 = -70.
    tableView()->setFixedHeaderView(fixedHeaderView_, userCoverView_);
}

void KNMainCatalogViewController::getNetWorkFromCache() {
    // With no stored name or no view, the label keeps its present text.
    if (const auto name = KCDataPersistenceAssistant::getSchoolName().asString(); name && headDetailView_) {
        headDetailView_->setSchoolName(std::string(*name));
    }
}

void KNMainCatalogViewController::getNetWorkFromServer() {
    if (schoolRequest_) {
        // Each call creates a new request, so the earlier one is cancelled before its pointer is
        // replaced.
        schoolRequest_->cancelRequest();
    }
    // A visitor has no session: the server would answer with the sign-in-again code, and the container
    // would end a session that does not exist.
    if (!memberSignedIn()) {
        getNetWorkFromCache();
        return;
    }
    schoolRequest_ = KCBaseRequest::create();
    const auto weak = weakSelf();
    schoolRequest_->setOnCompletion([weak](const base::Value& reply) {
        const auto self = weak.lock();
        // If the header is gone by now, the reply is dropped as a whole and the name is not stored
        // either.
        if (!self || !self->headDetailView_) {
            return;
        }
        const base::ArrayView network = reply["network"].asArray();
        // An empty or missing network list keeps both the shown and the stored name.
        if (!network.empty()) {
            const base::Value& first = network.front();
            // The first entry may be a dictionary with a name or the name itself as a text. Both
            // forms give the same label, and further entries are ignored.
            const std::string name = first.isDictionary() ? stringOf(first["name"]) : stringOf(first);
            self->headDetailView_->setSchoolName(name);
            KCDataPersistenceAssistant::saveSchoolName(base::Value(name));
        }
        // The badge is updated from the reply whether or not it named a school.
        self->headDetailView_->setVipImageUrl(stringOf(reply["vip_icon_url"]));
    });
    schoolRequest_->setOnError([weak](const KCError&) {
        if (const auto self = weak.lock()) {
            // After a failure the stored name is shown, and the badge stays as refreshHeaderView
            // left it.
            self->getNetWorkFromCache();
        }
    });
    schoolRequest_->sendQuery(
        base::Dictionary{{"type", base::Value("1")},
                         {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
        "profile/getInfo");
}
