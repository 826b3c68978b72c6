#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"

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

namespace {

constexpr double kNameBandTop = 200;
constexpr double kNameLabelX = 97;
constexpr double kFollowButtonHeight = 47;
constexpr std::string_view kDefaultFigurePath = "/wap/figure/";

std::string textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return value.isNumber() ? std::to_string(value.asInt64().value_or(0)) : std::string();
}

} // namespace

KNNPublicPageHomeViewController::KNNPublicPageHomeViewController() {
    setExtendItemsCode(kMenuCode);
    setCurrentExtendItemIndex(0);
}

KNNPublicPageHomeViewController::~KNNPublicPageHomeViewController() {
    if (fanRequest_) {
        fanRequest_->cancelRequest();
    }
}

void KNNPublicPageHomeViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNNPublicPageHomeViewController>(std::string(kClassName));
    screenClass.initialisers.emplace("initWithPageId:", [](const base::Array& arguments) {
        auto screen = KNBaseViewController::make<KNNPublicPageHomeViewController>();
        const base::Value id = arguments.empty() ? base::Value() : arguments.front();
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
    if (!path || !path->contains("pageId")) {
        return nullptr;
    }
    auto screen = KNBaseViewController::make<KNNPublicPageHomeViewController>();
    screen->initWithPageId(NSDictionaryKNAdditions::longLongForKey(base::Value(*path), "pageId", 0));
    return screen;
}

bool KNNPublicPageHomeViewController::isOwnPage() const {
    return KCMainUser::getInstance()->isMainUserId(ownerId_);
}

void KNNPublicPageHomeViewController::initWithPageId(std::optional<int64_t> pageId) {
    requestPageId_ = -1;
    isUserNameEmpty_ = false;
    const auto main = KCMainUser::getInstance();
    ownerId_ = pageId.value_or(main->userId().value_or(0));
    if (!pageId || isOwnPage()) {
        mainurl_ = main->headurl().value_or("");
        pageName_ = main->userName().value_or("");
        std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
        ownInfoObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationGetUserInfoSuccess, [weak](const base::Notification&) {
                if (const auto home = weak.lock()) {
                    home->getUserInfo(false);
                }
            });
    }
    setCurrentExtendItemIndex(0);
    setExtendItemsCode(kMenuCode);
}

void KNNPublicPageHomeViewController::initWithParams(const base::Value& params) {
    const char* key = params.find("pid").isNull() ? "pageId" : "pid";
    initWithPageId(NSDictionaryKNAdditions::longLongForKey(params, key, 0));
    isFromNotify_ = params.find("isFromNotify").asBool().value_or(false);
}

// --- Views

void KNNPublicPageHomeViewController::loadView() {
    KNNavigationViewController::loadView();
    auto skin = KCResManager::getInstance();
    buildPages(false);
    getPluginInstance();
    const double width = backScrollView_->bounds().width();
    metrixButton_ = KNNMetrixCodeHandler::sharedHandler().miniMetrixIconWithUserId(ownerId_, pageName_);
    metrixButton_->setFrame(gfx::Rect(width - 36, 10, 26, 26));
    nameBlock_->addSubview(metrixButton_);
    nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
    nameLabel_->setText(pageName_);
    headView_->setImageWithResetURL(mainurl_, gfx::Size(), skin->imageForKey("main_head_profile"));
    updataUserInfo(false);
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
        bar->cleanExtendButtons();
        if (!isOwnPage()) {
            std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
            bar->addExtendButtonWithTarget(
                base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, ui::Control&) { home.morebtnClick(); }),
                skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"),
                kMoreButtonTag);
            fillMoreList();
        }
    }
    if (isFromNotify_) {
        setCurrentExtendItemIndex(6);
    }
    reloadExtendsItems();
    if (const auto& bar = navBar()) {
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
    getUserInfo(true);
    if (isOwnPage()) {
        // The menu's header and the school networks follow the page's own account.
        base::NotificationCenter::defaultCenter().post(kNotificationCoverChangeSuccess);
        base::NotificationCenter::defaultCenter().post(kSchoolNameChanged);
    }
}

void KNNPublicPageHomeViewController::viewWillAppear(bool animated) {
    KNNHomePagesViewController::viewWillAppear(animated);
    if (isViewLoaded()) {
        photoPopup_->shrink(*view());
    }
}

std::shared_ptr<KNUserHomeCoverEditor> KNNPublicPageHomeViewController::makeCoverEditor() {
    return KNNPublicPageCoverEditor::create(userCoverView_, view(), self<KNNPublicPageCoverHost>());
}

// --- Cover

void KNNPublicPageHomeViewController::coverDidUpdate(float offset) {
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
    if (const auto app = KSAppDelegate::shared()) {
        app->presentModelViewController(page, 5);
    }
}

void KNNPublicPageHomeViewController::changeSkinAction(KCResManager& manager) {
    KNNHomePagesViewController::changeSkinAction(manager);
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

void KNNPublicPageHomeViewController::getUserInfo(bool changePage) {
    usererror_.reset();
    if (coverEditor_) {
        coverEditor_->getCoverURL(ownerId_, isOwnPage());
    }
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    userInfoRequest_ = KCBaseRequest::create();
    userInfoRequest_->setAutoShowError(false);
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    userInfoRequest_->setOnCompletion(
        base::bindWeak(weak, [changePage](KNNPublicPageHomeViewController& home, const base::Value& reply) {
            home.applyHeader(reply, changePage);
        }));
    userInfoRequest_->setOnError(base::bindWeak(weak, [](KNNPublicPageHomeViewController& home, const KCError& error) {
        home.isClose_ = error.code() == kClosedPageCode;
        if (home.isClose_) {
            if (const auto& bar = home.navBar()) {
                bar->setExtendButtonsEnable(false);
            }
        }
        home.showLoadFailure(&error);
        home.isDragRefreshing_ = false;
    }));
    if (isContentEmpty() && !isDragRefreshing_) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
    userInfoRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                                 {"page_id", base::Value(ownerId_)},
                                                 {"fields", base::Value("base_info")},
                                                 {"head_url_switch", base::Value(int64_t{31})}},
                                "page/getInfo");
}

void KNNPublicPageHomeViewController::applyHeader(const base::Value& reply, bool changePage) {
    pageName_ = textOf(reply.find("page_name"));
    if (pageName_.empty()) {
        pageName_ = " ";
    }
    nameKnown_ = true;
    mainurl_ = textOf(reply.find("head_url"));
    flexurl_.clear();
    isFan_ = KNUserHomeParts::flag(reply, "is_fan");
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

void KNNPublicPageHomeViewController::fillMoreList() {
    moreList_.clear();
    if (!isOwnPage()) {
        moreList_.emplace_back(std::string(isFan_ ? kUnfollowTitle : kFollowTitle), !isFan_);
    }
}

void KNNPublicPageHomeViewController::updataUserInfo(bool openPage) {
    metrixButton_->setUserName(pageName_);
    fillMoreList();
    auto skin = KCResManager::getInstance();
    if (!mainurl_.empty()) {
        headView_->setImageWithResetURL(mainurl_, gfx::Size(), skin->imageForKey("main_head_profile"));
    } else if (!flexurl_.empty()) {
        headView_->setImageWithResetURL(flexurl_, gfx::Size(200, 200), nullptr);
    }
    nameLabel_->setText(pageName_);
    nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
    // The name ends where the QR button begins.
    const double room = backScrollView_->bounds().width() - kNameLabelX - 10 - metrixButton_->frame().width();
    const double needed = gfx::TextMeasure::sizeOfLine(pageName_, nameLabel_->font()).width;
    gfx::Rect frame = nameLabel_->frame();
    frame.size.width = std::min(needed, room);
    nameLabel_->setFrame(frame);
    if (!nameKnown_ || (isOwnPage() && !openPage)) {
        return;
    }
    if (isFromNotify_) {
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
    if (const auto& bar = navBar(); bar && bar->isExpand()) {
        bar->setIsExpand(false);
        return;
    }
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    for (const auto& [title, follow] : moreList_) {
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

void KNNPublicPageHomeViewController::changeFan(bool follow) {
    if (followInFlight_) {
        return;
    }
    followInFlight_ = true;
    if (follow) {
        KNNFeedLeavingBase::stopVoicePlayback();
    }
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
    const auto done = [](KNNPublicPageHomeViewController& home) {
        home.followInFlight_ = false;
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
                home.showSimpleHUD(follow ? "关注失败" : "取消关注失败");
                return;
            }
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
        done(home);
        home.showSimpleHUD(error.titleForError());
    }));
    fanRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                            {"page_id", base::Value(ownerId_)}},
                           follow ? "page/becomeFan" : "page/quitFans");
}
