/*
 * Runs the root container: a movable content stack lies over two layers, the main menu and the
 * talk list, and slides aside to uncover one of them. The content's x position is the state the
 * motion code reads: 0 covers the layers, kCatalogLeft uncovers the menu, a negative value the
 * talk list. suitForRevealContent then hands touches and status-bar scrolling to the side in
 * front. Choosing another section builds a new stack, parks the current one in oldContent_ and
 * lets revealContentView exchange them. Notices, observed through weak references, start the
 * sign-in sheet, the sign-in alert and the focus on new friends.
 */
#include "KNClasses/Floors/Main/KNMainViewController.h"

#include "KNClasses/Floors/Main/KNCatalogDataSource.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <array>

namespace {

// The sections whose navigation bar menu closes on the list button instead of uncovering the main menu.
constexpr std::array<std::string_view, 7> kMenuClosingSections{
    "KNNewsFeedNativeViewController",  "KNNUserHomeViewController", "KNPublicHomeListViewController",
    "KNPublicHomeViewController",      "KNHotShareViewController",  "KNFriendsViewController",
    "KNNPublicPageHomeViewController",
};
constexpr std::string_view kScannerClass = "KNMetrixCodeController";
constexpr int kShadowTag = 0x5348;
constexpr int64_t kDefaultSignInAgainCode = 102;
constexpr int64_t kNewMessageKind = 3;

gfx::Rect contentFrame(double left) {
    const gfx::Size screen = gfx::Screen::size();
    return {left, 0, screen.width, screen.height - KNMainViewController::kStatusBarHeight};
}

// The menu's name of a built-in section; empty for any other screen name.
std::string sectionTitle(const std::string& classURL) {
    const auto menu = KNCatalogDataSource::mainCatalogDataSource();
    // The built-in rows are the first section, so the menu must have at least one section here.
    // Rows without init info are passed over.
    for (const auto& item : menu->sections().front()->items) {
        if (item->controllerInitInfo && item->controllerInitInfo->classURL() == classURL) {
            return item->name;
        }
    }
    return {};
}

// A number posted as the object, whatever integer holder the poster used.
std::optional<int64_t> integerObject(const base::Notification& notice) {
    if (const auto number = notice.objectAs<int64_t>()) {
        return *number;
    }
    if (const auto value = notice.objectAs<base::Value>()) {
        return value->asInt64();
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<KNMainViewController> KNMainViewController::create() {
    return KNBaseViewController::make<KNMainViewController>();
}

std::shared_ptr<KNMainViewController> KNMainViewController::create(KNControllerInitInfo info) {
    return KNBaseViewController::make<KNMainViewController>(std::move(info));
}

void KNMainViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNMainViewController>("KNMainViewController"));
}

KNMainViewController::KNMainViewController()
    : KNMainViewController(KNControllerInitInfo::defaultControllerInitInfo()) {}

// The content stack is made here, before a shared owner exists, so it can't be given its link to
// the container yet; didAttachToOwner supplies that. loadView relies on activeContent_ being set
// by now.
KNMainViewController::KNMainViewController(KNControllerInitInfo info) : controllerInitInfo_(std::move(info)) {
    // Without a member the menu is uncovered from the start.
    const double left = KCMainUser::sharedInstance()->checkLoginInfo() ? 0 : kCatalogLeft;
    activeContent_ = makeContent(controllerInitInfo_, left);
    // The menu is the first layer, whether the content covers it or not; loadView reads this
    // status to choose what to put behind the content.
    viewStatus_ = kStatusCatalog;
}

KNMainViewController::~KNMainViewController() = default;

std::weak_ptr<KNMainViewController> KNMainViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNMainViewController>(sharedFromThis());
}

// Repairs the links that construction had to leave open: weakSelf() yields something usable once a
// shared pointer owns the container. Stacks and layers not made yet are skipped and get their link
// when they are created.
void KNMainViewController::didAttachToOwner() {
    const std::weak_ptr<KNRevealContainer> container = weakSelf();
    for (const auto& stack : {activeContent_, oldContent_, talkList_}) {
        if (stack) {
            stack->setMainViewCtl(container);
        }
    }
    if (catalogNav_) {
        catalogNav_->setMainViewController(weakSelf());
    }
}

std::shared_ptr<KNNavigationController> KNMainViewController::makeContent(const KNControllerInitInfo& info,
                                                                          double left) {
    auto screen = KNControllerFactory::createControllerWithInfo(info);
    if (!screen) {
        // A bare stack would let the layer below show through while it takes that layer's touches.
        screen = KNMainScreenKinds::makeEmptySection(sectionTitle(info.classURL()));
    }
    auto content = KNNavigationController::createWithCustomRoot(std::move(screen));
    content->setPanGestureType(KNNavigationController::kPanGestureWholeView);
    // During construction there is no owner, so this test fails and the link waits for
    // didAttachToOwner. For a section chosen later it is set at once.
    if (weak_from_this().lock()) {
        content->setMainViewCtl(weakSelf());
    }
    content->view()->setFrame(contentFrame(left));
    return content;
}

std::shared_ptr<KNCatalogNavViewController> KNMainViewController::makeCatalogLayer() {
    auto menu = KNBaseViewController::make<KNMainCatalogViewController>(KNCatalogDataSource::mainCatalogDataSource());
    auto layer = KNCatalogNavViewController::create(menu);
    layer->setMainViewController(weakSelf());
    menu->setCatalogNavDelegate(layer);
    return layer;
}

// Lists the layers made so far, leaving out the content, so a caller can act on what lies beneath
// without touching the stack being dragged.
std::vector<std::shared_ptr<ui::ViewController>> KNMainViewController::layers() const {
    std::vector<std::shared_ptr<ui::ViewController>> all;
    if (catalogNav_) {
        all.push_back(catalogNav_);
    }
    if (talkList_) {
        all.push_back(talkList_);
    }
    return all;
}

double KNMainViewController::contentLeft() {
    return activeContent_ ? activeContent_->view()->frame().x() : 0;
}

void KNMainViewController::setContentLeft(double left) {
    if (!activeContent_) {
        return;
    }
    // Changes x and keeps y and the size, without animation and without telling the content.
    gfx::Rect frame = activeContent_->view()->frame();
    frame.origin.x = left;
    activeContent_->view()->setFrame(frame);
}

// --- View

void KNMainViewController::loadView() {
    KNBaseViewController::loadView();
    // The container lies below the status bar even when the bar was hidden as it was made (after the guide or
    // the new-features pages): sized to the whole screen, its menu's footer would hang below the screen.
    const gfx::Rect fitted = contentFrame(0);
    view()->setFrame({view()->frame().origin, fitted.size});
    view()->setBackgroundColor(gfx::Color::clearColor());
    const gfx::Rect bounds = view()->bounds();
    const auto& contentView = activeContent_->view();
    // Keeps the x chosen at construction, so without a member the content starts beside the
    // uncovered menu, and takes its size from the fitted container.
    contentView->setFrame({contentView->frame().x(), 0, bounds.width(), bounds.height()});
    addChildViewController(activeContent_);
    view()->addSubview(contentView);
    activeContent_->didMoveToParentViewController(this);
    if (viewStatus_ == kStatusCatalog) {
        bringMainCatlogViewToFront();
    } else {
        // Taken when the view loads while the status names the talk list. The content is put in
        // its place at once instead of sliding, so viewDidOutSide has to be sent by hand.
        bringTalkListViewToFront();
        setContentLeft(kTalkListLeft);
        activeContent_->viewDidOutSide();
    }
    addShadows(activeContent_);
}

void KNMainViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    const auto weak = weakSelf();
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        // The address-book notice and the friend observers are for a signed-in member. The
        // observers are added when the installed kinds ask for them; otherwise those notices pass
        // unheard by this container.
        const auto screenKinds = KNMainScreenKinds::get();
        screenKinds->showUploadIncreasedABPersonsAlert();
        if (screenKinds->needDealFocusFriend()) {
            for (const std::string_view name : {kAcceptFriendRequestNotification, kKNMessageNotification}) {
                messageObservers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
                    name, [weak](const base::Notification& notice) {
                        if (const auto self = weak.lock()) {
                            self->notifyMessage(notice);
                        }
                    }));
            }
        }
    }
    observeActionLogin();
    observeAlertLogin();
}

void KNMainViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    // Tells the menu which section is on screen, by class name, so its selected row matches the
    // content again after the container reappears.
    base::NotificationCenter::defaultCenter().post(base::Notification(
        std::string(kSetSelCellNotification), std::make_shared<std::string>(controllerInitInfo_.classURL())));
    // showLogReg drops this observer while its sheet is open, and the sheet's login button doesn't
    // restore it. Registering on each appearance does, and the assignment replaces a token that is
    // still held.
    observeActionLogin();
}

void KNMainViewController::kelvorViewDidUnload() {
    messageObservers_.clear();
    actionLoginObserver_.reset();
    alertLoginObserver_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

void KNMainViewController::observeActionLogin() {
    const auto weak = weakSelf();
    actionLoginObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowActionLogin, [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->showLogReg();
            }
        });
}

void KNMainViewController::observeAlertLogin() {
    const auto weak = weakSelf();
    alertLoginObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowAlertLogin, [weak](const base::Notification& notice) {
            if (const auto self = weak.lock()) {
                self->showLogAlert(notice);
            }
        });
}

void KNMainViewController::addShadows(const std::shared_ptr<KNNavigationController>& content) {
    const auto& contentView = content->view();
    // The tag marks a stack that already has its shadows. A stack passing through here again, as
    // when the view is loaded anew, would otherwise collect a second pair.
    for (const auto& subview : contentView->subviews()) {
        if (subview->tag() == kShadowTag) {
            return;
        }
    }
    const gfx::ImagePtr image = KCResManager::sharedInstance()->imageForKey(kShadowImageKey);
    const double height = view()->bounds().height();
    auto left = ui::ImageView::create(image);
    left->setFrame({-kShadowWidth, 0, kShadowWidth, height});
    // Both edges use one image; the left one is mirrored. As subviews just outside the content's
    // edges, the shadows travel with it when it slides.
    left->setTransform(gfx::AffineTransform::makeScale(-1, 1));
    auto right = ui::ImageView::create(image);
    right->setFrame({contentView->frame().width(), 0, kShadowWidth, height});
    for (const auto& shadow : {left, right}) {
        shadow->setTag(kShadowTag);
        shadow->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
        contentView->addSubview(shadow);
    }
}

// --- Layers

bool KNMainViewController::isInView(const std::shared_ptr<ui::ViewController>& layer) {
    // Accepts null, and counts a hidden layer as in view, because hiding leaves it in the
    // hierarchy. The loaded check comes before view() is asked for.
    return layer && layer->isViewLoaded() && layer->view()->superview() == view();
}

// Puts a layer under the content at full size. A layer already in the container is just unhidden;
// a new one becomes a child and goes directly below the content's view, which therefore has to be
// in the container first. Both branches wrap the change in an appearance transition so the layer's
// screens are told.
void KNMainViewController::showLayer(const std::shared_ptr<ui::ViewController>& layer) {
    const gfx::Rect bounds = view()->bounds();
    layer->view()->setFrame({0, 0, bounds.width(), bounds.height()});
    if (isInView(layer)) {
        layer->beginAppearanceTransition(true, false);
        layer->view()->setHidden(false);
        layer->endAppearanceTransition();
    } else {
        // The first showing appears too, so the layer's screens set themselves up as on every later one.
        addChildViewController(layer);
        layer->beginAppearanceTransition(true, false);
        view()->insertSubviewBelow(layer->view(), activeContent_->view());
        layer->endAppearanceTransition();
        layer->didMoveToParentViewController(this);
    }
}

// Hides without removing, so the layer keeps its screens and its next showing takes the short
// branch of showLayer. A layer not made yet is ignored.
void KNMainViewController::hideLayer(const std::shared_ptr<ui::ViewController>& layer) {
    if (isInView(layer)) {
        layer->beginAppearanceTransition(false, false);
        layer->view()->setHidden(true);
        layer->endAppearanceTransition();
    }
}

void KNMainViewController::bringMainCatlogViewToFront() {
    viewStatus_ = kStatusCatalog;
    if (!catalogNav_) {
        catalogNav_ = makeCatalogLayer();
    }
    // Asked before showLayer, which makes it true. A layer inserted now lands directly below the
    // content and so above the talk list; one that was already there may lie beneath the talk
    // list, which is then sent to the back.
    const bool shown = isInView(catalogNav_);
    showLayer(catalogNav_);
    if (shown && isInView(talkList_)) {
        view()->sendSubviewToBack(talkList_->view());
    }
    // The other layer goes after the new one is in place, so there is no moment with nothing
    // behind the content.
    hideLayer(talkList_);
}

void KNMainViewController::bringTalkListViewToFront() {
    viewStatus_ = kStatusTalkList;
    KCDataPersistenceAssistant::sharedInstance()->removeAllRedDotValue(0);
    auto& center = base::NotificationCenter::defaultCenter();
    // This notice goes out before the layer is made or shown, and the one near the end after it is
    // shown. A talk list created by this very call can't hear the first.
    center.post(base::Notification(std::string(kSessionListViewControllerShowNotification)));
    KSShellNotifications::get()->clearChatNotifyWindow();
    if (!talkList_) {
        std::shared_ptr<ui::ViewController> root = KNMainScreenKinds::get()->makeTalkListRoot();
        // The placeholder keeps the stack from being made with a null root when no chat home is
        // supplied.
        if (!root) {
            root = KNMainScreenKinds::makeEmptyChatList();
        }
        talkList_ = KNNavigationController::createWithCustomRoot(std::move(root));
        talkList_->setPanGestureType(1);
        talkList_->setMainViewCtl(weakSelf());
    }
    // Same ordering as for the menu: remember whether the layer was in place before showLayer
    // inserts it, and push the menu back if it was.
    const bool shown = isInView(talkList_);
    showLayer(talkList_);
    if (shown && isInView(catalogNav_)) {
        view()->sendSubviewToBack(catalogNav_->view());
    }
    center.post(base::Notification(std::string(kFromFeedCtrToTalkCtrlNotification)));
    hideLayer(catalogNav_);
}

// Takes the layer out completely, unlike hideLayer. The pointer is dropped even if the layer
// wasn't in view, so the next bringTalkListViewToFront asks the screen kinds for a fresh root.
void KNMainViewController::removeTalkListView() {
    if (isInView(talkList_)) {
        talkList_->beginAppearanceTransition(false, false);
        talkList_->view()->removeFromSuperview();
        talkList_->endAppearanceTransition();
        talkList_->willMoveToParentViewController(nullptr);
        talkList_->removeFromParentViewController();
    }
    talkList_.reset();
}

// --- Content motion

void KNMainViewController::tellContent(void (KNContentControllerDelegate::*call)()) {
    if (!activeContent_) {
        return;
    }
    (activeContent_.get()->*call)();
    if (const auto top = activeContent_->topViewController()) {
        if (auto* screen = dynamic_cast<KNContentControllerDelegate*>(top.get())) {
            (screen->*call)();
        }
    }
}

void KNMainViewController::slideContent(double left, double duration, std::function<void()> completion) {
    // The animation holds the stack that was active at its start, so a section change during the
    // slide doesn't move the wrong one. The completion ignores whether the animation finished, but
    // isn't run when the container is gone or there was no content to slide.
    const auto content = activeContent_;
    if (!content) {
        return;
    }
    const auto weak = weakSelf();
    ui::View::animate(
        duration,
        [content, left] {
            gfx::Rect frame = content->view()->frame();
            frame.origin.x = left;
            content->view()->setFrame(frame);
        },
        [weak, completion = std::move(completion)](bool) {
            if (weak.lock() && completion) {
                completion();
            }
        });
}

void KNMainViewController::revealCatalogView() {
    tellContent(&KNContentControllerDelegate::viewWillOutside);
    slideContent(kCatalogLeft, kSlideDuration, base::bindWeak(weakSelf(), [](KNMainViewController& self) {
                     self.tellContent(&KNContentControllerDelegate::viewDidOutSide);
                     self.suitForRevealContent(false);
                 }));
}

void KNMainViewController::revealContentView(bool newSection) {
    tellContent(&KNContentControllerDelegate::viewWillInside);
    const auto weak = weakSelf();
    const auto arrived = base::bindWeak(weak, [](KNMainViewController& self) {
        self.tellContent(&KNContentControllerDelegate::viewDidInside);
        self.suitForRevealContent(true);
        base::NotificationCenter::defaultCenter().post(base::Notification(std::string(kLeftNavCellEnableNotification)));
    });
    if (!newSection) {
        // Content is slid back from the menu position alone; from elsewhere, such as 0 or the talk
        // list position, nothing moves and the arrival steps don't run. The exact comparison
        // relies on the position having been set from the same constant.
        if (contentLeft() == kCatalogLeft) {
            slideContent(0, kSlideDuration, arrived);
        }
        return;
    }
    // Both stacks are held locally, because another section may be chosen while the animation runs
    // and change the fields. The exchange has two steps: the old stack leaves past the right edge,
    // then the new one slides from its starting position to 0.
    const auto old = oldContent_;
    const auto fresh = activeContent_;
    if (old) {
        old->beginAppearanceTransition(false, true);
    }
    addChildViewController(fresh);
    fresh->beginAppearanceTransition(true, true);
    view()->addSubview(fresh->view());
    fresh->didMoveToParentViewController(this);
    const double width = gfx::Screen::size().width;
    ui::View::animate(
        kSectionOutDuration,
        [old, width] {
            if (old) {
                gfx::Rect frame = old->view()->frame();
                frame.origin.x = width;
                old->view()->setFrame(frame);
            }
        },
        [weak, old, fresh, arrived](bool) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (old) {
                old->view()->removeFromSuperview();
                old->endAppearanceTransition();
                old->willMoveToParentViewController(nullptr);
                old->removeFromParentViewController();
            }
            // If section B is chosen while A is still coming in, oldContent_ already holds A.
            // Comparing first keeps this callback, which removes A's predecessor, from clearing
            // the entry that belongs to B's exchange.
            if (self->oldContent_ == old) {
                self->oldContent_.reset();
            }
            // A newer choice has replaced this stack, so its arrival is abandoned and the newer
            // exchange brings in its own content.
            if (self->activeContent_ != fresh) {
                return;
            }
            self->addShadows(fresh);
            self->slideContent(0, kSlideDuration, [weak, fresh, arrived] {
                fresh->endAppearanceTransition();
                arrived();
            });
        });
}

// Gives input to the side in front. With the content in front the menu takes no touches and its
// tables don't scroll on a status-bar tap, while the content's top screen does; with false the
// roles are reversed. The talk list isn't handled here.
void KNMainViewController::suitForRevealContent(bool contentInFront) {
    if (catalogNav_ && catalogNav_->isViewLoaded()) {
        catalogNav_->view()->setUserInteractionEnabled(!contentInFront);
        // A status-bar tap scrolls whichever layer is in front.
        for (const auto& menu : catalogNav_->viewControllersOfType<KNCatalogViewController>()) {
            if (menu->tableView()) {
                menu->tableView()->setScrollsToTop(!contentInFront);
            }
        }
    }
    if (activeContent_) {
        if (const auto top = activeContent_->topViewController()) {
            KNMainScreenKinds::get()->setScrollsToTop(*top, contentInFront);
        }
    }
    tellContent(contentInFront ? &KNContentControllerDelegate::viewDidInside
                               : &KNContentControllerDelegate::viewDidOutSide);
}

// Answers the list button. The menu is made the layer behind first, so that sliding the content
// can't uncover the talk list. The position then decides the direction: 0 uncovers the menu,
// kCatalogLeft covers it, and a position between them, as during a drag, starts no slide.
void KNMainViewController::changeRevealView() {
    bringMainCatlogViewToFront();
    const auto top = activeContent_ ? activeContent_->topViewController() : nullptr;
    const double left = contentLeft();
    const bool scanner = KNControllerFactory::isKindOfClass(top.get(), kScannerClass);
    if (left == 0) {
        for (const std::string_view section : kMenuClosingSections) {
            if (!KNControllerFactory::isKindOfClass(top.get(), section)) {
                continue;
            }
            const auto bar = KNNavigationController::navBarOf(*top);
            // An open bar menu uses up the press: the first press closes it and returns, the next
            // one uncovers the main menu.
            if (bar && bar->isExpand()) {
                bar->setIsExpand(false);
                return;
            }
        }
        // The scanner is paused as it is pushed aside; the branch for kCatalogLeft starts it again
        // before the content returns.
        if (scanner) {
            KNMainScreenKinds::get()->setScannerDecoding(*top, false);
        }
        revealCatalogView();
    } else if (left == kCatalogLeft) {
        if (scanner) {
            KNMainScreenKinds::get()->setScannerDecoding(*top, true);
        }
        revealContentView(false);
    }
}

// Switches between content and talk list. From 0 or further right the talk list is placed behind
// and the content goes to kTalkListLeft; from a negative position it returns to 0. In both
// directions the talk list goes back to its root screen.
void KNMainViewController::changeActiveContentViewPosition() {
    double target = 0;
    if (contentLeft() >= 0) {
        bringTalkListViewToFront();
        target = kTalkListLeft;
    }
    if (talkList_) {
        talkList_->popToRootViewControllerAnimated(false);
    }
    slideContent(target, kSlideDuration, base::bindWeak(weakSelf(), [target](KNMainViewController& self) {
                     if (target != 0) {
                         self.activeContent_->viewDidOutSide();
                     } else {
                         // The menu replaces the talk list after the content has covered it; doing
                         // so earlier would show the menu during the slide.
                         self.bringMainCatlogViewToFront();
                     }
                 }));
}

void KNMainViewController::hideContentViewToLeft() {
    // Jumps to the starting position first, so the slide runs over the same distance wherever the
    // content was. restoreContentViewFromLeft does the reverse.
    setContentLeft(kTalkListLeft);
    slideContent(kOffLeft, kOffLeftDuration, nullptr);
}

void KNMainViewController::restoreContentViewFromLeft() {
    setContentLeft(kOffLeft);
    slideContent(kTalkListLeft, kOffLeftDuration, nullptr);
}

// Blocks touches on the layers for the length of a drag; dealAfterPanGesture must follow to give
// them back.
void KNMainViewController::dealAtPanGesture() {
    for (const auto& layer : layers()) {
        if (layer->isViewLoaded()) {
            layer->view()->setUserInteractionEnabled(false);
        }
    }
}

void KNMainViewController::dealAfterPanGesture(bool inside) {
    suitForRevealContent(inside);
    // The talk list gets its touches back whichever way the drag ended, while the menu gets them
    // just when the content rests outside.
    if (talkList_ && talkList_->isViewLoaded()) {
        talkList_->view()->setUserInteractionEnabled(true);
    }
}

// --- Sections

void KNMainViewController::creatContentViewControllerWithInitInfo(const KNControllerInitInfo& info) {
    // Choosing the section already shown keeps its stack and the screens in it: the new info is
    // stored and the content slides back over the menu.
    if (info.classURL() == controllerInitInfo_.classURL()) {
        controllerInitInfo_ = info;
        revealContentView(false);
        return;
    }
    auto content = makeContent(info, kNewSectionLeft);
    controllerInitInfo_ = info;
    base::NotificationCenter::defaultCenter().post(
        base::Notification(std::string(kSetSelCellNotification), std::make_shared<std::string>(info.classURL())));
    // The current stack has to be parked before activeContent_ is overwritten, and both fields set
    // before revealContentView(true), which reads them to know what leaves and what arrives.
    oldContent_ = activeContent_;
    activeContent_ = std::move(content);
    revealContentView(true);
}

std::shared_ptr<ui::ViewController> KNMainViewController::activeContentRootViewController() {
    if (!activeContent_) {
        return nullptr;
    }
    // Asking has an effect: screens pushed over the section's root are popped without animation
    // before the root is returned.
    activeContent_->popToRootViewControllerAnimated(false);
    const auto& stack = activeContent_->viewControllers();
    return stack.empty() ? nullptr : stack.front();
}

int32_t KNMainViewController::mainViewStatus() {
    // Read from the content's position, not from viewStatus_, so it follows a slide or a drag.
    // Position 0, with the layer covered, counts as the menu.
    return contentLeft() >= 0 ? kStatusCatalog : kStatusTalkList;
}

// --- Sign-in requests

void KNMainViewController::notifyMessage(const base::Notification& notice) {
    if (notice.name() == kAcceptFriendRequestNotification) {
        // An accepted request without a readable user id is ignored.
        if (const auto userId = integerObject(notice)) {
            KNMainScreenKinds::get()->focusFriendWithUid(*userId);
        }
    } else if (notice.name() == kKNMessageNotification && integerObject(notice) == kNewMessageKind) {
        const base::Value& userId = notice.userInfo()["user_id"];
        std::optional<int64_t> id = userId.asInt64();
        // The id may arrive as a number or as text: "42" becomes 42, and text without leading
        // digits becomes 0. A missing id is passed on as 0 too.
        if (!id) {
            if (const auto text = userId.asString()) {
                id = std::strtoll(std::string(*text).c_str(), nullptr, 10);
            }
        }
        KNMainScreenKinds::get()->focusFriendWithUid(id.value_or(0));
    }
}

void KNMainViewController::showLogReg() {
    base::NotificationCenter::defaultCenter().post(base::Notification(std::string(kLeftNavCellEnableNotification)));
    // Further sign-in notices are ignored while the sheet is open, so they can't stack up sheets.
    // Cancelling observes again; after the login button, the container's next appearance does.
    actionLoginObserver_.reset();
    const auto weak = weakSelf();
    auto sheet = KVActionSheet::sheetWithTitle(std::nullopt);
    sheet->addButtonWithTitle("登录", [] { KNNavigation::pushFromRootViewController("login", base::Value(), true); });
    sheet->setCancelButtonWithTitle("取消", [weak] {
        if (const auto self = weak.lock()) {
            self->observeActionLogin();
        }
    });
    const auto delegate = KSAppDelegate::sharedInstance();
    sheet->showInView(delegate ? delegate->window() : nullptr, false);
}

void KNMainViewController::showLogAlert(const base::Notification& notice) {
    // Dropped before the logout, so further notices don't bring up a second alert. viewDidLoad is
    // where this observer is registered, so it returns with a newly loaded view.
    alertLoginObserver_.reset();
    KNSettingManager::logout();
    // The kept news feed belonged to the member who left.
    KNControllerFactory::releaseContainer();
    int64_t code = kDefaultSignInAgainCode;
    // The code in the user info wins over the posted object, and the default stands if neither
    // holds an integer. With error_code 5 and an object of 7, the title is the one for 5.
    if (const auto posted = notice.userInfo()["error_code"].asInt64()) {
        code = *posted;
    } else if (const auto object = integerObject(notice)) {
        code = *object;
    }
    const std::string title = KCError::errorWithCode(code, std::nullopt).titleForError();
    KVAlertView::alertViewWith(
        title, std::nullopt, [] { KNNavigation::showLoginGuideAndLogin(); }, nullptr)
        ->show();
}
