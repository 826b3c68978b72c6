/*
 * Shows a member's older home: cover, name strip and head photo above a web page, all inside one
 * outer scroll view. initWithUserId settles whose home it is, loadView asks for the profile and
 * builds the outer view, the bar and the menu, and viewDidLoad adds the header, moves the web view
 * under it and starts the page. The own home and another member's differ throughout by
 * isOwnPage(). The "more" sheet is built from moreList_, which the bar's buttons fill on the own
 * home and the profile reply or a relation change on another's, and its choices go through run().
 * Delayed callbacks hold the page weakly, so one that has closed is skipped.
 */
#include "KNClasses/Home/UserHome/KNUserHomeViewController.h"

#include "KCCommon/KCProfileGetInfoRequest.h"
#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/PhotosShared/KNHeadPhotoViewing.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Home/UserHome/KNNChangeHeadViewOperation.h"
#include "KNClasses/Home/UserHome/KNUserHomeParts.h"
#include "KNClasses/Publishing/PublishingRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostState.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/device/ImagePicker.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <cmath>

namespace {

// "%@" placeholders filled in order.
std::string olderHomeFormat(std::string_view format, std::initializer_list<std::string_view> values) {
    // Example: "%@/home?id=%@" with "h" and "42" gives "h/home?id=42". Placeholders left over when
    // the values run out stay in the text, surplus values are dropped, and inserted values are not
    // searched for placeholders themselves. Other percent sequences such as "%20" pass through
    // unchanged.
    std::string out;
    auto value = values.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // Near the end of the text the comparison sees fewer than two characters and fails, so a
        // lone trailing "%" is copied as it is.
        if (format.compare(i, 2, "%@") == 0 && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace

KNUserHomeViewController::KNUserHomeViewController() = default;

KNUserHomeViewController::~KNUserHomeViewController() {
    // Only the profile request is kept in a member and can be stopped here. The answer to a
    // relation change finds its weak page gone and does nothing.
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
}

void KNUserHomeViewController::registerClass() {
    auto screenClass = KNControllerClass::of<KNUserHomeViewController>(std::string(kClassName));
    // The pages that open a member's older home hand over the member as a record: its "id" (a number or a
    // decimal text), with the "name" shown until the profile summary arrives.
    screenClass.initialisers.emplace(std::string(kInitWithUserInfo), [](const base::Array& arguments) {
        auto page = KNBaseViewController::make<KNUserHomeViewController>();
        // No arguments give a null record, which reads as id 0 and an empty name, and so opens the
        // home of the signed-in member.
        const base::Value& user = arguments.empty() ? base::Value() : arguments.front();
        const int64_t id = NSDictionaryKNAdditions::longLongForKey(user, "id", 0);
        // An id of 0 is turned into "no id", because initWithUserId replaces only a missing id
        // with the signed-in member's.
        page->initWithUserId(id != 0 ? std::optional<int64_t>(id) : std::nullopt,
                             std::string(user.find("name").asString().value_or("")));
        return std::static_pointer_cast<ui::ViewController>(page);
    });
    KNControllerFactory::registerClass(std::move(screenClass));
}

bool KNUserHomeViewController::isOwnPage() const {
    // Asked anew on each call, so the answer follows the account signed in at that moment. It
    // means nothing before userId_ is set.
    return KCMainUser::sharedInstance()->isMainUserId(userId_);
}

// Must run on a page already owned by a shared pointer, since it uses shared_from_this(); a
// constructor could not call it. With no id and nobody signed in userId_ stays 0, and loadView
// then tries again.
void KNUserHomeViewController::initWithUserId(std::optional<int64_t> userId, std::string userName) {
    const auto user = KCMainUser::sharedInstance();
    userId_ = userId.value_or(user->userId().value_or(0));
    userName_ = std::move(userName);
    setNeedDragRefresh(true);
    setTitleFromDOM(false);
    if (isOwnPage()) {
        // On the own home the account's name wins over the one handed in, which serves only when
        // the account has none.
        userName_ = user->userName().value_or(userName_);
        std::weak_ptr<KNUserHomeViewController> weak =
            std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
        userInfoObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationGetUserInfoSuccess, [weak](const base::Notification&) {
                // A notice that comes before the view is loaded can be ignored, because loadView
                // asks for the profile itself.
                if (const auto page = weak.lock(); page && page->isViewLoaded()) {
                    page->getUserInfo();
                }
            });
        if (userId_ == user->userId().value_or(0)) {
            KNActionLogManager::sharedInstance()->addAnActionWithHtf("10239");
        }
    }
}

void KNUserHomeViewController::initWithParams(const base::Value&) {
    // The parameters are not read: a page opened this way is the signed-in member's home.
    initWithUserId(std::nullopt);
}

std::optional<std::string> KNUserHomeViewController::pageHost() const {
    return TesselSettings::shareInstance().defaultHost();
}

// The menu item's address is a pattern filled with the host first and the page id second, so the
// order of the two values matters. An index past the menu, an item without an address or a missing
// host gives nothing, and the caller then leaves the current page in place.
std::optional<std::string> KNUserHomeViewController::pageURLForIndex(uint32_t index) const {
    const auto& items = extendItems();
    const auto host = pageHost();
    if (index >= items.size() || items[index]->actionURL.empty() || !host) {
        return std::nullopt;
    }
    return olderHomeFormat(items[index]->actionURL, {*host, pageIdText()});
}

KNCoverWire KNUserHomeViewController::coverWire() const {
    KNCoverWire wire;
    // The account id in front keeps the stored covers of several accounts on one device apart:
    // member 42 uses "42mainuserCoverInfo". With nobody signed in the prefix is 0.
    wire.defaultsKey = std::to_string(KCMainUser::sharedInstance()->userId().value_or(0)) + "mainuserCoverInfo";
    return wire;
}

void KNUserHomeViewController::showName(const std::string& name) {
    // A profile reply may arrive before the header exists. The name is then kept in userName_
    // alone, and buildHeader shows it when it is done.
    if (!nameLabel_ || !backScrollView_) {
        return;
    }
    // The label starts 97 points in, right of the head photo, and leaves 10 points at the right
    // edge: a width of 320 gives room for 213. A shorter name gets just its own width.
    const double room = backScrollView_->bounds().width() - 97 - 10;
    nameLabel_->setText(name);
    nameLabel_->setFrame(gfx::Rect(97, 5, std::min(room, gfx::TextMeasure::sizeOfLine(name, nameLabel_->font()).width),
                                   nameLabel_->frame().height()));
}

void KNUserHomeViewController::loadView() {
    // Covers a page that was created without one of the initialisers, or before anyone was signed
    // in.
    if (userId_ == 0) {
        initWithUserId(std::nullopt);
    }
    KNTesViewController::loadView();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    // Sent before the header is built, which is why applyProfile and showName both check that
    // their views exist.
    getUserInfo();
    // An outer view that is already there is kept, and with it the bar's buttons and the chosen
    // menu item, should the view be loaded again.
    if (!backScrollView_) {
        const gfx::Size screen = gfx::Screen::size();
        const double top = KNNavigationBar::kBarHeight;
        backScrollView_ = std::make_shared<ui::ScrollView>(gfx::Rect(0, top, screen.width, screen.height - 20 - top));
        backScrollView_->setShowsVerticalScrollIndicator(false);
        backScrollView_->setShowsHorizontalScrollIndicator(false);
        backScrollView_->setBackgroundColor(gfx::Color::clearColor());
        backScrollView_->setTag(10001);
        backScrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
        // The largest offset is the content's height less the view's: (screen - 20 + kCoverHeight
        // - 70) - (screen - 20 - top) = kCoverHeight - 70 + top. That is enough travel for the
        // cover to slide up until 70 points of it remain.
        backScrollView_->setContentSize(gfx::Size(screen.width, screen.height - 20 + kCoverHeight - 70));
        buildBarButtons(std::nullopt);
        setExtendItemsCode(menuCode());
        setCurrentExtendItemIndex(firstMenuIndex());
        reloadExtendsItems();
        // The start index may lie past the items at hand: with three items an index of 5 falls
        // back to 0, and the menu is loaded again so that it shows that choice.
        if (extendItems().size() <= currentExtendItemIndex()) {
            setCurrentExtendItemIndex(0);
            reloadExtendsItems();
        }
    }
    // The address has to be in place before viewDidLoad, which starts the loading.
    if (const auto url = firstPageURL()) {
        setURLString(*url);
    }
    // buildBarButtons adds the "more" button after the others, so the last button is the one
    // reached here. A change of that order would enable a different one.
    if (const auto& bar = navBar(); bar && !bar->extendButtons().empty()) {
        bar->extendButtons().back()->setEnabled(true);
    }
}

void KNUserHomeViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    view()->addSubview(backScrollView_);
    buildHeader();
    const gfx::Size screen = gfx::Screen::size();
    if (const auto& page = webView()) {
        // The web view is taken from its former parent and becomes part of the outer view,
        // directly below the cover, so that it travels up with the header. On a screen 480 high it
        // is 480 - 20 - 44 - 70 - 25 = 321 points high.
        page->removeFromSuperview();
        page->setFrame(gfx::Rect(0, kCoverHeight, screen.width, screen.height - 20 - 44 - 70 - 25));
        // The page's pull-to-refresh header hangs above its top: kept inside the page, off the cover.
        page->setClipsToBounds(true);
        backScrollView_->addSubview(page);
        if (const auto scroll = webScrollView()) {
            scroll->setTag(10002);
            // The bounce is needed for the header to come back: only a page that can be pulled
            // below its top reaches the offset of -3 at which scrollViewDidScroll frees the outer
            // view again.
            scroll->setBounces(true);
        }
    }
    // The outer view was added after the menu and the bar and would lie over them. The bar is
    // raised last, so it ends up above the menu.
    if (const auto& menu = extendViewController()) {
        view()->bringSubviewToFront(menu->view());
    }
    if (const auto& bar = navBar()) {
        view()->bringSubviewToFront(bar);
    }
    loadWithCacheThenServer();
}

// The parts are added from back to front: cover, name strip, head frame, head photo. Each later
// one is drawn over the earlier ones where they overlap, so the order of the addSubview calls is
// part of the layout. Needs the outer view from loadView.
void KNUserHomeViewController::buildHeader() {
    auto skin = KCResManager::sharedInstance();
    const double width = backScrollView_->bounds().width();
    userCoverView_ = KVUICover::create(gfx::Rect(0, 0, width, kCoverHeight));
    if (const auto pattern = skin->imageForKey("cover_heard")) {
        userCoverView_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    backScrollView_->addSubview(userCoverView_);
    // The editor works on this same cover view and puts its panel into the page's root view. No
    // editing host is passed, so this page gets no callbacks when the editing opens or closes.
    coverEditor_ = KNUserHomeCoverEditor::create(userCoverView_, view(), coverWire());
    coverEditor_->getCoverURL(userId_, isOwnPage());
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    // Only the own cover answers a tap; another member's is just shown.
    if (isOwnPage()) {
        userCoverView_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            if (const auto page = weak.lock()) {
                page->coverEditor_->editCover();
            }
        });
    }
    auto strip = ui::View::create(gfx::Rect(0, kCoverHeight - 46, width, 46));
    strip->setTag(10009);
    strip->setBackgroundColor(skin->colorForKey("35aProfilePageNameLabelBG").value_or(gfx::Color::white(1, 0.9)));
    // The label starts with no width. showName at the end of this method gives it one, and
    // measures with the font set below, so the font must come first.
    nameLabel_ = ui::Label::create(gfx::Rect(97, 5, 0, 30));
    nameLabel_->setTag(10010);
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setTextColor(gfx::Color::rgb255(66, 70, 71));
    skin->setLabel(nameLabel_.get(), "35ProfilePageNameLabel");
    nameLabel_->setFont(gfx::Font::systemFont(19));
    strip->addSubview(nameLabel_);
    backScrollView_->addSubview(strip);
    // The frame is 82 points wide around a head of 70, which leaves 6 on each side: 9 + 6 = 15 and
    // 162 + 6 = 168 are the head's origin. Moving one of the two means moving the other.
    auto frame = ui::ImageView::create(gfx::Rect(9, 162, 82, 82));
    frame->setTag(10014);
    frame->setImage(skin->imageForKey("cover_head_profile"));
    backScrollView_->addSubview(frame);
    headView_ = KNUserHead::create(gfx::Rect(15, 168, 70, 70));
    headView_->setTag(10004);
    // The touch layer is a child of the head view, so the head view has to accept touches for the
    // layer to get them.
    headView_->setUserInteractionEnabled(true);
    headView_->setImage(skin->imageForKey("main_head_profile"));
    // The account already knows the own head's address, so it is asked for at once. Another
    // member's home shows the skin's figure until the profile reply brings an address.
    if (isOwnPage()) {
        headView_->setImageWithResetURL(KCMainUser::sharedInstance()->headurl().value_or(""), gfx::Size(),
                                        skin->imageForKey("main_head_profile"));
    }
    headTouchView_ = KNUserHomeParts::headTouchLayer(isOwnPage(), asides());
    headView_->addSubview(headTouchView_);
    backScrollView_->addSubview(headView_);
    showName(userName_);
}

// Runs from loadView and again on each user-info notice. The running request is cancelled first,
// so that an older reply cannot overwrite a newer one.
void KNUserHomeViewController::getUserInfo() {
    if (userInfoRequest_) {
        userInfoRequest_->cancelRequest();
    }
    userInfoRequest_ = KCBaseRequest::create();
    // No error handler is set either: after a failure the page keeps the name, head and menu it
    // already shows.
    userInfoRequest_->setAutoShowError(false);
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    userInfoRequest_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto page = weak.lock()) {
            page->applyProfile(reply);
        }
    });
    userInfoRequest_->sendQuery(
        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                         {"uid", base::Value(std::to_string(userId_))},
                         {"type", base::Value(std::to_string(KCProfileGetInfoRequest::kOlderHomeType))},
                         {"head_url_switch", base::Value(int64_t{31})}},
        KCProfileGetInfoRequest::kMethod);
}

void KNUserHomeViewController::applyProfile(const base::Value& reply) {
    // A reply without a name keeps the one shown so far, from the opener or the account.
    userName_ = std::string(reply.find("user_name").asString().value_or(userName_));
    isFriend_ = KNUserHomeParts::flag(reply, "is_friend");
    isFocusFriend_ = KNUserHomeParts::flag(reply, "is_focus_friend");
    const std::string head = KNUserHomeParts::headURL(reply);
    // Without an address the current picture stays. The head view is null until buildHeader has
    // run, and a reply that comes earlier must not touch it.
    if (headView_ && !head.empty()) {
        headView_->setImageWithResetURL(head, gfx::Size(70, 70),
                                        KCResManager::sharedInstance()->imageForKey("main_head_profile"));
    }
    showName(userName_);
    // The own home's sheet offers publishing actions, set by buildBarButtons, and must not be
    // replaced by relation entries.
    if (isOwnPage()) {
        return;
    }
    // A friend under special attention gets "取消特别关注" and "解除好友关系"; any other friend gets "加为特别关注"
    // in the first place. Someone who is not a friend gets only "加为好友", whatever the second flag
    // says.
    if (isFriend_) {
        moreList_ = {isFocusFriend_ ? std::pair{std::string("取消特别关注"), Action::RemoveSpecial}
                                    : std::pair{std::string("加为特别关注"), Action::AddSpecial},
                     {"解除好友关系", Action::RemoveFriend}};
    } else {
        moreList_ = {{"加为好友", Action::AddFriend}};
    }
}

// Builds the bar for the sub-page with this id; no id means the default set. On the own home one
// publishing action may move from the "more" sheet to a button of its own, so moreList_ has to be
// set together with the buttons. On another member's home moreList_ is left alone, as it depends
// on the profile.
void KNUserHomeViewController::buildBarButtons(std::optional<int32_t> itemId) {
    const auto& bar = navBar();
    if (!bar) {
        return;
    }
    auto skin = KCResManager::sharedInstance();
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    const auto add = [&](std::string_view image, std::function<void(KNUserHomeViewController&)> action,
                         std::optional<int> tag) {
        // The tap handler outlives this call, so it takes the weak page and the action by value,
        // although the surrounding helper captures by reference.
        const ui::Control::Action tapped = [weak, action](ui::Control&) {
            if (const auto page = weak.lock()) {
                action(*page);
            }
        };
        const auto normal = skin->imageForKey(std::string(image));
        // The pressed picture is found by name: "navigationbar_log" goes with
        // "navigationbar_log_hl". A new button needs both in the skin.
        const auto highlighted = skin->imageForKey(std::string(image) + "_hl");
        if (tag) {
            bar->addExtendButtonWithTarget(tapped, normal, highlighted, *tag);
        } else {
            bar->addExtendButtonWithTarget(tapped, normal, highlighted);
        }
    };
    const auto runs = [](Action action) { return [action](KNUserHomeViewController& page) { page.run(action); }; };
    // Without this each change of sub-page would add its buttons to those of the one before.
    bar->cleanExtendButtons();
    if (!isOwnPage()) {
        add(
            "navigationbar_btn_sx", [](KNUserHomeViewController& page) { page.sxbtnClick(); }, std::nullopt);
    } else {
        const std::pair<std::string, Action> status{"发状态", Action::Status}, photo{"传照片", Action::Photo},
            checkIn{"报到", Action::CheckIn}, blog{"写日志", Action::Blog};
        // The button and the sheet together offer the same four actions. For 203 the camera button
        // takes the photo and the sheet keeps status, check-in and blog; for an id not listed here
        // the sheet holds all four and there is no separate button.
        switch (itemId.value_or(0)) {
        case 203:
            add("navigationbar_btn_camera", runs(Action::Photo), std::nullopt);
            moreList_ = {status, checkIn, blog};
            break;
        case 204:
            add("navigationbar_log", runs(Action::Blog), std::nullopt);
            moreList_ = {status, photo, checkIn};
            break;
        case 205:
            add("navigationbar_btn_status", runs(Action::Status), std::nullopt);
            moreList_ = {photo, checkIn, blog};
            break;
        default:
            moreList_ = {status, photo, checkIn, blog};
            break;
        }
    }
    // Added last on every home, which loadView relies on when it enables the last button.
    add(
        "navigationbar_btn_more", [](KNUserHomeViewController& page) { page.morebtnClick(); }, kMoreButtonTag);
}

void KNUserHomeViewController::navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu,
                                                                            uint32_t index) {
    KNTesViewController::navigationExtendViewControllerDidSelectIndex(menu, index);
    // An item without a usable address leaves the page as it is, though the bar below is still
    // rebuilt for it.
    if (const auto url = pageURLForIndex(index)) {
        loadWithCacheThenServerByURLString(*url);
    }
    if (isOwnPage()) {
        const auto& items = extendItems();
        // An index past the items counts as no sub-page and brings the default buttons back.
        buildBarButtons(index < items.size() ? std::optional<int32_t>(items[index]->ID) : std::nullopt);
    }
}

void KNUserHomeViewController::navigationBar(KNNavigationBar& bar, bool didClickExpand) {
    KNTesViewController::navigationBar(bar, didClickExpand);
    // Only the opening of the menu on the signed-in member's own home is recorded, not its closing
    // and not visits to others.
    if (didClickExpand && userId_ == KCMainUser::sharedInstance()->userId().value_or(0)) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10230");
    }
}

bool KNUserHomeViewController::shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                                          web::NavigationType type) {
    // Addresses with this prefix are refused here, so the web view stays on its page. The base
    // class decides about the rest.
    if (!request.url.empty() && request.url.starts_with(kScrollScheme)) {
        return false;
    }
    return KNTesViewController::shouldStartLoadWithRequest(webView, request, type);
}

void KNUserHomeViewController::changeUserPic() {
    // A head photo cannot be changed while the cover is being changed.
    if (coverEditor_ && coverEditor_->isCoverChange()) {
        return;
    }
    headSheet_ = KVActionSheet::sheetWithTitle("修改头像");
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    // Shared by both buttons, each of which keeps its own copy. The log code is held as a bare
    // pointer, which works because string literals are passed; a temporary text would be gone by
    // the time of the tap.
    const auto pick = [weak](int32_t source, const char* htf) {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        if (htf) {
            KNActionLogManager::sharedInstance()->addAnActionWithHtf(htf);
        }
        // Head photos and pictures to publish come back through the same pickPhotoFinished, which
        // tells them apart by this value, so it has to be set before the picker opens.
        page->photoType_ = kHeadPhoto;
        page->photoHelper_ = std::make_shared<KNPickPhotoHelper>(1);
        page->photoHelper_->setDelegate(std::dynamic_pointer_cast<KNPickPhotoHelperDelegate>(page->shared_from_this()));
        page->photoHelper_->pickPhotoWithSoureType(source);
    };
    const bool camera = device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera);
    if (camera) {
        headSheet_->addButtonWithTitle("立刻拍照", [pick] { pick(KNPickPhotoHelper::kSourceCamera, "10336"); });
    }
    headSheet_->addButtonWithTitle(
        "相册选择", [pick, camera] { pick(KNPickPhotoHelper::kSourceLibrary, camera ? "10335" : nullptr); });
    headSheet_->setCancelButtonWithTitle("取消", nullptr);
    headSheet_->showInView(view());
}

void KNUserHomeViewController::touchBeginWithHeaderView(KNCatalogHeaderView& header) {
    KNUserHomeParts::shadeHead(header);
}

void KNUserHomeViewController::touchCancelWithHeaderView(KNCatalogHeaderView& header) {
    KNUserHomeParts::unshadeHead(header);
}

void KNUserHomeViewController::touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) {
    // The shade goes in either case, also when the finger lifted outside and nothing is opened.
    KNUserHomeParts::unshadeHead(header);
    if (!isInside) {
        return;
    }
    // The tag was fixed when the layer was made, so the own home leads to the change sheet and
    // another member's to the large picture.
    if (header.tag() == KNUserHomeParts::kOwnHeadTouchTag) {
        changeUserPic();
    } else {
        largeHeadView();
    }
}

void KNUserHomeViewController::largeHeadView() {
    const auto viewing = KNHeadPhotoViewing::get();
    const auto app = KSAppDelegate::sharedInstance();
    if (viewing && app) {
        // The viewer is given the picture already on the page, or null when there is no head view
        // yet.
        app->presentModelViewController(viewing->headViewerForUser(userId_, headView_ ? headView_->image() : nullptr),
                                        KNHeadPhotoViewing::kFadeAnimation);
    }
}

void KNUserHomeViewController::photobtnClick() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10308");
    // Unlike in changeUserPic, the helper is made before the sheet opens. Cancelling therefore has
    // to drop it, and a choice first checks that it is still there.
    photoHelper_ = std::make_shared<KNPickPhotoHelper>(0);
    photoHelper_->setDelegate(std::dynamic_pointer_cast<KNPickPhotoHelperDelegate>(shared_from_this()));
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    const auto pick = [weak](int32_t source) {
        // Returns the button's handler instead of picking at once, so the source is fixed now and
        // the page is looked up only at the tap.
        return [weak, source] {
            const auto page = weak.lock();
            if (page && page->photoHelper_) {
                page->photoType_ = kPhotoToPublish;
                page->photoHelper_->pickPhotoWithSoureType(source);
            }
        };
    };
    photoSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    if (device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
        photoSheet_->addButtonWithTitle("立刻拍照", pick(KNPickPhotoHelper::kSourceCamera));
    }
    photoSheet_->addButtonWithTitle("相册选择", pick(KNPickPhotoHelper::kSourceLibrary));
    photoSheet_->setCancelButtonWithTitle("取消", [weak] {
        if (const auto page = weak.lock()) {
            page->photoHelper_ = nullptr;
        }
    });
    photoSheet_->showInView(view());
}

void KNUserHomeViewController::localebtnClick() {
    // The listener object is handed over, not the page. The chosen place comes back through it to
    // didSlectedPoiItem, which opens the publisher.
    KNUserHomeParts::openPlaceList(asides());
}

void KNUserHomeViewController::didSlectedPoiItem(const base::Value& place) {
    KNUserHomeParts::checkInAt(place, asides());
}

void KNUserHomeViewController::pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic) {
    // A helper serves one pick; both callers make a new one for the next.
    photoHelper_ = nullptr;
    if (!image) {
        // Without a picture nothing is published and the head stays as it was.
        return;
    }
    // Only a picture marked for publishing takes this way; with any other value of photoType_ it
    // becomes the new head.
    if (photoType_ == kPhotoToPublish) {
        base::Dictionary info = photoInfoDic.isDictionary() ? photoInfoDic.asDictionary() : base::Dictionary();
        // Encoded at full quality. If that fails, the publisher still opens with the picker's
        // details but without "publisherimage".
        if (const auto jpeg = gfx::ImageEncoder::jpeg(*image, 1.0)) {
            info.set("publisherimage", base::Value(*jpeg));
        }
        PublishingRoutes::present({PublishingRoutes::kPhoto, std::move(info)});
        return;
    }
    // The new head shows at once and stays when the upload fails.
    headView_->setImage(image);
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    KNNChangeHeadViewOperation::uploadHead(image, KCPostState::kItemText, [weak](const KCError& error) {
        if (const auto page = weak.lock()) {
            page->showSimpleHUD(error.titleForError());
        }
    });
}

void KNUserHomeViewController::morebtnClick() {
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    // The sheet copies the list as it is at the tap. A profile reply that arrives while it is open
    // changes only the next sheet.
    for (const auto& [title, action] : moreList_) {
        // A name from a structured binding is copied into the handler through `action = action`,
        // since the handler runs long after this loop has ended.
        sheet->addButtonWithTitle(title, [weak, action = action] {
            if (const auto page = weak.lock()) {
                page->run(action);
            }
        });
    }
    sheet->setCancelButtonWithTitle("取消", nullptr);
    sheet->showInView(view());
}

void KNUserHomeViewController::sxbtnClick() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(isFriend_ ? "11029" : "11030");
    ChatRoutes::kDialogue.push({std::to_string(userId_),
                                userName_.empty() ? std::nullopt : std::optional<std::string>(userName_), std::nullopt,
                                ChatRoutes::Dialogue::talkDomain()});
}

// The one place where a menu or bar choice becomes an action. A new Action needs a case here:
// without one it ends up in changeRelation, which takes an action it does not know for the removal
// of special attention.
void KNUserHomeViewController::run(Action action) {
    const auto publish = [](int32_t type, const char* htf, base::Dictionary info) {
        if (htf) {
            KNActionLogManager::sharedInstance()->addAnActionWithHtf(htf);
        }
        // Each call hands over a type and its details; `info` is passed by value so that it can be
        // moved on.
        PublishingRoutes::present({type, std::move(info)});
    };
    switch (action) {
    case Action::Status:
        publish(PublishingRoutes::kStatus, "10307", {});
        break;
    case Action::Photo:
        photobtnClick();
        break;
    case Action::CheckIn:
        localebtnClick();
        break;
    case Action::Blog:
        publish(PublishingRoutes::kBlog, "10309", {});
        break;
    case Action::AddFriend:
        // The friend-request note, addressed to the member.
        publish(PublishingRoutes::kFriendRequest, nullptr, base::Dictionary{{"uid", base::Value(userId_)}});
        break;
    default:
        // The remaining actions change an existing relation directly on the server, without a
        // publisher.
        changeRelation(action);
        break;
    }
}

// Picks the server method and both messages from the action, sends the member's id, and rewrites
// the menu only once the server has confirmed. Until then moreList_ shows the old relation, so a
// failed request needs nothing undone.
void KNUserHomeViewController::changeRelation(Action action) {
    const bool removing = action == Action::RemoveFriend;
    const char* method = removing                       ? "friends/removeFriend"
                         : action == Action::AddSpecial ? "friends/addFocusFriend"
                                                        : "friends/delFocusFriend";
    const char* progress = removing                       ? "正在解除好友关系"
                           : action == Action::AddSpecial ? "正在加为特别关注"
                                                          : "正在取消特别关注";
    const char* success = removing                       ? "解除好友关系成功"
                          : action == Action::AddSpecial ? "加为特别关注成功"
                                                         : "取消特别关注成功";
    auto request = KCGeneralRequestAssistant::requestAssistant();
    std::weak_ptr<KNUserHomeViewController> weak =
        std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this());
    // `success` points to a string literal, so it is still valid when the answer arrives.
    request->setOnCompletion([weak, action, success](const base::Value& reply) {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        // Only a result of 1 changed the relation: otherwise the menu stays and the member is told it failed.
        if (reply.find("result").asInt64().value_or(0) != 1) {
            page->showSimpleHUD(KCError::errorWithCode(KCError::kBrokenReplyCode, std::nullopt).titleForError());
            return;
        }
        if (action == Action::RemoveFriend) {
            page->moreList_ = {{"加为好友", Action::AddFriend}};
            // A birthday reminder is kept for friends, so ending the friendship removes the one
            // stored for this member.
            KCDataPersistenceAssistant::deleteOneBirthdayReminder(
                base::Value(base::Dictionary{{"user_id", base::Value(page->userId_)}}));
        } else {
            // The first entry turns into the opposite of what was just done: after AddSpecial the
            // menu offers RemoveSpecial, and the reverse. The member is still a friend, so the
            // entry that ends the friendship stays.
            page->moreList_ = {action == Action::AddSpecial
                                   ? std::pair{std::string("取消特别关注"), Action::RemoveSpecial}
                                   : std::pair{std::string("加为特别好友"), Action::AddSpecial},
                               {"解除好友关系", Action::RemoveFriend}};
        }
        page->showSimpleHUD(success);
    });
    request->setOnError([weak](const KCError& error) {
        if (const auto page = weak.lock()) {
            page->showSimpleHUD(error.titleForError());
        }
    });
    request->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                        {"uid", base::Value(userId_)}},
                       method);
    showSimpleHUD(progress);
}

double KNUserHomeViewController::lockOffset() const {
    // Takes the cover's present height, so the lock follows a cover whose frame changes, and uses
    // the constant only before the header is built. If the cover is 246 high and kCollapsedCover
    // is 70, the lock is 176.
    return (userCoverView_ ? userCoverView_->frame().height() : kCoverHeight) - kCollapsedCover;
}

// Hands the movement between two nested views. Scrolling up moves the outer view until the lock,
// where it stops and is disabled, so that the web page scrolls alone. Pulling the web page below
// its top enables the outer view again, and the cover can come back down.
void KNUserHomeViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const auto web = webScrollView();
    // While the cover is being edited the header must not collapse under the editor, so only the
    // base class hears of the movement.
    if (!backScrollView_ || (coverEditor_ && coverEditor_->isCoverChange())) {
        KNTesViewController::scrollViewDidScroll(scrollView);
        return;
    }
    // Truncated toward zero: a pull of 2.9 points gives -2 and does not yet free the outer view.
    const double y = std::trunc(scrollView.contentOffset().y);
    const double lock = lockOffset();
    const auto collapse = [this, lock] { KNUserHomeParts::collapse(backScrollView_, lock); };
    if (&scrollView == backScrollView_.get()) {
        // Holds the outer view at the lock when a quick swipe overshoots. Should setting the
        // offset report a scroll again, y is no longer above the lock and this branch is skipped.
        if (y > 0 && y > lock) {
            backScrollView_->setContentOffset(gfx::Point(0, lock));
            backScrollView_->setScrollEnabled(false);
        }
        // The outer view moved although the page below is already scrolled, so the slide to the
        // collapsed place is completed instead of leaving the header half open.
        if (web && web->contentOffset().y > webCollapseOffset() && backScrollView_->contentOffset().y < lock) {
            collapse();
        }
        // Movements of the outer view end here; those of the web page go on to the base class at
        // the end.
        return;
    }
    // Without a web scroll view the pointer is null and matches nothing, so such a movement goes
    // straight to the base class.
    if (&scrollView == web.get()) {
        if (y <= -3) {
            backScrollView_->setScrollEnabled(true);
        } else if (y >= webCollapseOffset() && backScrollView_->contentOffset().y < lock) {
            collapse();
        }
    }
    KNTesViewController::scrollViewDidScroll(scrollView);
}

const std::shared_ptr<KNUserHomeAsides>& KNUserHomeViewController::asides() {
    // Made on first use because it needs shared_from_this(), which a constructor cannot call. The
    // page keeps it in a member, so the head's touch layer and the place list work with the same
    // listener for as long as the page lives.
    if (!asides_) {
        asides_ =
            std::make_shared<KNUserHomeAsides>(std::dynamic_pointer_cast<KNUserHomeViewController>(shared_from_this()));
    }
    return asides_;
}

// --- The asides' listener

void KNUserHomeAsides::didSlectedPoiItem(const base::Value& place) {
    // Like the three methods below, this only forwards to the page's method of the same name,
    // where the behaviour belongs. The lambdas capture their arguments by reference, so with() has
    // to run them before it returns; one kept for later would read arguments that are gone.
    with([&](KNUserHomeViewController& home) { home.didSlectedPoiItem(place); });
}

void KNUserHomeAsides::touchBeginWithHeaderView(KNCatalogHeaderView& header) {
    with([&](KNUserHomeViewController& home) { home.touchBeginWithHeaderView(header); });
}

void KNUserHomeAsides::touchEndWithHeaderView(KNCatalogHeaderView& header, bool isInside) {
    with([&](KNUserHomeViewController& home) { home.touchEndWithHeaderView(header, isInside); });
}

void KNUserHomeAsides::touchCancelWithHeaderView(KNCatalogHeaderView& header) {
    with([&](KNUserHomeViewController& home) { home.touchCancelWithHeaderView(header); });
}
