/*
 * Runs a member's home: it fetches the profile, picks the sub-page to open from it, and keeps the
 * header, the bar buttons and the "more" menu in step with whether the home is the user's own, a
 * friend's or a stranger's. Control runs from initWithUserId through loadView to getUserInfo,
 * whose reply goes to applyProfile. The menu, moreList_, is shared state: buildOwnBarButtons or
 * buildMoreList fills it, morebtnClick shows it, and the replies handled in changeRelation rewrite
 * it. Request callbacks hold the home weakly, so a reply that outlives it does nothing.
 */
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"

#include "KCCommon/KCProfileGetInfoRequest.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Home/KNNMetrixCodeHandler.h"
#include "KNClasses/Home/UserHome/KNNChangeHeadViewOperation.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNUserHomeHeadViewController.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCPublishPost.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <algorithm>
#include <optional>

KNNUserHomeViewController::KNNUserHomeViewController() = default;

KNNUserHomeViewController::~KNNUserHomeViewController() = default;

// Has to run before anything opens the home by its class name. A home made that way has no member
// yet, which loadView makes up for.
void KNNUserHomeViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNUserHomeViewController>(std::string(kClassName)));
}

// With nobody signed in the right side is 0, so a home whose owner is still 0 counts as the own
// one.
bool KNNUserHomeViewController::isOwnHome() const {
    return ownerId_ == KCMainUser::sharedInstance()->userId().value_or(0);
}

// The owner is set first because isOwnHome, which picks the menu and its selected entry below,
// compares against it. Passing the signed-in member's own id also gives an own home, but with
// requestPageId_ 0 instead of -1; the difference shows when the profile request fails, since
// getUserInfo opens the timeline just for a negative value.
void KNNUserHomeViewController::initWithUserId(std::optional<int64_t> userId) {
    ownerId_ = userId.value_or(KCMainUser::sharedInstance()->userId().value_or(0));
    // The own home made without a member has asked for no page yet, and says so apart from the others.
    requestPageId_ = userId ? 0 : -1;
    setExtendItemsCode(isOwnHome() ? kOwnItems : kOtherItems);
    setCurrentExtendItemIndex(isOwnHome() ? 0 : 1);
    if (isOwnHome()) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10239");
    }
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    // A status the member published comes back from the send queue: show it.
    postObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kPostTypeWebViewNotification, [weak](const base::Notification&) {
            // Loads again whichever sub-page was last asked for, not just the statuses. Before a
            // page has been asked for, loadTimeline does nothing.
            if (const auto home = weak.lock(); home && home->isOwnHome() && home->isViewLoaded()) {
                home->loadTimeline();
            }
        });
}

void KNNUserHomeViewController::initWithParams(const base::Value& params) {
    const int64_t fid = NSDictionaryKNAdditions::longLongForKey(params, "fid", 0);
    // A fid of 0 counts as no member given, so both a missing and a zero fid open the signed-in
    // member's home.
    initWithUserId(fid != 0 ? std::optional<int64_t>(fid) : std::nullopt);
    // Has to be known before getUserInfo runs, because it selects the type the profile is
    // requested with.
    setIsNeedShowNearbyUserProfile(HomeRoutes::UserHome::fromValue(params).fromNearby);
}

// Turns an existing home into another member's. The models are dropped so that nothing of the
// former member is shown, and requestPageId_ goes to -1 even when initWithUserId has just set it
// to 0.
void KNNUserHomeViewController::refreshWithParams(const base::Value& params) {
    initWithParams(params);
    // Used up by applyProfile, which then selects the menu entry for the new relation and starts a
    // refresh.
    isFirstRefreshWithData_ = true;
    nameKnown_ = false;
    newsFeedListModel_ = nullptr;
    profileModel_ = nullptr;
    visitorModel_ = nullptr;
    albumModel_ = nullptr;
    userHomeModel_ = nullptr;
    requestPageId_ = -1;
    shownPageId_ = 0;
    moreList_.clear();
    // Without a view there is nothing to redraw; loadView will build the header and ask for the
    // profile itself.
    if (isViewLoaded()) {
        clearExpiredData();
        tableView_->reloadData();
        // Own home or not may have changed with the member: its menu, bar and entry.
        statusButton_->setHidden(!isOwnHome());
        headTouchView_->setTag(isOwnHome() ? KNUserHomeParts::kOwnHeadTouchTag : KNUserHomeParts::kOtherHeadTouchTag);
        nameLabel_->setText(" ");
        loadNavBarExtendButton();
        // False because on the own home the pending first refresh selects the page; the reply need
        // not change it as well.
        getUserInfo(false);
    }
}

const base::Array& KNNUserHomeViewController::statuses() const {
    // Static because the method returns a reference, which must stay valid after the call when
    // there are no statuses to give.
    static const base::Array none;
    return userHomeModel_ && userHomeModel_->pageId() == kStatusesPage ? userHomeModel_->entries() : none;
}

void KNNUserHomeViewController::loadTimeline() {
    // Both 0 and -1 mean that no sub-page has been asked for yet, so there is nothing to load
    // again.
    if (requestPageId_ > 0) {
        // Loaded again although it is the page asked for.
        isUserNameEmpty_ = true;
        changePage(requestPageId_);
    }
}

// The order matters: buildHeader measures backScrollView_ and adds to nameBlock_ without creating
// either, so both must exist by then. The bar is raised after the pages and the header so that
// they do not cover it. The profile is requested last, since its reply writes to the header's
// views.
void KNNUserHomeViewController::loadView() {
    // Opened by its name alone (the menu's head): the signed-in member's own home.
    if (ownerId_ == 0) {
        initWithUserId(std::nullopt);
    }
    KNNavigationViewController::loadView();
    buildPages(isOwnHome());
    setTableViewDelegate(true);
    buildHeader();
    if (const auto& bar = navBar()) {
        view()->bringSubviewToFront(bar);
    }
    loadNavBarExtendButton();
    // Nothing to offer until a sub-page has loaded.
    enableMoreButton(false);
    getPluginInstance();
    getUserInfo(true);
}

// Fits the bar to the kind of home. The own home gets a button for the chosen sub-page plus
// "more"; if the index lies outside the menu, page 0 is passed and just "more" appears. Another
// member's home gets "more" alone. Old buttons are removed first, so repeated calls do not pile
// them up.
void KNNUserHomeViewController::loadNavBarExtendButton() {
    reloadExtendsItems();
    if (isOwnHome()) {
        const auto& items = extendItems();
        buildOwnBarButtons(currentExtendItemIndex() < items.size() ? items[currentExtendItemIndex()]->ID : 0);
    } else if (const auto& bar = navBar()) {
        auto skin = KCResManager::sharedInstance();
        std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
        bar->cleanExtendButtons();
        bar->addExtendButtonWithTarget(
            base::bindWeak(weak, [](KNNUserHomeViewController& home, ui::Control&) { home.morebtnClick(); }),
            skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"),
            kMoreButtonTag);
    }
}

void KNNUserHomeViewController::buildHeader() {
    auto skin = KCResManager::sharedInstance();
    const double width = backScrollView_->bounds().width();
    // The name is known this early just for the signed-in member; for others it is empty until
    // applyProfile sets it.
    metrixButton_ = KNNMetrixCodeHandler::sharedHandler().miniMetrixIconWithUserId(
        ownerId_, KCMainUser::sharedInstance()->isMainUserId(ownerId_)
                      ? KCMainUser::sharedInstance()->userName().value_or("")
                      : std::string());
    metrixButton_->setHidden(isNeedShowNearbyUserProfile_);
    nameBlock_->addSubview(metrixButton_);
    // The name takes what is left after its start at 97, a margin of 10, the QR button and 90 for
    // the status button. With a width of 320 and a QR button 30 wide that is 320 - 97 - 10 - 30 -
    // 90 = 93. The 90 is kept free even while the status button is hidden, because a change of
    // member can show it.
    nameLabel_->setFrame(gfx::Rect(97, 10.75, width - 97 - 10 - metrixButton_->width() - 90, 22));
    // Left of the QR button.
    statusButton_ = ui::Button::create(gfx::Rect(metrixButton_->frame().x() - 8 - 80, 9, 80, 28));
    statusButton_->setTitle(std::string(kStatusEntryTitle), ui::ControlStateNormal);
    statusButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(14));
    statusButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    statusButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"),
                                      ui::ControlStateNormal);
    statusButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                      ui::ControlStateHighlighted);
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    statusButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNNUserHomeViewController& home, ui::Control&) { home.statusbtnClick(); }));
    // Made for every home and merely hidden on others, so that refreshWithParams can switch it
    // when the member changes.
    statusButton_->setHidden(!isOwnHome());
    nameBlock_->addSubview(statusButton_);
    if (isOwnHome()) {
        // The own head is shown at once from the signed-in user's data; applyProfile replaces it
        // when the profile brings a head address.
        headView_->setImageWithResetURL(KCMainUser::sharedInstance()->headurl().value_or(""), gfx::Size(),
                                        skin->imageForKey("main_head_profile"));
    }
    userCoverView_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        // Asked at the tap rather than when the target is added, because the same view serves the
        // next member after refreshWithParams.
        if (const auto home = weak.lock(); home && home->isOwnHome()) {
            home->coverEditor_->editCover();
        }
    });
}

void KNNUserHomeViewController::headTapped() {
    // The member may have changed since the layer was made: the home decides, not the tag.
    if (isOwnHome()) {
        changeUserPic();
    } else {
        showLargeHead();
    }
}

void KNNUserHomeViewController::changeSkinAction(KCResManager& manager) {
    KNNHomePagesViewController::changeSkinAction(manager);
    // A skin change can come before the view is loaded, when there are no header or bar buttons to
    // restyle.
    if (!backScrollView_) {
        return;
    }
    if (isOwnHome()) {
        const auto& items = extendItems();
        // With the chosen item out of the menu nothing more changes.
        if (currentExtendItemIndex() >= items.size()) {
            return;
        }
        // Rebuilds the buttons with the new images, which also resets moreList_ to the entries of
        // the chosen page.
        buildOwnBarButtons(items[currentExtendItemIndex()]->ID);
    } else if (const auto& bar = navBar(); bar && !bar->extendButtons().empty()) {
        // Here "more" is the single button loadNavBarExtendButton added, so swapping its two
        // images is enough and its target stays.
        bar->extendButtons().back()->setImage(manager.imageForKey("navigationbar_btn_more"), ui::ControlStateNormal);
        bar->extendButtons().back()->setImage(manager.imageForKey("navigationbar_btn_more_hl"),
                                              ui::ControlStateHighlighted);
    }
}

// Asks for the profile and cover of the current owner. changePage matters for the own home alone:
// applyProfile picks a page for other members whatever its value.
void KNNUserHomeViewController::getUserInfo(bool changePage) {
    usererror_.reset();
    coverEditor_->getCoverURL(ownerId_, isOwnHome());
    if (userInfoRequest_) {
        // An earlier request may be for the previous member, and its reply would overwrite
        // profile_ with the wrong person's data.
        userInfoRequest_->cancelRequest();
    }
    userInfoRequest_ = KCBaseRequest::create();
    userInfoRequest_->setAutoShowError(false);
    const int32_t type =
        isNeedShowNearbyUserProfile_ ? KCProfileGetInfoRequest::kNearbyHomeType : KCProfileGetInfoRequest::kHomeType;
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"uid", base::Value(std::to_string(ownerId_))},
                            {"type", base::Value(std::to_string(type))},
                            {"head_url_switch", base::Value(int64_t{31})}};
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    userInfoRequest_->setOnCompletion(
        base::bindWeak(weak, [changePage](KNNUserHomeViewController& home, const base::Value& reply) {
            home.profile_ = reply;
            home.applyProfile(changePage);
        }));
    userInfoRequest_->setOnError([weak](const KCError& error) {
        const auto home = weak.lock();
        // A home already reduced to the nearby form keeps what it shows and reports no error. The
        // flag is set by applyProfile, so a failure of the very first request is still shown.
        if (!home || home->isNearbyUserHome_) {
            return;
        }
        home->showLoadFailure(&error);
        home->isDragRefreshing_ = false;
        // Nothing was asked for yet, so the timeline is opened even without a profile. With 0 or a
        // real page the page is left alone.
        if (home->requestPageId_ < 0) {
            home->changePage(kTimelinePage);
        }
    });
    // The loading overlay is for an empty page; it would hide existing content, and a pull to
    // refresh has its own indicator.
    if (isContentEmpty() && !isDragRefreshing_) {
        setOverlayStatus(KNOverlayView::kStatusLoading);
    }
    userInfoRequest_->sendQuery(params, KCProfileGetInfoRequest::kMethod);
}

// Spreads a new profile over the home. The steps build on each other: isFriend_ is read before the
// page is chosen, the profile model is filled before the profile page may open, and the nearby
// flags are settled last because they take away entries the menu has just been given.
void KNNUserHomeViewController::applyProfile(bool changePage) {
    auto skin = KCResManager::sharedInstance();
    const std::string name(profile_.find("user_name").asString().value_or(" "));
    nameKnown_ = true;
    nameLabel_->setText(name.empty() ? " " : name);
    metrixButton_->setUserId(ownerId_);
    metrixButton_->setUserName(name);
    isFriend_ = KNUserHomeParts::flag(profile_, "is_friend");
    // The head: a real head photo over the server's default figure.
    const std::string head = KNUserHomeParts::headURL(profile_);
    if (!head.empty()) {
        headView_->setImageWithResetURL(head, gfx::Size(70, 70), skin->imageForKey("main_head_profile"));
    }
    // Also filled while the first page is undecided, because a stranger's home is about to open on
    // the profile page.
    if (requestPageId_ == kProfilePage || !firstPageDecided_) {
        if (!profileModel_) {
            profileModel_ = KNNProfileModel::create();
            profileModel_->addDelegate(listeners().models);
        }
        profileModel_->parseData(profile_);
    }
    if (userHomeModel_) {
        userHomeModel_->setOwner(name, head);
    }
    // The sub-page: own home its chosen one, a friend the timeline, a stranger the profile.
    if (isOwnHome()) {
        if (changePage) {
            const auto& items = extendItems();
            const int32_t chosen =
                currentExtendItemIndex() < items.size() ? items[currentExtendItemIndex()]->ID : kTimelinePage;
            // The qualifier is needed because the parameter changePage hides the method of that
            // name. A page already asked for wins: with requestPageId_ 0 or -1 the menu's chosen
            // entry opens, with kAlbumsPage the albums stay.
            this->changePage(requestPageId_ < 1 ? chosen : requestPageId_);
        }
    } else if (isFriend_) {
        this->changePage(requestPageId_ == 0 ? kTimelinePage : requestPageId_);
    } else if (firstPageDecided_) {
        this->changePage(requestPageId_);
    } else {
        setTitle("资料");
        this->changePage(kProfilePage);
        const int32_t index = extendItemIndexForID(kProfilePage);
        // Entry 2 is the fallback when the menu lists no profile page; the first refresh below
        // also uses 2 for a stranger.
        setCurrentExtendItemIndex(index >= 0 ? static_cast<uint32_t>(index) : 2);
    }
    buildMoreList();
    // A stranger from the nearby list gets the reduced bar, once.
    const bool nearby = !isFriend_ && !isOwnHome() && isNeedShowNearbyUserProfile_;
    if (!isFriend_ && !isOwnHome()) {
        isNearbyUserHome_ = nearby || isNearbyUserHome_;
    } else {
        isNearbyUserHome_ = false;
        isNeedShowNearbyUserProfile_ = false;
    }
    metrixButton_->setHidden(isNeedShowNearbyUserProfile_);
    if (isNearbyUserHome_ && navBar()) {
        setTitle("附近的人");
        navBar()->setExpandEnable(false);
        // Empties what buildMoreList has just made. From now on buildMoreList returns early, and
        // morebtnClick offers its single block entry instead.
        moreList_ = {};
    }
    if (!isNearbyUserHome_ && isFirstRefreshWithData_) {
        // Cleared before the refresh is triggered, so that a profile reply brought by that refresh
        // does not start another one.
        isFirstRefreshWithData_ = false;
        const uint32_t index = isOwnHome() ? 0 : isFriend_ ? 1 : 2;
        selectExtendIndex(index);
        kvRefreshTableHeaderDidTriggerRefresh(*refreshHeader_);
    }
}

void KNNUserHomeViewController::showLargeHead() {
    auto page = KNBaseViewController::make<KNNUserHomeHeadViewController>();
    // Hands over the head already on screen, so the large view has a picture to start with.
    page->initWithUserId(ownerId_, headView_->image());
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(page, 5);
    }
}

void KNNUserHomeViewController::changeUserPic() {
    // Not while a new cover is being placed.
    if (coverEditor_ && coverEditor_->isCoverChange()) {
        return;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    // Kept in a member so that the helper lives until it reports back; pickPhotoFinished lets it
    // go.
    photoHelper_ = std::make_shared<KNPickPhotoHelper>(3);
    photoHelper_->setDelegate(self<KNPickPhotoHelperDelegate>());
    photoHelper_->pickPhotoWithSoureType(KNPickPhotoHelper::kSourceLibrary);
}

void KNNUserHomeViewController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value&) {
    photoHelper_ = nullptr;
    // Without an image there is nothing to upload, and the head stays as it is.
    if (image) {
        uploadHeader(image);
    }
}

void KNNUserHomeViewController::uploadHeader(const gfx::ImagePtr& image) {
    KNNFeedLeavingBase::stopVoicePlayback();
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    // The callback handles a failure alone, as a short message; a successful upload changes
    // nothing on the home here.
    KNNChangeHeadViewOperation::uploadHead(
        image, KCPostState::kItemPhoto, base::bindWeak(weak, [](KNNUserHomeViewController& home, const KCError& error) {
            home.showSimpleHUD(error.titleForError());
        }));
}

// Makes the menu of another member's home from profile_ and isFriend_. The own home is left out
// because buildOwnBarButtons fills its menu, the nearby home because its menu must stay empty.
void KNNUserHomeViewController::buildMoreList() {
    if (isOwnHome() || isNearbyUserHome_) {
        return;
    }
    // A stranger's entries are made once; later loads keep what the relation actions wrote.
    if (!isFriend_ && !moreList_.empty() && firstPageDecided_ && moreList_.front().second == Action::AddFriend) {
        return;
    }
    moreList_.clear();
    if (isFriend_) {
        moreList_.push_back(KNUserHomeParts::flag(profile_, "is_focus_friend")
                                ? std::pair{std::string("取消特别关注"), Action::RemoveFocus}
                                : std::pair{std::string("加为特别关注"), Action::AddFocus});
        moreList_.push_back({"解除好友关系", Action::RemoveFriend});
    } else {
        // Must stay the first entry, since the test above recognises a stranger's list by it.
        moreList_.push_back({"加为好友", Action::AddFriend});
    }
    moreList_.push_back(KNUserHomeParts::flag(profile_, "in_block_list")
                            ? std::pair{std::string("移出黑名单"), Action::RemoveFromBlockList}
                            : std::pair{std::string("加入黑名单"), Action::AddToBlockList});
}

// Gives the action that suits the sub-page a button of its own and puts the others in the menu. On
// the blogs page, for instance, writing a blog is the button and status, photo and check-in are
// the menu; a page without a button of its own gets all four in the menu. Without a bar the menu
// is left unchanged too.
void KNNUserHomeViewController::buildOwnBarButtons(int32_t pageId) {
    const auto& bar = navBar();
    if (!bar) {
        return;
    }
    auto skin = KCResManager::sharedInstance();
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    const auto button = [&](std::string_view image, Action action) {
        bar->addExtendButtonWithTarget(
            base::bindWeak(weak, [action](KNNUserHomeViewController& home, ui::Control&) { home.run(action); }),
            skin->imageForKey(std::string(image)), skin->imageForKey(std::string(image) + "_hl"));
    };
    bar->cleanExtendButtons();
    const std::pair<std::string, Action> status{"发状态", Action::Status}, photo{"传照片", Action::Photo},
        checkIn{"报到", Action::CheckIn}, blog{"写日志", Action::Blog};
    switch (pageId) {
    case kAlbumsPage:
        button("navigationbar_btn_camera", Action::Photo);
        moreList_ = {status, checkIn, blog};
        break;
    case kBlogsPage:
        button("navigationbar_log", Action::Blog);
        moreList_ = {status, photo, checkIn};
        break;
    case kStatusesPage:
        button("navigationbar_btn_status", Action::Status);
        moreList_ = {photo, checkIn, blog};
        break;
    default:
        moreList_ = {status, photo, checkIn, blog};
        break;
    }
    // Added after the page's button, so "more" is the last one on the bar.
    bar->addExtendButtonWithTarget(
        base::bindWeak(weak, [](KNNUserHomeViewController& home, ui::Control&) { home.morebtnClick(); }),
        skin->imageForKey("navigationbar_btn_more"), skin->imageForKey("navigationbar_btn_more_hl"), kMoreButtonTag);
}

void KNNUserHomeViewController::morebtnClick() {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    // moreList_ is empty on a nearby home, so this is the one action its sheet offers.
    if (isNearbyUserHome_) {
        sheet->addButtonWithTitle("屏蔽此人", base::bindWeak(weak, [](KNNUserHomeViewController& home) {
                                      home.changeRelation(Action::AddToBlockList);
                                  }));
    }
    for (const auto& [title, action] : moreList_) {
        // The title is copied into the callback because the loop's names refer into moreList_,
        // which a reply may rewrite while the sheet is open. It also serves as the key: if
        // "加为特别关注" has meanwhile become "取消特别关注", a tap on the old title finds no entry and does
        // nothing.
        sheet->addButtonWithTitle(title, base::bindWeak(weak, [title = title](KNNUserHomeViewController& home) {
                                      // Looked up at the tap: an answer in between may have changed the menu.
                                      for (const auto& [entry, current] : home.moreList_) {
                                          if (entry == title) {
                                              home.run(current);
                                              return;
                                          }
                                      }
                                  }));
    }
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

// Carries out one bar or menu action. The publishing actions and the check-in open another screen,
// a friend request is sent as a post, and the rest are relation changes that wait for the server's
// answer.
void KNNUserHomeViewController::run(Action action) {
    switch (action) {
    case Action::Status:
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10307");
        openPublisher(PublishingRoutes::kStatus);
        break;
    case Action::Photo:
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10308");
        openPublisher(PublishingRoutes::kPhoto);
        break;
    case Action::CheckIn:
        KNNFeedLeavingBase::stopVoicePlayback();
        KNUserHomeParts::openPlaceList(asides());
        break;
    case Action::Blog:
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10309");
        openPublisher(PublishingRoutes::kBlog);
        break;
    case Action::AddFriend:
        addFriend();
        break;
    default:
        changeRelation(action);
        break;
    }
}

// Sends the request through the publishing path rather than sendRelation, because asking does not
// make a friend yet: isFriend_ and the menu stay as they are.
void KNNUserHomeViewController::addFriend() {
    auto post = std::make_shared<KCPublishPost>();
    base::Dictionary fields{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"uid", base::Value(std::to_string(ownerId_))},
                            {"addfriendfrom", base::Value("3G_iphone_PROFILEACTION_addFriend")}};
    // Without a known name the field is left out instead of being sent empty.
    if (const auto name = profile_.find("user_name").asString(); name && !name->empty()) {
        fields.set("user_name", base::Value(*name));
    }
    post->postState()->setTitle("加为好友");
    post->publishPostWith(nullptr, fields, "friends/request");
}

// The common path of the relation changes and the answers to a friend request. It adds the session
// key itself, so callers give just their own fields, and it runs `changed` after a confirmed
// success alone; a failed request shows its error and leaves the home's state untouched.
void KNNUserHomeViewController::sendRelation(base::Dictionary params, std::string_view method,
                                             std::function<void(KNNUserHomeViewController&)> changed) {
    auto request = KCGeneralRequestAssistant::requestAssistant();
    std::weak_ptr<KNNUserHomeViewController> weak = self<KNNUserHomeViewController>();
    request->setOnCompletion([weak, changed = std::move(changed)](const base::Value& reply) {
        const auto home = weak.lock();
        if (!home) {
            return;
        }
        // Only a result of 1 is a change: anything else keeps what is shown and says so.
        if (reply.find("result").asInt64().value_or(0) != 1) {
            home->showResult(KCError::errorWithCode(KCError::kBrokenReplyCode, std::nullopt).titleForError());
            return;
        }
        changed(*home);
    });
    request->setOnError(base::bindWeak(
        weak, [](KNNUserHomeViewController& home, const KCError& error) { home.showResult(error.titleForError()); }));
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    request->sendQuery(params, method);
}

void KNNUserHomeViewController::answerFriendRequest(bool accept) {
    sendRelation(base::Dictionary{{"uid", base::Value(std::to_string(ownerId_))}},
                 accept ? "friends/accept" : "friends/deny", [accept](KNNUserHomeViewController& home) {
                     if (accept) {
                         home.isFriend_ = true;
                         // isFriend_ is set first, because buildMoreList then skips its early
                         // return for strangers and replaces "加为好友" with the friend's entries. A
                         // refusal leaves the menu alone.
                         home.buildMoreList();
                     }
                     // The profile view may not exist at this point, and the menu above has to
                     // change regardless.
                     if (home.profileView_) {
                         home.profileView_->updateFriendReqInfo(accept ? 4 : 5);
                     }
                 });
}

void KNNUserHomeViewController::showResult(const std::string& text) {
    showSimpleHUD(text);
}

// Looks up the method and messages for the action, sends it, and rewrites the menu when the reply
// confirms the change. The menu is edited in place instead of being rebuilt from profile_, which
// still holds the values from before the change.
void KNNUserHomeViewController::changeRelation(Action action) {
    struct Change {
        const char* method;
        bool uidsAsText;
        const char* progress;
        const char* success;
    };
    // The nearby case must be tested first, or blocking there would take the ordinary block list
    // method. The last branch catches everything not named before it, so a new relation action
    // needs its own branch or it would be sent as an unblock.
    const Change change =
        isNearbyUserHome_ && action == Action::AddToBlockList ? Change{"place/moveToBlacklist", false, "", "屏蔽成功"}
        : action == Action::RemoveFriend ? Change{"friends/removeFriend", false, "正在解除好友关系", "解除好友关系成功"}
        : action == Action::AddFocus ? Change{"friends/addFocusFriend", false, "正在加为特别关注", "加为特别关注成功"}
        : action == Action::RemoveFocus
            ? Change{"friends/delFocusFriend", false, "正在取消特别关注", "取消特别关注成功"}
        : action == Action::AddToBlockList ? Change{"friends/addToBlocklist", true, "", "已成功添加到黑名单"}
                                           : Change{"friends/delFromBlocklist", true, "", "已成功移出黑名单"};
    base::Dictionary params;
    // The block list methods take the id as text under "uids", the others as a number under "uid":
    // for member 123 that is "123" against 123.
    if (change.uidsAsText) {
        params.set("uids", base::Value(std::to_string(ownerId_)));
    } else {
        params.set("uid", base::Value(ownerId_));
    }
    // Fixed when the request is sent, so the reply is handled by the kind of home that sent it
    // even if a profile has changed the flag since.
    const bool nearby = isNearbyUserHome_;
    sendRelation(std::move(params), change.method, [action, change, nearby](KNNUserHomeViewController& home) {
        if (nearby) {
            home.showResult(change.success);
            return;
        }
        MoreList& list = home.moreList_;
        // A focus change keeps the block entry as it was, whichever way it points: dropping "移出黑名单" would
        // leave a blocked friend's home without a way to unblock.
        const auto blockEntry = std::find_if(list.begin(), list.end(), [](const auto& entry) {
            return entry.second == Action::AddToBlockList || entry.second == Action::RemoveFromBlockList;
        });
        // Copied out, since the assignments to the list below would invalidate the iterator.
        const std::optional<MoreList::value_type> block =
            blockEntry == list.end() ? std::nullopt : std::optional(*blockEntry);
        switch (action) {
        case Action::RemoveFriend:
            home.isFriend_ = false;
            list = {{"加为好友", Action::AddFriend}};
            break;
        case Action::AddFocus:
        case Action::RemoveFocus:
            // The new first entry is the reverse of what was done. For a blocked friend, adding
            // the focus turns "加为特别关注", "解除好友关系", "移出黑名单" into "取消特别关注", "解除好友关系", "移出黑名单".
            list = {action == Action::AddFocus ? std::pair{std::string("取消特别关注"), Action::RemoveFocus}
                                               : std::pair{std::string("加为特别关注"), Action::AddFocus},
                    {"解除好友关系", Action::RemoveFriend}};
            if (block) {
                list.push_back(*block);
            }
            break;
        case Action::AddToBlockList:
        case Action::RemoveFromBlockList: {
            const bool adding = action == Action::AddToBlockList;
            // Takes out the entry just used and appends its reverse at the end. The other entries
            // keep their places, so "加为好友" stays first, as buildMoreList expects.
            std::erase_if(list, [adding](const auto& entry) {
                return entry.second == (adding ? Action::AddToBlockList : Action::RemoveFromBlockList);
            });
            list.push_back(adding ? std::pair{std::string("移出黑名单"), Action::RemoveFromBlockList}
                                  : std::pair{std::string("加入黑名单"), Action::AddToBlockList});
            break;
        }
        default:
            break;
        }
        home.showResult(change.success);
    });
    // Block list and nearby changes have an empty progress text and show a message just when the
    // answer arrives.
    if (*change.progress) {
        showSimpleHUD(change.progress);
    }
}

void KNNUserHomeViewController::openPublisher(int32_t type) {
    PublishingRoutes::present({type, {}});
}

// The end of a check-in: run opens the place list with asides() as its listener, and the place
// chosen there comes back here.
void KNNUserHomeViewController::didSlectedPoiItem(const base::Value& place) {
    KNUserHomeParts::checkInAt(place, asides());
}

// Made at first use and then kept, so that the place list and the check-in share one listener.
const std::shared_ptr<KNNUserHomeAsides>& KNNUserHomeViewController::asides() {
    if (!asides_) {
        asides_ = std::make_shared<KNNUserHomeAsides>(self<KNNUserHomeViewController>());
    }
    return asides_;
}

// --- The asides' listener

void KNNUserHomeAsides::didSlectedPoiItem(const base::Value& place) {
    // The callback captures its arguments by reference, so it must be run before this call returns
    // and must not be stored.
    with([&](KNNUserHomeViewController& home) { home.didSlectedPoiItem(place); });
}

void KNNUserHomeAsides::visitorReviewItemSelected(int32_t index, const KNNVisitorItemPtr& visitor) {
    with([&](KNNUserHomeViewController& home) { home.visitorReviewItemSelected(index, visitor); });
}
