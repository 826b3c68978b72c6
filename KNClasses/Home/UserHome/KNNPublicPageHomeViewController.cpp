#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"

#include "KNClasses/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Components/Alert/KVActionSheet.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNNMoreButton.h"
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeTitle.h"
#include "KNClasses/Home/UserHome/KNUserHomeCoverEditor.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/NewsFeedModel/Cell/KNNFeedLeavingBase.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedListModel.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNameBandTop = 200;
constexpr double kNameBandHeight = 46;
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
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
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
}

bool KNNPublicPageHomeViewController::isOwnPage() const {
    return KCMainUser::getInstance()->isMainUserId(pageId_);
}

void KNNPublicPageHomeViewController::initWithPageId(std::optional<int64_t> pageId) {
    requestPageId_ = -1;
    isUserNameEmpty_ = false;
    const auto main = KCMainUser::getInstance();
    pageId_ = pageId.value_or(main->userId().value_or(0));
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
}

// --- Views

void KNNPublicPageHomeViewController::loadView() {
    KNNavigationViewController::loadView();
    auto skin = KCResManager::getInstance();
    const gfx::Size screen = gfx::Screen::size();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    const double top = navBar() ? navBar()->frame().maxY() : 44;
    const auto views = KNUserHomeParts::buildScrollViews(*view(), top, kCoverHeight, kCoverHeight - kCollapseOffset,
                                                         overlayView(), self<ui::ScrollViewDelegate>());
    backScrollView_ = views.back;
    contentScrollView_ = views.content;
    tableView_ = views.table;
    const double contentHeight = contentScrollView_->bounds().height();
    buildHeader();
    view()->addSubview(backScrollView_);
    backScrollView_->setContentSize(gfx::Size(screen.width, kCoverHeight + contentHeight));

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
    getUserInfo(true);
}

void KNNPublicPageHomeViewController::buildHeader() {
    auto skin = KCResManager::getInstance();
    const double width = backScrollView_->bounds().width();
    userCoverView_ = KVUICover::create(gfx::Rect(0, 0, width, kCoverHeight));
    if (const auto pattern = skin->imageForKey("cover_heard")) {
        userCoverView_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    backScrollView_->addSubview(userCoverView_);
    coverEditor_ = KNUserHomeCoverEditor::create(userCoverView_, view());
    refreshHeader_ = KVRefreshTableHeaderView::create(gfx::Rect(0, -kCoverHeight, width, kCoverHeight));
    refreshHeader_->setDelegate(self<KVRefreshTableHeaderDelegate>());
    backScrollView_->addSubview(refreshHeader_);

    nameBand_ = ui::View::create(gfx::Rect(0, kNameBandTop, width, kNameBandHeight));
    nameBand_->setTag(kNameBandTag);
    nameBand_->setBackgroundColor(skin->colorForKey("35aProfilePageNameLabelBG").value_or(gfx::Color::white(1, 0.9)));
    metrixButton_ = KNNMetrixCodeHandler::sharedHandler().miniMetrixIconWithUserId(pageId_, pageName_);
    metrixButton_->setFrame(gfx::Rect(width - 36, 10, 26, 26));
    nameBand_->addSubview(metrixButton_);
    nameLabel_ = ui::Label::create(gfx::Rect(kNameLabelX, 5, 0, 30));
    nameLabel_->setTag(kNameLabelTag);
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setTextColor(gfx::Color::rgb255(66, 70, 71));
    skin->setLabel(nameLabel_.get(), "35ProfilePageNameLabel");
    nameLabel_->setFont(gfx::Font::systemFont(19));
    nameLabel_->setTextAlignment(gfx::TextAlignment::Left);
    nameLabel_->setText(pageName_);
    nameBand_->addSubview(nameLabel_);
    backScrollView_->addSubview(nameBand_);

    headFrame_ = ui::ImageView::create(gfx::Rect(9, 162, 82, 82));
    headFrame_->setTag(kHeadFrameTag);
    headFrame_->setImage(skin->imageForKey("cover_head_profile"));
    backScrollView_->addSubview(headFrame_);
    headView_ = KNUserHead::create(gfx::Rect(15, 168, 70, 70));
    headView_->setTag(kHeadTag);
    headView_->setUserInteractionEnabled(true);
    headView_->setImageWithResetURL(mainurl_, gfx::Size(), skin->imageForKey("main_head_profile"));
    backScrollView_->addSubview(headView_);
    headTouchView_ = KNUserHomeParts::headTouchLayer(false, self<KNCatalogHeaderViewDelegate>());
    headView_->addSubview(headTouchView_);
    updataUserInfo(false);
}

void KNNPublicPageHomeViewController::touchBeginWithHeaderView(KNCatalogHeaderView& header) {
    KNUserHomeParts::shadeHead(header);
}

void KNNPublicPageHomeViewController::touchCancelWithHeaderView(KNCatalogHeaderView& header) {
    KNUserHomeParts::unshadeHead(header);
}

void KNNPublicPageHomeViewController::touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) {
    KNUserHomeParts::unshadeHead(header);
    if (!isInside) {
        return;
    }
    auto page = KNBaseViewController::make<KNNUserHomeHeadViewController>();
    page->initWithUserId(pageId_, headView_->image());
    if (const auto app = KSAppDelegate::shared()) {
        app->presentModelViewController(page, 5);
    }
}

void KNNPublicPageHomeViewController::viewWillDisappear(bool animated) {
    KNNFeedLeavingBase::stopVoicePlayback();
    KNNavigationViewController::viewWillDisappear(animated);
}

void KNNPublicPageHomeViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    if (!backScrollView_) {
        return;
    }
    if (const auto band = manager.colorForKey("35aProfilePageNameLabelBG")) {
        nameBand_->setBackgroundColor(*band);
    }
    manager.setLabel(nameLabel_.get(), "35ProfilePageNameLabel");
    nameLabel_->setFont(gfx::Font::systemFont(19));
    headFrame_->setImage(manager.imageForKey("cover_head_profile"));
    if (const auto& bar = navBar(); bar && !bar->extendButtons().empty()) {
        bar->extendButtons().back()->setImage(manager.imageForKey("navigationbar_btn_more"), ui::ControlStateNormal);
        bar->extendButtons().back()->setImage(manager.imageForKey("navigationbar_btn_more_hl"),
                                              ui::ControlStateHighlighted);
    }
    if (const auto background = manager.colorForKey("38aFriendListBackgroundColor")) {
        backScrollView_->setBackgroundColor(*background);
        contentScrollView_->setBackgroundColor(*background);
        tableView_->setBackgroundColor(*background);
    }
    tableView_->reloadData();
}

// --- Header

void KNNPublicPageHomeViewController::setMoreBtnEnabled(bool enabled) {
    if (const auto& bar = navBar(); bar && !bar->extendButtons().empty()) {
        bar->extendButtons().back()->setEnabled(enabled);
    }
}

void KNNPublicPageHomeViewController::getUserInfo(bool changePage) {
    usererror_.reset();
    if (coverEditor_) {
        coverEditor_->getCoverURL(pageId_, false);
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
                                                 {"page_id", base::Value(pageId_)},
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
    setMoreBtnEnabled(false);
    fanRequest_ = KCBaseRequest::create();
    fanRequest_->setAutoShowError(false);
    std::weak_ptr<KNNPublicPageHomeViewController> weak = self<KNNPublicPageHomeViewController>();
    const auto done = [](KNNPublicPageHomeViewController& home) {
        home.followInFlight_ = false;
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
            home.showSimpleHUD(follow ? "关注成功" : "已取消关注");
            if (follow && home.requestFriendBtn_) {
                // The fan-only page opens to its new fan.
                home.requestFriendBtn_->removeFromSuperview();
                home.requestFriendBtn_ = nullptr;
                home.getUserInfo(true);
            }
        }));
    fanRequest_->setOnError(base::bindWeak(weak, [done](KNNPublicPageHomeViewController& home, const KCError& error) {
        done(home);
        home.showSimpleHUD(error.titleForError());
    }));
    fanRequest_->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())},
                                            {"page_id", base::Value(pageId_)}},
                           follow ? "page/becomeFan" : "page/quitFans");
}

// --- Scrolling and refresh

void KNNPublicPageHomeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (!backScrollView_) {
        return;
    }
    KNUserHomeParts::followScroll(scrollView, backScrollView_, *contentScrollView_, tableView_.get(), kCollapseOffset);
    if (&scrollView == backScrollView_.get() && refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDidScroll(*backScrollView_);
    }
}

void KNNPublicPageHomeViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (&scrollView == backScrollView_.get() && refreshHeader_) {
        refreshHeader_->kvRefreshScrollViewDidEndDragging(*backScrollView_);
    }
    if (!decelerate) {
        scrollViewDidEndDecelerating(scrollView);
    }
}

void KNNPublicPageHomeViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (!isLoadMoreEnable_ || pageIsLoading_) {
        return;
    }
    if (scrollView.contentOffset().y + scrollView.bounds().height() >= scrollView.contentSize().height) {
        loadNextPage();
    }
}

void KNNPublicPageHomeViewController::loadNextPage() {
    if (!isLoadMoreEnable_ || pageIsLoading_) {
        return;
    }
    if (shownPageId_ == kAlbumsPage && albumModel_) {
        albumModel_->loadWithUid(pageId_, true);
        if (moreBtn_) {
            moreBtn_->showIndicator();
        }
        return;
    }
    if (getMoreButton_ && !getMoreButton_->isLoading()) {
        getMoreButton_->showIndicator();
    } else if (!getMoreButton_) {
        startLoadingAction();
    }
}

void KNNPublicPageHomeViewController::startLoadingAction() {
    if (pageIsLoading_) {
        return;
    }
    if (shownPageId_ == kNewsFeedPage && newsFeedListModel_) {
        newsFeedListModel_->loadMore(true, true);
    } else if (isTimelinePage(shownPageId_) && userHomeModel_) {
        userHomeModel_->loadMore(true, true);
    }
}

void KNNPublicPageHomeViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    isDragRefreshing_ = true;
    KNNFeedLeavingBase::stopVoicePlayback();
    getUserInfo(true);
    header.setState(2);
}

bool KNNPublicPageHomeViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    return pageIsLoading_;
}

std::shared_ptr<ui::ScrollView>
KNNPublicPageHomeViewController::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) {
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    pageIsLoading_ = false;
    finishRefresh();
    return backScrollView_;
}
