/*
 * Runs the home of a public page: it loads the page's header, opens a sub-page, lets a visitor
 * follow or unfollow, and answers taps on feed rows. An init method sets ownerId_ before loadView
 * builds the views and calls getUserInfo; the reply passes through applyHeader to updataUserInfo,
 * which opens the sub-page once the name is known. isFan_ feeds the More menu and isClose_ keeps
 * its button off. Replies and notifications reach the screen through weak references. For feed
 * rows the type number decides which model class is read and which ids go to the album, the photo
 * viewer or the publisher.
 */
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAlbumClass.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/HUD.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr double kNameBandTop = 200;
constexpr double kNameLabelX = 97;
constexpr double kFollowButtonHeight = 47;
constexpr std::string_view kDefaultFigurePath = "/wap/figure/";

// A number becomes its digits, so 12 and "12" both read "12"; any other kind of value gives an
// empty text.
std::string textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return value.isNumber() ? std::to_string(value.asInt64().value_or(0)) : std::string();
}

} // namespace

// Only the menu is set here. The owner is unknown until one of the init methods runs, and that has
// to happen before the view loads, because loadView reads ownerId_ and pageName_.
KNNPublicPageHomeViewController::KNNPublicPageHomeViewController() {
    setExtendItemsCode(kMenuCode);
    setCurrentExtendItemIndex(0);
}

KNNPublicPageHomeViewController::~KNNPublicPageHomeViewController() {
    // A follow request still on its way is cancelled together with the screen.
    if (fanRequest_) {
        fanRequest_->cancelRequest();
    }
}

// Offers the screen under kClassName in two ways: to the controller factory, with the id as the
// first of an argument array, and to URL actions, with the id in the parsed path.
void KNNPublicPageHomeViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNNPublicPageHomeViewController>(std::string(kClassName));
    screenClass.initialisers.emplace("initWithPageId:", [](const base::Array& arguments) {
        auto screen = KNBaseViewController::make<KNNPublicPageHomeViewController>();
        const base::Value id = arguments.empty() ? base::Value() : arguments.front();
        // A missing or null argument becomes no id, which initWithPageId takes as the signed-in
        // account's own page. A given id is wrapped in a dictionary of one entry so that
        // longLongForKey can read it, with 0 as the fallback.
        screen->initWithPageId(id.isNull() ? std::nullopt
                                           : std::optional<int64_t>(NSDictionaryKNAdditions::longLongForKey(
                                                 base::Value(base::Dictionary{{"id", id}}), "id", 0)));
        return std::static_pointer_cast<ui::ViewController>(screen);
    });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(
        std::string(kClassName),
        [](const std::shared_ptr<TesselURLAction>& action) -> std::shared_ptr<ui::ViewController> {
            return action ? initWithURLAction(*action) : nullptr;
        });
}

std::shared_ptr<KNNPublicPageHomeViewController>
KNNPublicPageHomeViewController::initWithURLAction(const TesselURLAction& action) {
    const auto& path = action.pathParseResult();
    // A path without "pageId" opens no screen, unlike the factory's initialiser, where a missing
    // id means the own page.
    if (!path || !path->contains("pageId")) {
        return nullptr;
    }
    auto screen = KNBaseViewController::make<KNNPublicPageHomeViewController>();
    screen->initWithPageId(NSDictionaryKNAdditions::longLongForKey(base::Value(*path), "pageId", 0));
    return screen;
}

bool KNNPublicPageHomeViewController::isOwnPage() const {
    return KCMainUser::sharedInstance()->isMainUserId(ownerId_);
}

// Needs a screen already held by a shared pointer, since it takes a weak reference to itself for
// the observer; that is why it cannot run from the constructor.
void KNNPublicPageHomeViewController::initWithPageId(std::optional<int64_t> pageId) {
    // A value below 1 means that no sub-page was asked for, and updataUserInfo then opens the news
    // feed.
    requestPageId_ = -1;
    isUserNameEmpty_ = false;
    const auto main = KCMainUser::sharedInstance();
    // Without an id the owner is the signed-in account, or 0 when the account has no user id.
    ownerId_ = pageId.value_or(main->userId().value_or(0));
    if (!pageId || isOwnPage()) {
        // The own page takes name and picture from the account, so that the header has something
        // to show before the server answers.
        mainurl_ = main->headurl().value_or("");
        pageName_ = main->userName().value_or("");
        std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
        ownInfoObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationGetUserInfoSuccess, [weak](const base::Notification&) {
                // Fresh account data refreshes the header only: with false, updataUserInfo returns
                // on the own page before it would open a sub-page again.
                if (const auto home = weak.lock()) {
                    home->getUserInfo(false);
                }
            });
    }
    setCurrentExtendItemIndex(0);
    setExtendItemsCode(kMenuCode);
}

void KNNPublicPageHomeViewController::initWithParams(const base::Value& params) {
    // "pid" wins when both keys are given.
    const char* key = params.find("pid").isNull() ? "pageId" : "pid";
    initWithPageId(NSDictionaryKNAdditions::longLongForKey(params, key, 0));
    // Read twice later: loadView picks the menu entry by it, and updataUserInfo opens the board
    // page and then clears it.
    isFromNotify_ = params.find("isFromNotify").asBool().value_or(false);
}

// --- Views

void KNNPublicPageHomeViewController::loadView() {
    KNNavigationViewController::loadView();
    auto skin = KCResManager::sharedInstance();
    buildPages(false);
    getPluginInstance();
    const double width = backScrollView_->bounds().width();
    // Has to exist before updataUserInfo runs, which sets its name and takes its width off the
    // room for the page's name.
    metrixButton_ = KNNMetrixCodeHandler::sharedHandler().miniMetrixIconWithUserId(ownerId_, pageName_);
    metrixButton_->setFrame(gfx::Rect(width - 36, 10, 26, 26));
    nameBlock_->addSubview(metrixButton_);
    nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
    nameLabel_->setText(pageName_);
    headView_->setImageWithResetURL(mainurl_, gfx::Size(), skin->imageForKey("main_head_profile"));
    // Shows what is known so far. nameKnown_ is set by applyHeader, so before the first reply this
    // fills the header and opens no sub-page.
    updataUserInfo(false);
    // The cover becomes a button on the own page only; a visitor's tap on it starts no editing.
    if (isOwnPage()) {
        std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
        userCoverView_->setExclusiveTouch(true);
        userCoverView_->addTarget(this, ui::ControlEventTouchUpInside,
                                  base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) {
                                      home.coverEditor_->editCover();
                                  }));
    }

    moreList_.clear();
    if (const auto& bar = navBar()) {
        // The bar is emptied first, so that building the view again does not add a second More
        // button.
        bar->cleanExtendButtons();
        if (!isOwnPage()) {
            std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
            bar->addExtendButtonWithTarget(
                base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) { home.morebtnClick(); }),
                skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"),
                kMoreButtonTag);
            // isFan_ is not known from the server yet on the first load; updataUserInfo fills the
            // list again after the reply.
            fillMoreList();
        }
    }
    if (isFromNotify_) {
        setCurrentExtendItemIndex(6);
    }
    reloadExtendsItems();
    if (const auto& bar = navBar()) {
        // The bar comes to the front after the pages and the header are in place, so that they do
        // not cover it.
        view()->bringSubviewToFront(bar);
    }
    // Nothing to offer until a sub-page has loaded.
    setMoreBtnEnabled(false);
    if (const auto& bar = navBar()) {
        bar->setExtendButtonsEnable(false);
    }
    if (isOwnPage() && coverEditor_) {
        coverEditor_->showStoredCover();
    }
    photoPopup_->install(*view());
    // Asked near the end because the answer writes into the views built above; true lets it open
    // the sub-page.
    getUserInfo(true);
    if (isOwnPage()) {
        // The menu's header and the school networks follow the page's own account.
        base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess);
        base::NotificationCenter::defaultCenter().post(kSchoolNameChanged);
    }
}

void KNNPublicPageHomeViewController::viewWillAppear(bool animated) {
    KNNHomePagesViewController::viewWillAppear(animated);
    // Checked first so that view() is not asked for before the view has been built.
    if (isViewLoaded()) {
        photoPopup_->shrink(*view());
    }
}

std::shared_ptr<KNUserHomeCoverEditor> KNNPublicPageHomeViewController::makeCoverEditor() {
    return KNNPublicPageCoverEditor::create(userCoverView_, view(), self<KNNPublicPageCoverHost>());
}

// --- Cover

void KNNPublicPageHomeViewController::coverDidUpdate(float offset) {
    // The offset is cut to whole points: 30.7 shortens the cover by 30, and -0.4 counts as 0.
    // Offsets of -1 and below leave the cover as it is.
    const double d = std::trunc(offset);
    if (d < 0 || !userCoverView_) {
        return;
    }
    gfx::Rect frame = userCoverView_->frame();
    frame.size.height = kCoverHeight - d;
    layoutSubviews(frame);
}

void KNNPublicPageHomeViewController::headTapped() {
    auto page = KNBaseViewController::make<KNNUserHomeHeadViewController>();
    page->initWithUserId(ownerId_, headView_->image());
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(page, 5);
    }
}

void KNNPublicPageHomeViewController::changeSkinAction(KCResManager& manager) {
    KNNHomePagesViewController::changeSkinAction(manager);
    // The last button of the bar is taken as the More button, the one loadView adds for a visitor.
    // The own page gets none from loadView, and back() on an empty list would be undefined.
    if (const auto& bar = navBar(); bar && !bar->extendButtons().empty()) {
        bar->extendButtons().back()->setImage(manager.imageForKey("navigationbar_btn_more"), ui::ControlStateNormal);
        bar->extendButtons().back()->setImage(manager.imageForKey("navigationbar_btn_more_hl"),
                                              ui::ControlStateHighlighted);
    }
}

// --- Header

void KNNPublicPageHomeViewController::enableMoreButton(bool enabled) {
    // A closed page offers nothing for good.
    KNNHomePagesViewController::enableMoreButton(enabled && !isClose_);
}

// Asks for the cover and the header together. changePage travels with the request to
// updataUserInfo, where it decides whether the own page opens a sub-page; a visited page opens one
// after every successful reply.
void KNNPublicPageHomeViewController::getUserInfo(bool changePage) {
    usererror_.reset();
    if (coverEditor_) {
        coverEditor_->getCoverURL(ownerId_, isOwnPage());
    }
    // The earlier request is dropped first, so that its late answer cannot overwrite the newer
    // header.
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    userInfoRequest_ = KCBaseRequest::create();
    // showLoadFailure reports the error on the page, so the request itself stays quiet.
    userInfoRequest_->setAutoShowError(false);
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    userInfoRequest_->setOnCompletion(
        base::bindWeak(weak, [changePage](KNNPublicPageHomeViewController& home, const base::Value& reply) {
            home.applyHeader(reply, changePage);
        }));
    userInfoRequest_->setOnError(base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, const KCError& error) {
        // Every failure sets this anew, and only kClosedPageCode makes it true. While it is true,
        // enableMoreButton keeps the button off and the answer to a follow request does not switch
        // it on again.
        home.isClose_ = error.code() == kClosedPageCode;
        if (home.isClose_) {
            if (const auto& bar = home.navBar()) {
                bar->setExtendButtonsEnable(false);
            }
        }
        home.showLoadFailure(&error);
        home.isDragRefreshing_ = false;
    }));
    // The loading overlay appears only over an empty page; content already shown and a running
    // drag refresh do without it.
    if (isContentEmpty() && !isDragRefreshing_) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
    userInfoRequest_->sendQuery(
        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                         {"page_id", base::Value(ownerId_)},
                         {"fields", base::Value("base_info")},
                         {"head_url_switch", base::Value(int64_t{31})}},
        "page/getInfo");
}

void KNNPublicPageHomeViewController::applyHeader(const base::Value& reply, bool changePage) {
    pageName_ = textOf(reply.find("page_name"));
    // An empty name becomes one space, so that the label and the QR button get a text that is not
    // empty.
    if (pageName_.empty()) {
        pageName_ = " ";
    }
    // Has to be set before updataUserInfo below, which opens no sub-page while it is false.
    nameKnown_ = true;
    mainurl_ = textOf(reply.find("head_url"));
    // Cleared so that the address of an earlier reply does not outlive this one.
    flexurl_.clear();
    isFan_ = KNUserHomeParts::flag(reply, "is_fan");
    // Three cases. With a "flex_url" holding the default figure's path, "main_url" replaces
    // "head_url". With any other "flex_url", that address is kept beside "head_url", which still
    // comes first in updataUserInfo. Without a "flex_url", "main_url" is used only when "head_url"
    // is empty.
    const base::Value& urls = reply.find("user_urls");
    const std::string flex = textOf(urls.find("flex_url"));
    if (!flex.empty()) {
        // The image host's default figure is no picture of the page: its main picture stands in.
        if (flex.find(kDefaultFigurePath) != std::string::npos) {
            mainurl_ = textOf(urls.find("main_url"));
        } else {
            flexurl_ = flex;
        }
    } else if (mainurl_.empty() && urls.isDictionary()) {
        mainurl_ = textOf(urls.find("main_url"));
    }
    updataUserInfo(changePage);
    getPageGroups();
}

// Runs after each header reply and answers later. Only the first group is kept, and the table
// reloads to take it in; an empty answer or a null first entry leaves the earlier group in place.
void KNNPublicPageHomeViewController::getPageGroups() {
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    KNGroupManager::sharedInstance()->getPageGroups(
        ownerId_,
        [weak](std::vector<KNGroupItemPtr> groups) {
            const auto home = weak.lock();
            if (home && !groups.empty() && groups.front()) {
                home->pageGroupItem_ = groups.front();
                home->tableView_->reloadData();
            }
        },
        nullptr);
}

// Each entry pairs a title with what its tap does: true follows, false unfollows. A fan gets the
// unfollow title with false, another visitor the follow title with true, and the own page an empty
// list. It has to run again whenever isFan_ changes, because morebtnClick builds its sheet from
// this list.
void KNNPublicPageHomeViewController::fillMoreList() {
    moreList_.clear();
    if (!isOwnPage()) {
        moreList_.emplace_back(std::string(isFan_ ? kUnfollowTitle : kFollowTitle), !isFan_);
    }
}

// Needs the views of loadView, since it writes to the QR button, the head and the name label
// without checking for them.
void KNNPublicPageHomeViewController::updataUserInfo(bool openPage) {
    metrixButton_->setUserName(pageName_);
    fillMoreList();
    auto skin = KCResManager::sharedInstance();
    // The main picture comes first, the flexible one stands in, and with neither the head keeps
    // the picture it has.
    if (!mainurl_.empty()) {
        headView_->setImageWithResetURL(mainurl_, gfx::Size(), skin->imageForKey("main_head_profile"));
    } else if (!flexurl_.empty()) {
        headView_->setImageWithResetURL(flexurl_, gfx::Size(200, 200), nullptr);
    }
    nameLabel_->setText(pageName_);
    nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
    // The name ends where the QR button begins.
    const double room = backScrollView_->bounds().width() - kNameLabelX - 10 - metrixButton_->frame().width();
    // At a width of 320 and with a button 26 wide, the room is 320 - 97 - 10 - 26 = 187. A name
    // needing 120 gets 120; one needing 250 gets 187 and ends at 97 + 187 = 284, which is the
    // button's left edge.
    const double needed = gfx::TextMeasure::sizeOfLine(pageName_, nameLabel_->font()).width;
    gfx::Rect frame = nameLabel_->frame();
    frame.size.width = std::min(needed, room);
    nameLabel_->setFrame(frame);
    // Before the first reply there is nothing to open, and on the own page a plain header refresh
    // must not move the user away from the sub-page on screen.
    if (!nameKnown_ || (isOwnPage() && !openPage)) {
        return;
    }
    if (isFromNotify_) {
        // Cleared before the switch, so that later refreshes no longer lead to the board page.
        isFromNotify_ = false;
        changePage(kBoardPage);
    } else {
        changePage(requestPageId_ < 1 ? kNewsFeedPage : requestPageId_);
    }
}

std::vector<std::string> KNNPublicPageHomeViewController::moreTitles() const {
    std::vector<std::string> titles;
    for (const auto& [title, follow] : moreList_) {
        titles.push_back(title);
    }
    return titles;
}

void KNNPublicPageHomeViewController::morebtnClick() {
    // With the menu open, a tap closes it and shows no sheet.
    if (const auto& bar = navBar(); bar && bar->isExpand()) {
        bar->setIsExpand(false);
        return;
    }
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    for (const auto& [title, follow] : moreList_) {
        // The init capture copies the flag under its own name, because a structured binding cannot
        // be captured directly in C++17.
        sheet->addButtonWithTitle(title, base::bindWeak(weak, [follow = follow](KNNPublicPageHomeViewController& home) {
                                      if (follow) {
                                          home.addFriendbtnClick();
                                      } else {
                                          home.delFriendbtnClick();
                                      }
                                  }));
    }
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

void KNNPublicPageHomeViewController::addFriendbtnClick() {
    changeFan(true);
}

void KNNPublicPageHomeViewController::delFriendbtnClick() {
    changeFan(false);
}

// Sends one follow or unfollow request at a time. The relation changes when the server confirms
// it, not at the tap, so a failure has nothing to undo.
void KNNPublicPageHomeViewController::changeFan(bool follow) {
    // Further taps are dropped until done clears the flag.
    if (followInFlight_) {
        return;
    }
    followInFlight_ = true;
    if (follow) {
        KNNFeedLeavingBase::stopVoicePlayback();
    }
    // The button stays off until the answer, when done switches it on again unless the page is
    // closed.
    setMoreBtnEnabled(false);
    // The progress message goes with the answer, or by itself after a while.
    const auto progress = ui::HUD::showHUDAddedTo(view(), true);
    progress->setTag(kProgressTag);
    progress->setMode(ui::HUD::Mode::Text);
    progress->setLabelText(follow ? "正在关注" : "正在取消关注");
    progress->setMargin(kSimpleHUDMargin);
    progress->setRemoveFromSuperViewOnHide(true);
    progress->hide(true, kSimpleHUDDelay);
    fanRequest_ = KCBaseRequest::create();
    fanRequest_->setAutoShowError(false);
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    // Shared by the success and the failure handler. Both have to call it, or followInFlight_
    // would stay true and block every later tap.
    const auto done = [](KNNPublicPageHomeViewController& home) {
        home.followInFlight_ = false;
        // The message is looked up by its tag when the answer comes, since it may have hidden and
        // removed itself by then.
        if (const auto progress = home.view()->viewWithTag(kProgressTag)) {
            if (const auto hud = std::dynamic_pointer_cast<ui::HUD>(progress)) {
                hud->hide(true);
            }
        }
        if (!home.isClose_) {
            home.setMoreBtnEnabled(true);
        }
    };
    fanRequest_->setOnCompletion(
        base::bindWeak(weak, [follow, done](KNNPublicPageHomeViewController& home, const base::Value& reply) {
            done(home);
            // Only the server's 1 is a success: anything else leaves the relation as it was.
            if (reply.find("result").asInt64().value_or(0) != 1 && textOf(reply.find("result")) != "1") {
                // Reached with 0, with another text or with no "result" at all; isFan_ and the
                // menu keep their values.
                home.showSimpleHUD(follow ? "关注失败" : "取消关注失败");
                return;
            }
            // Set before fillMoreList, which reads it to choose the title for the next tap.
            home.isFan_ = follow;
            home.fillMoreList();
            home.tableView_->reloadData();
            home.showSimpleHUD(follow ? "关注成功" : "已取消关注");
            if (follow && home.requestFriendBtn_) {
                // The fan-only page opens to its new fan.
                home.requestFriendBtn_->removeFromSuperview();
                home.requestFriendBtn_ = nullptr;
                // The same sub-page loads again, now open.
                home.isUserNameEmpty_ = true;
                home.getUserInfo(true);
            }
        }));
    fanRequest_->setOnError(base::bindWeak(weak, [done](KNNPublicPageHomeViewController& home, const KCError& error) {
        // The relation stays as it was, and the user sees the error's own title.
        done(home);
        home.showSimpleHUD(error.titleForError());
    }));
    fanRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                            {"page_id", base::Value(ownerId_)}},
                           follow ? "page/becomeFan" : "page/quitFans");
}

// --- The page home's photo and album taps: the tapped feed photo zooms to the full screen, then the photo viewer
// opens; an album opens with the page as the sharer of what it shared.

namespace {

// The feed models use 0 for a missing id; turning it into no value lets the checks below ask
// simply whether an id is there.
std::optional<int64_t> pagePhotoId(int64_t id) {
    return id ? std::optional<int64_t>(id) : std::nullopt;
}

bool pageKindIn(int32_t kind, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The shared photo or album of a share or a shared check-in, and the album the photo lies in (0: unknown).
std::pair<std::shared_ptr<KNNNewsSharePhotoAttacheMent>, int64_t> pageSharedPhoto(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return {photo->attachMent(), photo->albumId()};
    }
    if (const auto* checkIn = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
        return {checkIn->attachMent(), checkIn->albumId()};
    }
    return {nullptr, 0};
}

} // namespace

// Finds the album behind a feed row, or none. The type, and for a favourite its collection type,
// picks one of five branches: an own photo or check-in, a shared album, a favourite album, a
// favourite photo, or a shared photo. Each fills the ids it can find, and the checks at the end
// decide whether they are enough to open something.
std::optional<KNNFeedActionTargets::Album>
KNNPublicPageHomeViewController::albumTarget(const KNNNewsFeedItemBase& item) const {
    const int32_t type = item.type();
    const auto* favourite = type == 65531 ? dynamic_cast<const KNNCollectionFeedItem*>(&item) : nullptr;
    // 0 stands for a row that is no favourite. Numbers such as 2035 occur both as a type and as a
    // collection type, so the two are matched against separate lists.
    const int32_t kind = favourite ? favourite->collectionType() : 0;
    const std::optional<int64_t> page = pagePhotoId(ownerId_);
    KNNFeedActionTargets::Album target;
    std::optional<int64_t> albumOfPhoto;
    if (pageKindIn(type, {701, 710, 709, 2013, 2038, 8024, 8026, 8028})) {
        const KNNNewsFeedAlbumParts* parts = dynamic_cast<const KNNPhotoFeedItem*>(&item);
        // A photo row and a check-in row carry the same album parts through different classes, so
        // both casts are tried.
        if (!parts) {
            parts = dynamic_cast<const KNNCheckInFeedItem*>(&item);
        }
        if (parts) {
            target.ref.uid = pagePhotoId(item.userId());
            // The album id is a text here: "123" gives 123, while an empty text or one without
            // leading digits gives 0 and so no album.
            target.albumId = pagePhotoId(std::strtoll(parts->albumId().c_str(), nullptr, 10));
        }
    } else if (pageKindIn(type, {104, 2009, 8020, 2035})) {
        if (const auto shared = pageSharedPhoto(item).first) {
            // A shared album's attachment is the album itself.
            target.ref = {pagePhotoId(shared->sourceOwnerID()), std::nullopt, pagePhotoId(shared->sourceID()), page};
            target.albumId = pagePhotoId(shared->mediaID());
        }
    } else if (favourite && pageKindIn(kind, {8, 136, 2035})) {
        // For a favourite album the source id is the album itself. The photo id stays empty, so
        // the step for photos further down leaves albumId alone.
        target.ref = {pagePhotoId(favourite->sourceOwnerID()), std::nullopt, pagePhotoId(favourite->shareID()), page};
        target.albumId = pagePhotoId(favourite->sourceID());
    } else if (favourite && pageKindIn(kind, {2, 22, 2036})) {
        // For a favourite photo the source id is the photo, and the album has to come from
        // albumInfo, where only an id above 0 counts.
        target.ref = {pagePhotoId(favourite->sourceOwnerID()), pagePhotoId(favourite->sourceID()),
                      pagePhotoId(favourite->shareID()), page};
        if (favourite->albumInfo() && favourite->albumInfo()->albumID() > 0) {
            albumOfPhoto = favourite->albumInfo()->albumID();
        }
    } else if (pageKindIn(type, {103, 111, 2004, 2036, 8022, 8025, 8027, 8029})) {
        const auto [shared, albumId] = pageSharedPhoto(item);
        if (shared) {
            // Here the media id is the photo, while in the shared album branch above the same
            // field is the album.
            target.ref = {pagePhotoId(shared->sourceOwnerID()), pagePhotoId(shared->mediaID()),
                          pagePhotoId(shared->sourceID()), page};
        }
        if (albumId > 0) {
            albumOfPhoto = albumId;
        }
    } else {
        return std::nullopt;
    }
    if (target.ref.pid) {
        // A photo opens its album, asked of the server when the row does not name it.
        target.albumId = albumOfPhoto;
        // For example, a photo with a known album 9 opens album 9 and byPhoto is false. Without an
        // album, byPhoto is true only when owner, share and sharer are all known.
        target.byPhoto = !target.albumId && target.ref.uid && target.ref.shareId && target.ref.shareUid;
    }
    // An album needs its owner as well as its id; with either missing and byPhoto false, the row
    // opens nothing.
    if ((target.ref.uid && target.albumId) || target.byPhoto) {
        return target;
    }
    return std::nullopt;
}

// The kind goes on to the friends list unchanged: 1 for the member's friends, 2 for the shared
// ones. When the route makes no screen, nothing is pushed.
void KNNPublicPageHomeViewController::nativeProfileViewFriendsItemClicked(KNNProfileView&, int32_t kind) {
    KNNFeedLeavingBase::stopVoicePlayback();
    if (auto friends = FriendsRoutes::kList.make({ownerId_, kind, pageName_})) {
        pushScreen(friends);
    }
}

// Gives the four ids the photo viewer needs: owner, photo, share and sharer. Other rows than
// favourites of type 2 or 22 leave the choice to KNNFeedPhotoPopup.
KNNFeedPhotoRef KNNPublicPageHomeViewController::popupPhotoRef(const KNNNewsFeedItemBase& item) const {
    // A favourite photo or album was shared by the page itself.
    if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item);
        favourite && item.type() == 65531 && (favourite->collectionType() == 2 || favourite->collectionType() == 22)) {
        return {pagePhotoId(favourite->sourceOwnerID()), pagePhotoId(favourite->sourceID()),
                pagePhotoId(favourite->shareID()), pagePhotoId(ownerId_)};
    }
    // The page counts no clicks of promoted photos.
    std::string clickUrl;
    return KNNFeedPhotoPopup::photoRef(item, clickUrl);
}

// Every path returns true, also those that open nothing.
bool KNNPublicPageHomeViewController::popupPhotoView(const std::shared_ptr<ui::View>& imageView,
                                                     const gfx::Rect& fromFrame, const KNNFeedItemPtr& data) {
    // A second tap while a zoom is running is dropped, so that two viewers do not open over each
    // other.
    if (photoPopup_->isRunning() || !data) {
        return true;
    }
    const KNNFeedPhotoRef photo = popupPhotoRef(*data);
    // The viewer cannot be opened without the owner and the photo id, and the zoom has to start
    // from an image view.
    if (!photo.uid || !photo.pid || !std::dynamic_pointer_cast<ui::ImageView>(imageView)) {
        return true;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    // Taken out before the zoom, so that the callback holds copies of the ids and the like data
    // and not the feed row.
    const base::Value likeInfo = data->likeInfoDic();
    photoPopup_->zoom(*view(), imageView, fromFrame, [photo, likeInfo](const gfx::ImagePtr&) {
        if (auto viewer = KNNFeedLeavingBase::withoutBar(
                PhotosRoutes::kPhoto.make({photo.uid, photo.pid, photo.shareId, photo.shareUid, likeInfo}))) {
            KNNFeedLeavingBase::presentOnRoot(viewer, false);
        }
    });
    return true;
}

// --- Sharing and collecting a row of the page home: the page owns what it shows, and the publisher starts with
// the sharer's comment quoted.

namespace {

bool pageShareKindIn(int32_t type, std::initializer_list<int32_t> kinds) {
    return std::find(kinds.begin(), kinds.end(), type) != kinds.end();
}

// A missing text reads as an empty one, which the start forms treat as no quote.
std::string pageShareText(const std::shared_ptr<KNNCustomRichText>& text) {
    return text ? text->richText() : std::string();
}

// How the start text reads: plain "//name: quote", forwarded "转自name: quote" (or "转自name"), or always
// quoting ("//name: " without a quote).
enum class StartForm { None, Plain, Forwarded, AlwaysQuoting };

// Chooses by the row's type how the start text is built and where its quote comes from. A row
// whose class does not fit its type fails the cast and gives an empty quote, not an error.
std::pair<StartForm, std::string> pageShareQuote(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    const auto* shared = dynamic_cast<const KNNNewsFeedShareParts*>(&item);
    // Favourites are settled first, with the comment kept in the favourite itself; without one the
    // Plain form leaves the start text empty.
    if (type == 65531) {
        const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item);
        return {StartForm::Plain, favourite ? pageShareText(favourite->forwardComment()) : std::string()};
    }
    if (pageShareKindIn(type, {503, 504, 2108, 2109})) {
        // A plain status quotes nothing; a forwarded one what the forwarder wrote.
        std::string quote;
        if (pageShareKindIn(type, {504, 2109})) {
            // The home's own status class holds the forwarder's words as its content, while other
            // classes holding share parts have them as forward comments.
            if (const auto* status = dynamic_cast<const KNNUserHomeStatusFeedItemClass*>(&item)) {
                quote = pageShareText(status->content());
            } else if (shared) {
                quote = pageShareText(shared->forwardComments());
            }
        }
        return {StartForm::Forwarded, quote};
    }
    if (pageShareKindIn(type, {102, 103, 104, 111, 2003, 2004, 2009, 2032, 2035, 2036, 8020, 8022, 8025, 8027, 8029})) {
        return {StartForm::Plain, shared ? pageShareText(shared->forwardComments()) : std::string()};
    }
    // Shared links keep the sharer's words in a field of their own, shareComments.
    if (pageShareKindIn(type, {107, 2005, 8001, 8002})) {
        const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(&item);
        return {StartForm::AlwaysQuoting, link ? pageShareText(link->shareComments()) : std::string()};
    }
    if (pageShareKindIn(type, {110, 2006})) {
        return {StartForm::AlwaysQuoting, shared ? pageShareText(shared->forwardComments()) : std::string()};
    }
    return {StartForm::None, std::string()};
}

} // namespace

// Builds the dictionary for the publisher (option 0) and for collecting (option 1), with the same
// start text, ids and names for both.
base::Dictionary KNNPublicPageHomeViewController::shareParams(const KNNNewsFeedItemBase& item, int32_t option) const {
    base::Dictionary params;
    // Sharing carries its statistics in the parameters. For collecting,
    // turnToSharePublisherWithItem records the page, feed id and type itself.
    if (option == 0) {
        params.set("identifier", "share");
        params.set("extra1", KNPageIdentity::pageIDWithSource(*this));
        params.set("extra2", std::to_string(item.feedId()));
        params.set("extra3", std::to_string(item.type()));
        params.set("expand", "");
    }
    const auto [form, quote] = pageShareQuote(item);
    const std::string& name = item.userName();
    std::string start;
    // Ends up as "feedTypeIsShare". Plain and Forwarded set it only when there is a quote;
    // AlwaysQuoting sets it even for an empty one, so a link without a comment by Ann gives
    // "//Ann: " and the flag.
    bool quoting = false;
    switch (form) {
    case StartForm::Plain:
        if (!quote.empty()) {
            start = "//" + name + ": " + quote;
            quoting = true;
        }
        break;
    case StartForm::Forwarded:
        start = "转自" + name + (quote.empty() ? std::string() : ": " + quote);
        quoting = !quote.empty();
        break;
    case StartForm::AlwaysQuoting:
        start = "//" + name + ": " + quote;
        quoting = true;
        break;
    case StartForm::None:
        break;
    }
    // A status is shared as a forward, under keys of its own.
    const bool forward = option == 0 && pageShareKindIn(item.type(), {503, 504, 2108, 2109});
    std::optional<int64_t> id;
    // Where the id comes from depends on the row and on the sub-page shown. A favourite gives its
    // feed id wherever it stands, the news feed gives the source id, and blogs and statuses give
    // the feed id. On other sub-pages no id is sent.
    if (dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
        id = item.feedId();
    } else if (shownPageId_ == kNewsFeedPage) {
        id = item.feedSourceId();
    } else if (shownPageId_ == kBlogsPage || shownPageId_ == kStatusesPage) {
        id = item.feedId();
    }
    if (id) {
        params.set(forward ? "forward_doing_id" : "id", base::Value(*id));
    }
    // The owner sent is the page, even for a row whose own user differs; the row's user appears by
    // name in "user_name" and in the start text.
    params.set(forward ? "forward_owner_id" : "uid", base::Value(ownerId_));
    params.set("forward_comment", start);
    if (quoting) {
        params.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    params.set("publishertype", base::Value(int64_t{5}));
    params.set("user_name", name);
    params.set("source_type", base::Value(int64_t{KNNFeedLeavingBase::shareSourceType(item)}));
    params.set("type", base::Value(int64_t{option}));
    // The key is left out when the row has no such data.
    if (const auto misc = feedMisc(item)) {
        params.set("misc", *misc);
    }
    return params;
}

// Takes a tap on share or collect to the plugin. Option 1 collects; any other option opens the
// publisher.
void KNNPublicPageHomeViewController::turnToSharePublisherWithItem(const KNNFeedItemPtr& item, int32_t option) {
    if (!item) {
        return;
    }
    // The record is written before the plugin is checked, so a tap on collect is counted even when
    // there is no plugin to carry it out.
    if (option == 1) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            "store",
            base::Array{base::Value(KNPageIdentity::pageIDWithSource(*this)),
                        base::Value(std::to_string(item->feedId())), base::Value(std::to_string(item->type())),
                        base::Value("0")},
            "", false);
    }
    if (!plugin_) {
        return;
    }
    const base::Dictionary params = shareParams(*item, option);
    const base::Array arguments{base::Value("com.tessel.tes2"), base::Value(params)};
    if (option == 1) {
        plugin_->collectNewsFeed(arguments, params);
    } else {
        // Voice playback stops for the publisher only; collecting lets it go on.
        KNNFeedLeavingBase::stopVoicePlayback();
        plugin_->publicCommand(arguments, params);
    }
}
