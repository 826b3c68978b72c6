/*
 * Runs the chat home, where a session, a friend and a group pane share one search bar, one place
 * for an action button and one bottom bar. tabSelection_ is the state that ties them together: a
 * tab handler shows its pane, hides the others, stores the tab and then resets the search, which
 * reads the stored tab. The session pane is made in loadView, the other two on first use, so their
 * pointers are null until then. Search bar events are passed to search_, which takes the bottom
 * bar's place while it is shown. Notifications either switch the tab directly or leave a flag that
 * viewDidAppear acts on.
 */
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"

#include "KNClasses/Chat/Home/KCFriendItem.h"
#include "KNClasses/Chat/Home/KNChatFriendItemCell.h"
#include "KNClasses/Chat/Home/KNChatMucGroupItemCell.h"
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
#include "KNClasses/Floors/Shell/KSShellHooks.h"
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

gfx::ImagePtr chatHomeImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

gfx::Color chatHomeGrey(int n) {
    return gfx::Color::rgb255(n, n, n);
}

} // namespace

void KNInstantMessageViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNInstantMessageViewController>(std::string(kClassName)));
}

// The search gets a plain reference, since shared_from_this cannot work inside a constructor,
// before a shared_ptr owns the object.
KNInstantMessageViewController::KNInstantMessageViewController() : search_(std::make_shared<KNChatHomeSearch>(*this)) {}

KNInstantMessageViewController::~KNInstantMessageViewController() = default;

// --- Shell

void KNInstantMessageViewController::showSessionList() {
    // With the session tab already chosen nothing happens, so a repeated notification neither
    // clears the notices again nor empties a search in progress.
    if (tabSelection_ != kSessionTab) {
        sessionlistButtonClicked();
    }
}

bool KNInstantMessageViewController::isShowSessionList() const {
    // False until loadView has made the pane. It reads the pane's own hidden flag, so it can still
    // be true while another screen covers the chat home.
    return sessionList_ && sessionList_->isViewLoaded() && !sessionList_->view()->isHidden();
}

void KNInstantMessageViewController::showLBSGroupList() {
    // Goes through the tab handler, so it does nothing when the group tab is already selected.
    groupListButtonClicked();
}

// --- Tabs

void KNInstantMessageViewController::clearChatNotices() {
    KCDataPersistenceAssistant::sharedInstance()->removeAllRedDotValue(0);
    KSShellNotifications::get()->clearChatNotifyWindow();
}

// Accepts null, so the tab handlers can hide a pane that has not been made yet. The frame is
// worked out again from the current bounds at each call.
void KNInstantMessageViewController::placePane(const std::shared_ptr<ui::ViewController>& pane, bool shown) {
    if (!pane) {
        return;
    }
    const gfx::Rect bounds = view()->bounds();
    // kPaneTop is taken off twice, once above the pane and once below it. In a view 460 high, a
    // kPaneTop of 50 would leave a pane 360 high.
    pane->view()->setFrame(gfx::Rect(0, kPaneTop, bounds.width(), bounds.height() - 2 * kPaneTop));
    pane->view()->setHidden(!shown);
}

// The three buttons are created with the same frame, so no more than one may be visible; this
// shows the one whose tab is given and hides the other two.
void KNInstantMessageViewController::showActionButtonOfTab(int tab) {
    startChatBtn_->setHidden(tab != kSessionTab);
    addFriendBtn_->setHidden(tab != kFriendTab);
    createGroupBtn_->setHidden(tab != kGroupTab);
}

// Paints from its argument, not from tabSelection_, so a handler may call it before storing the
// new tab. The pictures, labels and buttons of the bottom bar must exist by then.
void KNInstantMessageViewController::applyTabLook(int tab) {
    chatImage_->setImage(chatHomeImage(tab == kSessionTab ? "chatsel" : "chat"));
    friendImage_->setImage(chatHomeImage(tab == kFriendTab ? "friendsel" : "friend"));
    lbsGroupBtn_->setImage(chatHomeImage(tab == kGroupTab ? "lbs_group_tab_icon_hl" : "lbs_group_tab_icon"));
    // Skin type 2 takes the darker palette. The colours are chosen anew on each call, so after a
    // skin change another call is enough.
    const bool night = KCResManager::sharedInstance()->skinType() == 2;
    const gfx::Color selected = night ? gfx::Color::rgb255(149, 171, 191) : chatHomeGrey(79);
    const gfx::Color unselected = night ? gfx::Color::rgb255(97, 106, 116) : chatHomeGrey(144);
    const gfx::Color shadow =
        night ? gfx::Color::blackColor().withAlpha(0.6) : gfx::Color::whiteColor().withAlpha(0.75);
    view()->setBackgroundColor(night ? gfx::Color::rgb255(37, 42, 47) : gfx::Color::rgb255(234, 236, 237));
    chatText_->setTextColor(tab == kSessionTab ? selected : unselected);
    friendText_->setTextColor(tab == kFriendTab ? selected : unselected);
    chatText_->setShadowColor(shadow);
    friendText_->setShadowColor(shadow);
    // Both states get the same colour, so the title does not change while the button is pressed.
    for (const unsigned state : {ui::ControlStateNormal, ui::ControlStateHighlighted}) {
        lbsGroupBtn_->setTitleColor(tab == kGroupTab ? selected : chatHomeGrey(144), state);
    }
}

void KNInstantMessageViewController::changeClickedBackgroundImage(int tab) {
    // One picture serves the normal and the highlighted state, so a press alone does not look like
    // a selection. The session and friend buttons share a pair of pictures; the group button has
    // its own.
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
    // The pane is hidden by hand, so it is also told that it disappears. The begin and end calls
    // belong together and must stay paired.
    if (groupList_) {
        groupList_->view()->setHidden(true);
        groupList_->beginAppearanceTransition(false, false);
        groupList_->endAppearanceTransition();
    }
    // Must be stored before reset: when the cancel button is showing, reset ends in
    // setCancelBtnHiden, which shows the action button of the stored tab. In the other order the
    // previous tab's button would come back.
    tabSelection_ = kSessionTab;
    showActionButtonOfTab(kSessionTab);
    applyTabLook(kSessionTab);
    reset();
    searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    changeClickedBackgroundImage(kSessionTab);
}

// Has no early return for the tab already selected, so tapping it again sends the friend list
// another appearance and resets the search.
void KNInstantMessageViewController::friendlistButtonClicked() {
    if (friendList_) {
        friendList_->beginAppearanceTransition(true, true);
        friendList_->view()->setHidden(false);
        friendList_->endAppearanceTransition();
    } else {
        // First use: the pane joins as a child and gets its frame while hidden, and it is
        // uncovered only once its view is in the hierarchy.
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
    // The group pane gets its disappearance here as well, so that its next appearance follows a
    // matching end.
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
    // A pane added just now lies above its siblings, so the search bar has to be raised over it
    // again.
    view()->bringSubviewToFront(searchBar_);
}

void KNInstantMessageViewController::groupListButtonClicked() {
    // Unlike the other two tabs, a second tap does nothing, which leaves a group search and its
    // results as they are.
    if (tabSelection_ == kGroupTab) {
        return;
    }
    placePane(sessionList_, false);
    placePane(friendList_, false);
    showActionButtonOfTab(kGroupTab);
    if (groupList_) {
        // The pane gets its frame and becomes visible between the two calls, so it is in place
        // when the appearance ends.
        groupList_->beginAppearanceTransition(true, true);
        placePane(groupList_, true);
        groupList_->endAppearanceTransition();
    } else {
        groupList_ = KNBaseViewController::make<KNLBSGroupListViewController>();
        // The delegate is set before the view is added and the appearance is reported, so the pane
        // already has it when it starts its work.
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
    // Hiding the button ends the search input altogether: the keyboard goes, the text is emptied
    // and the tab's action button returns. A caller that still needs the text must read it first.
    if (hidden) {
        searchBar_->setShowsCancelButton(false, false);
        if (searchBar_->isFirstResponder() || searchBar_->isEditing()) {
            searchBar_->resignFirstResponder();
        }
        // Empties the bar without telling the friend list, which is why reset calls cleanSearch
        // itself before coming here.
        searchBar_->setText("");
        showActionButtonOfTab(tabSelection_);
        // The narrow bar ends at 30 + 246 = 276, 5 points before the action buttons at 281. The
        // wide one below ends at 320 and covers their place, so they are hidden along with it.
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
    // Text and cancel button are checked separately, because the button can be showing over an
    // empty bar. With no text, the friend list is left alone.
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
    search_->setHidden(hidden);
    // The bottom bar is the opposite of the search view: one of the two is visible at a time.
    bottomView_->setHidden(!hidden);
}

// --- Actions

void KNInstantMessageViewController::ChatButtonClicked() {
    // The picker is looked up by name in the factory. If that name is not registered, or there is
    // no root controller, the tap has no effect.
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

// --- Scrolling

void KNInstantMessageViewController::ScrollViewWillBeginDecelerate() {
    // The keyboard goes but the search stays open. As with UIKit's search bar, giving up the
    // keyboard can leave the cancel button disabled, so it is enabled again to keep a way out.
    if (searchBar_->isFirstResponder()) {
        searchBar_->resignFirstResponder();
        if (const auto& cancel = searchBar_->cancelButton()) {
            cancel->setEnabled(true);
        }
    }
}

// --- Group creation

void KNInstantMessageViewController::createNewGroup(ui::Button& sender) {
    // Passes the sender on unchanged, because its tag decides the source that is logged.
    createGroupButtonClicked(sender);
}

// Asks the server-side check first and picks the next screen from its answer: a limit notice, the
// creation guide, or a sheet of place kinds. The wait is covered by a HUD and a disabled button,
// both undone in finish.
void KNInstantMessageViewController::createGroupButtonClicked(ui::Button& sender) {
    // The first time, the introduction of groups leads on to creating one.
    if (KNSettingManager::needShowCreateGroupGuide()) {
        GroupsRoutes::kUserGuide.pushInChat({});
        return;
    }
    // Blocks a second tap while the question is open. It comes after the guide's return, since
    // that path never reaches finish and would leave the button disabled.
    sender.setEnabled(false);
    auto hud = ui::HUD::showHUDAddedTo(view(), true);
    hud->setRemoveFromSuperViewOnHide(true);
    base::Dictionary params;
    // The tag tells which button was pressed. Any other tag gives an empty source, and the request
    // then goes out without log_info.
    const auto source = sender.tag() == kCreateGroupTag                                 ? "ctcg-tabru"
                        : sender.tag() == KNLBSGroupListViewController::kEmptyCreateTag ? "atg-tabbutton"
                                                                                        : "";
    if (*source) {
        params.set("log_info", base::Value(base::Json::write(base::Value(base::Dictionary{
                                   {"source", base::Value(source)}, {"action", base::Value("click")}}))));
    }
    // The answer may come after the screen or the button is gone, so the callbacks hold both
    // weakly and keep neither alive.
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    const std::weak_ptr<ui::Button> button = std::static_pointer_cast<ui::Button>(sender.shared_from_this());
    // Both outcomes must call this first, ahead of their own returns, or the button would stay
    // disabled and the HUD on screen. The two pointers are checked separately, so a button that
    // outlives the screen is still enabled.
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
            // The limit is tested before the profile, so a member who can create no more groups is
            // not sent to complete a profile first.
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
                // The item is copied into the action because the tap comes after this callback has
                // returned and its reference may be gone. The type travels with its title, so the
                // buttons can stand in the order 1, 3, 2.
                sheet->addButtonWithTitle(std::string(title), [type, item] {
                    GroupsRoutes::kPlaceList.pushInChat({item, static_cast<int32_t>(type)});
                });
            }
            sheet->setCancelButtonWithTitle("取消", nullptr);
            sheet->showInView(self->view());
        },
        [weak, finish](const KNGroupReply::Answer& result) {
            finish();
            if (const auto self = weak.lock()) {
                // A refusal or failure shows the reply's text and leaves the member where they
                // were.
                self->showSimpleHUD(KNGroupReply::text(result));
            }
        },
        params);
}

// --- Search

void KNInstantMessageViewController::searchBarTextDidBeginEditing(ui::SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
    // Styled only after the bar has been asked to show the button, since before that there may be
    // none to style.
    if (const auto& cancel = bar.cancelButton()) {
        cancel->setTitle(std::string("取消"));
        cancel->setTitleColor(KCResManager::sharedInstance()->colorForKey("39SearchBarCancelText"));
        cancel->setBackgroundImage(chatHomeImage("talk_cancel_btn_normal"));
        cancel->setBackgroundImage(chatHomeImage("talk_cancel_btn_normal"), ui::ControlStateHighlighted);
    }
    setCancelBtnHiden(false);
    search_->show();
    bottomView_->setHidden(true);
    // Only the group tab searches the group kind; the session and friend tabs pass false and so
    // share the other one.
    search_->chooseKind(bar, tabSelection_ == kGroupTab);
}

void KNInstantMessageViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) {
    bar.resignFirstResponder();
    // The cancel button stays visible and enabled after the keyboard goes, as it is the way to
    // leave the results.
    bar.setShowsCancelButton(true, false);
    search_->search(bar.text());
    if (const auto& cancel = bar.cancelButton()) {
        cancel->setEnabled(true);
    }
}

void KNInstantMessageViewController::searchBarCancelButtonClicked(ui::SearchBar& bar) {
    // The session handler runs reset, which already empties the bar and cleans the friend list, so
    // the text check further down matters on the other tabs.
    if (tabSelection_ == kSessionTab) {
        sessionlistButtonClicked();
    } else if (tabSelection_ == kGroupTab && groupList_) {
        groupList_->reset();
    }
    if (!bar.text().empty()) {
        // Read before the text is changed, so it tells the state at the moment of the tap. While
        // the bar is being edited, the friend list is not cleaned.
        const bool typing = bar.isEditing();
        bar.setText("");
        if (!typing && friendList_) {
            friendList_->cleanSearch();
        }
    }
    search_->end();
    // Comes after the text check above, because it empties the bar itself.
    setCancelBtnHiden(true);
    setSearchViewHiden(true);
}

void KNInstantMessageViewController::textDidChange(ui::SearchBar&, std::string_view searchText) {
    search_->textDidChange(searchText);
}

// --- Screen

void KNInstantMessageViewController::styleSearchBar(bool atLoad) {
    // Also runs on every skin change, when the background may already have been removed, hence the
    // check.
    if (const auto background = searchBar_->backgroundView()) {
        background->removeFromSuperview();
    }
    const auto& field = searchBar_->searchField();
    field->setBackground(chatHomeImage("talk_search_bar"));
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setLeftView(ui::ImageView::create(chatHomeImage("search_bar_icon")));
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    // The text colour is set at load only; a skin change fetches the pictures again and leaves the
    // colour alone.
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

    // Gives each action button the same frame, so whoever adds one must also hide it until its tab
    // is shown, as is done for the two after the first.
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
    // The action reads createGroupBtn_ through this at the time of the tap, when the assignment is
    // long done; capturing the pointer by value here would copy it while still empty.
    createGroupBtn_ =
        actionButton("lbs_group_create_group_icon", [this] { createGroupButtonClicked(*createGroupBtn_); });
    // This tag marks taps from the top bar when createGroupButtonClicked picks the logged source.
    createGroupBtn_->setTag(kCreateGroupTag);
    createGroupBtn_->setHidden(true);

    // On a view 320 wide this gives 246, the same width setCancelBtnHiden restores after a search.
    searchBar_ = ui::SearchBar::create(gfx::Rect(30, 0, w - 74, 44));
    searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    searchBar_->setDelegate(std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this()));
    searchBar_->setClipsToBounds(true);
    view()->addSubview(searchBar_);
    styleSearchBar(true);

    // The first tab's pane is made at once, as it is the one shown; the friend and group panes
    // wait for their first tap.
    sessionList_ = KNBaseViewController::make<KNSessionListViewController>();
    addChildViewController(sessionList_);
    placePane(sessionList_, true);
    view()->addSubview(sessionList_->view());
    sessionList_->didMoveToParentViewController(this);
    tabSelection_ = kSessionTab;

    bottomView_ = ui::View::create(gfx::Rect(0, h - kTabBarHeight, w, kTabBarHeight));
    bottomView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    // The tabs share what is left after a margin of 30. A view 320 wide gives about 96.7 each,
    // starting at 30, 126.7 and 223.3.
    const double tabWidth = (w - 30) / 3;
    // Adds to bottomView_, which therefore has to be created before the first call.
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
    // The group tab uses the button's own title and picture, placed by insets, where the other two
    // tabs carry separate label and image views. That is why applyTabLook colours it by state.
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
    // Last, because these two calls use the pictures, labels and buttons created above. They also
    // replace the starting colours with those of the current skin.
    applyTabLook(kSessionTab);
    changeClickedBackgroundImage(kSessionTab);
}

void KNInstantMessageViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    auto& center = base::NotificationCenter::defaultCenter();
    // The observers hold the screen weakly, so being registered does not keep it alive.
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    lifeTokens_.push_back(center.addObserver(kShowSessionListNotification, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            self->showSessionList();
        }
    }));
    lifeTokens_.push_back(center.addObserver(kShowGroupNotification, [weak](const base::Notification&) {
        if (const auto self = weak.lock()) {
            // Only noted here; the switch waits for viewDidAppear, because viewWillAppear would
            // put the session tab back if another tab were selected.
            self->showGroupList_ = true;
        }
    }));
    lifeTokens_.push_back(center.addObserver(KNChatMucNotification::nameOf(KNChatMucNotification::Kind::OnNameChanged),
                                             [weak](const base::Notification& notification) {
                                                 if (const auto self = weak.lock()) {
                                                     // The search is told of a renamed room, so this
                                                     // screen does not handle the name itself.
                                                     self->search_->groupNameChanged(notification);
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
    // Coming back keeps only the group tab; from the friend tab the screen returns to the
    // sessions.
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
        // A group search gets back the wide bar and the cancel button that viewWillDisappear took
        // away. Without one, the bar is emptied and the create button returns.
        setCancelBtnHiden(!searching);
        if (searching && searchBar_->cancelButton()) {
            searchBar_->cancelButton()->setEnabled(true);
        }
    }
    // Follows the branch above, which may have changed tabSelection_.
    applyTabLook(tabSelection_);
    const std::weak_ptr<KNInstantMessageViewController> weak =
        std::static_pointer_cast<KNInstantMessageViewController>(shared_from_this());
    // Only the search bar's own keyboard: the chat home stays "shown" while the content lies over it, where
    // other screens type too.
    keyboardToken_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kKeyboardWillShowNotification, [weak](const base::Notification&) {
            if (const auto self = weak.lock(); self && self->searchBar_->searchField()->isFirstResponder()) {
                // Brings the cancel button and the wide bar back whenever typing starts again in
                // this bar.
                self->setCancelBtnHiden(false);
            }
        });
    changeClickedBackgroundImage(tabSelection_);
}

void KNInstantMessageViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    if (showGroupList_) {
        // Cleared before the switch, so one notification changes the tab once and later
        // appearances leave it alone.
        showGroupList_ = false;
        showLBSGroupList();
    }
}

void KNInstantMessageViewController::viewWillDisappear(bool animated) {
    KNBaseViewController::viewWillDisappear(animated);
    searchBar_->resignFirstResponder();
    if (tabSelection_ == kGroupTab) {
        // Shown explicitly because reset brings the action button back only when the cancel button
        // was showing.
        createGroupBtn_->setHidden(false);
        reset();
    } else {
        // The text is not emptied here; on these tabs viewWillAppear does that through
        // setCancelBtnHiden.
        searchBar_->setShowsCancelButton(false, false);
        searchBar_->setPlaceholder(std::string(kFriendPlaceholder));
    }
    // Pairs with viewWillAppear, which takes a new observer at each appearance; the ones in
    // lifeTokens_ stay.
    keyboardToken_ = {};
}

void KNInstantMessageViewController::changeSkinAction(KCResManager& manager) {
    KNBaseViewController::changeSkinAction(manager);
    // The views keep the pictures they were given, so each one set from the skin has to be fetched
    // and set again. The current tab is passed on, so the selection survives the change.
    applyTabLook(tabSelection_);
    styleSearchBar(false);
    titleBackImageView_->setImage(manager.imageForKey("chat_titlebar"));
    startChatBtn_->setBackgroundImage(manager.imageForKey("chat_btn_normal"));
    addFriendBtn_->setBackgroundImage(manager.imageForKey("chat_friend_addicon"));
    createGroupBtn_->setBackgroundImage(manager.imageForKey("lbs_group_create_group_icon"));
    changeClickedBackgroundImage(tabSelection_);
}
