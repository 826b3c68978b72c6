/*
 * Shows a notice strip for one conversation at a time in a window at status-bar level.
 * dealNewMessage is the way in: it names the conversation, asks canShow, updates the strip it
 * holds or builds another, and shows it through setForceHidden. Visibility rests on three flags:
 * the window's forceHidden_ and statusBarChanges_, and the strip's showing_, which follows the
 * direction of the slide and not what is on screen. A tap goes from the strip to its delegate, the
 * window, and then on to the navigation.
 */
#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"

#include "KNClasses/Chat/Dialogue/KSPrivatePictureView.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace {

bool isAny(const ui::ViewController* screen, std::initializer_list<std::string_view> classNames) {
    return std::any_of(classNames.begin(), classNames.end(),
                       [screen](std::string_view name) { return KNControllerFactory::isKindOfClass(screen, name); });
}

// Null when there is no main screen; mainContentTop and onlyContentScreen pass that on as a null
// of their own.
std::shared_ptr<KNNavigationController> mainContent() {
    const auto main = KNNavigation::mainViewController();
    return main ? main->activeContentViewController() : nullptr;
}

std::shared_ptr<ui::ViewController> mainContentTop() {
    const auto content = mainContent();
    return content ? content->topViewController() : nullptr;
}

// The first screen of the navigation controller the root navigation presents, when it is one of ours.
std::shared_ptr<ui::ViewController> presentedNavigationRoot() {
    const auto root = KNNavigation::appRootNavController();
    const auto presented =
        std::dynamic_pointer_cast<KNNavigationController>(root ? root->presentedViewController() : nullptr);
    return presented && !presented->viewControllers().empty() ? presented->viewControllers().front() : nullptr;
}

// The only screen of the main content, when it holds exactly one.
std::shared_ptr<ui::ViewController> onlyContentScreen() {
    const auto content = mainContent();
    return content && content->viewControllers().size() == 1 ? content->viewControllers().front() : nullptr;
}

// Falls back in steps: the message's own name, then the stored room's name for a group, then the
// id. With target "42" and no name found, a group gives "对话42" and a single chat "42".
// dealNewMessage puts the result into the message it gives the strip, so a fallback name also
// reaches the navigation parameters.
std::string nameForStrip(const KSChatMessage& message) {
    if (const auto& name = message.targetUserName(); name && !name->empty()) {
        return *name;
    }
    if (message.isMuc()) {
        const auto member = KCUserSession::current();
        if (const auto room = member ? member->rooms().loadMucRoom(message.targetUserId(), false) : nullptr;
            room && !room->roomName().empty()) {
            return room->roomName();
        }
        return "对话" + message.targetUserId();
    }
    return message.targetUserId();
}

} // namespace

// --- The strip

std::shared_ptr<KNChatNotifyLabel> KNChatNotifyLabel::create(const gfx::Rect& frame) {
    auto label = std::make_shared<KNChatNotifyLabel>(frame);
    // The tap is wired after make_shared, because a weak reference to the strip can be had only
    // once a shared pointer owns it. Bound weakly, the button does not keep alive the strip that
    // owns it.
    label->actionBtn_->addTarget(
        label.get(), ui::ControlEventTouchUpInside,
        base::bindWeak(label.get(), [](KNChatNotifyLabel& strip, ui::Control&) { strip.showTargetViewController(); }));
    return label;
}

KNChatNotifyLabel::KNChatNotifyLabel(const gfx::Rect& frame) : ui::View(frame) {
    // The button, logo and labels all sit in contentView_, which is what the slides move; the
    // strip's own frame stays put.
    contentView_ = ui::View::create({0, 0, frame.width(), frame.height()});
    contentView_->setBackgroundColor(gfx::Color::blackColor());
    contentView_->setOpaque(true);
    addSubview(contentView_);

    actionBtn_ = ui::Button::create();
    actionBtn_->setBackgroundColor(gfx::Color::blackColor());
    contentView_->addSubview(actionBtn_);

    logoImageView_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("chat_notify_icon"));
    // The logo and the labels lie above the button that fills the strip, so they must not take
    // touches, or a tap on them would not reach it.
    logoImageView_->setUserInteractionEnabled(false);
    contentView_->addSubview(logoImageView_);

    const auto whiteLabel = [] {
        auto label = ui::Label::create();
        label->setTextColor(gfx::Color::whiteColor());
        label->setFont(gfx::Font::systemFont(12));
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setTextAlignment(gfx::TextAlignment::Left);
        label->setUserInteractionEnabled(false);
        return label;
    };
    messageLabel_ = whiteLabel();
    messageLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    contentView_->addSubview(messageLabel_);
    unReadCountLabel_ = whiteLabel();
    contentView_->addSubview(unReadCountLabel_);
}

// Id, navigation parameters and texts are taken from the same message, so a tap opens the
// conversation the strip names.
void KNChatNotifyLabel::fill(const KSChatMessage& message, int count) {
    targetId_ = message.targetUserId();
    dialogue_ = KNChatNotifyWindow::dialogueParams(message);
    messageLabel_->setText(message.targetUserName().value_or(""));
    unReadCountLabel_->setText("(" + std::to_string(count) + ")");
}

void KNChatNotifyLabel::setObject(const KSChatMessage& message, int count) {
    fill(message, count);
    layoutStrip();
}

void KNChatNotifyLabel::updateViews(const KSChatMessage& message, int count) {
    fill(message, count);
    layoutStrip();
}

// Has to run after the texts are set, since the widths are measured from them.
void KNChatNotifyLabel::layoutStrip() {
    const gfx::Rect bounds = contentView_->bounds();
    actionBtn_->setFrame(bounds);
    const gfx::Size name = gfx::TextMeasure::sizeOfLine(messageLabel_->text(), messageLabel_->font());
    const double nameWidth = std::min(name.width, kNameWidth);
    gfx::Size countSize = gfx::TextMeasure::sizeOfLine(unReadCountLabel_->text(), gfx::Font::systemFont(12));
    countSize.width = std::min(countSize.width, 60.0);
    countSize.height = std::min(countSize.height, 12.0);
    // The strip is laid out from its right edge. With a width of 130, a name 90 wide cut to 70 and
    // a count 20 wide, the name starts at 130 - (20 + 70 + 4) = 36, the count runs from 106 to 126
    // with 4 points left over, and a logo 12 wide starts at 36 - 4 - 12 = 20.
    const double nameLeft = bounds.width() - (countSize.width + nameWidth + 4);
    messageLabel_->setFrame({nameLeft, 2, nameWidth, std::min(name.height, bounds.height() - 2)});
    unReadCountLabel_->setFrame({nameLeft + nameWidth, 2, countSize.width, countSize.height});
    const auto logo = logoImageView_->image();
    const gfx::Size logoSize = logo ? logo->size() : gfx::Size{12, 12};
    logoImageView_->setFrame({nameLeft - 4 - logoSize.width, 4, logoSize.width, logoSize.height});
}

void KNChatNotifyLabel::prepareToShowOnSuper(ui::View& view) {
    view.addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
    layoutStrip();
    // Leaves the strip marked as not showing, which is what makes slideInAndShow start the slide
    // for it.
    showing_ = false;
    setHidden(true);
}

void KNChatNotifyLabel::showAnimation() {
    // Set before the animation, so that the completion of a slide out still under way finds it
    // true and does not hide the strip.
    showing_ = true;
    setHidden(false);
    const gfx::Rect frame = contentView_->frame();
    // The content starts 20 points above its place, wherever an earlier slide left it, and moves
    // down to 0.
    contentView_->setFrame({frame.x(), -kHeight, frame.width(), frame.height()});
    // The block holds the content view itself, so it does not depend on the strip still being
    // there.
    const auto content = contentView_;
    ui::View::animate(kSlideDuration, [content] {
        const gfx::Rect at = content->frame();
        content->setFrame({at.x(), 0, at.width(), at.height()});
    });
}

void KNChatNotifyLabel::hiddeAnimation() {
    // The strip counts as hidden from the start of the slide out: enterBackground will not start a
    // second one, and a new message may slide it in again at once.
    showing_ = false;
    const auto content = contentView_;
    ui::View::animate(
        kSlideDuration,
        [content] {
            const gfx::Rect at = content->frame();
            content->setFrame({at.x(), -kHeight, at.width(), at.height()});
        },
        // A slide in that started meanwhile keeps the strip.
        base::bindWeak(this, [](KNChatNotifyLabel& strip, bool) { strip.setHidden(!strip.showing_); }));
}

void KNChatNotifyLabel::showTargetViewController() {
    showing_ = false;
    setHidden(true);
    // Copied before the delegate is told, so the push below does not depend on what the delegate
    // does with the strip.
    const base::Value params = dialogue_;
    if (const auto delegate = delegate_.lock()) {
        delegate->chatLabelDidClicked(*this);
    }
    // The chat side is brought forward first, without animation, and the dialogue is then pushed
    // by its path.
    KNNavigation::showIMNavigatorAnimated(false);
    KNNavigation::pushFromNavWithPath(std::string(KNNavigation::kChatDialogueName), params);
}

// --- The window

std::shared_ptr<KNChatNotifyWindow> KNChatNotifyWindow::create(const gfx::Rect& frame) {
    auto window = std::make_shared<KNChatNotifyWindow>(frame);
    window->build();
    return window;
}

KNChatNotifyWindow::KNChatNotifyWindow(const gfx::Rect& frame) : ui::Window(frame) {
    setWindowLevel(ui::kWindowLevelStatusBar);
    setBackgroundColor(gfx::Color::clearColor());
    setHidden(true);
}

// Kept apart from the constructor because the weak callbacks need a shared pointer to the window,
// which exists only after make_shared. create calls it, and dealNewMessage relies on the
// contentView_ made here.
void KNChatNotifyWindow::build() {
    contentView_ = ui::View::create(bounds());
    contentView_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(contentView_);
    auto& center = base::NotificationCenter::defaultCenter();
    const auto hide =
        base::bindWeak(this, [](KNChatNotifyWindow& window, const base::Notification&) { window.enterBackground(); });
    background_ = center.addObserver(base::kApplicationDidEnterBackgroundNotification, hide);
    terminate_ = center.addObserver(base::kApplicationWillTerminateNotification, hide);
    statusBar_ =
        center.addObserver(ui::kApplicationDidChangeStatusBarFrameNotification,
                           base::bindWeak(this, [](KNChatNotifyWindow& window, const base::Notification& notification) {
                               window.didStatusBarFrameChange(notification);
                           }));
    // A status bar that is already tall at this point need not send a change notification, so its
    // height is read once. A height of 40 sets the flag, the plain 20 does not.
    statusBarChanges_ = ui::StatusBar::sharedInstance().frame().height() > kHeight;
}

base::Value KNChatNotifyWindow::dialogueParams(const KSChatMessage& message) {
    base::Value params;
    params.set("uid", base::Value(message.targetUserId()));
    if (message.isMuc()) {
        std::string name = message.targetUserName().value_or("");
        if (name.empty()) {
            const auto member = KCUserSession::current();
            if (const auto room = member ? member->rooms().loadMucRoom(message.targetUserId(), false) : nullptr) {
                name = room->roomName();
            }
        }
        // A group always gets a name entry, even an empty one, and the "group" mark. A single chat
        // gets a name only when the message carries one.
        params.set("name", base::Value(name));
        params.set("group", base::Value(std::string("YES")));
    } else if (const auto name = message.targetUserName()) {
        params.set("name", base::Value(*name));
    }
    params.set("domain", base::Value(KCConfig::globalConfig()->talkServerAddr()));
    return params;
}

bool KNChatNotifyWindow::isCurrentMetrixCodeShow() {
    const auto only = onlyContentScreen();
    return KNControllerFactory::isKindOfClass(only.get(), "KNMetrixCodeController");
}

bool KNChatNotifyWindow::isNewsFeedNativeViewControllerShow() {
    const auto only = onlyContentScreen();
    return KNControllerFactory::isKindOfClass(only.get(), "KNNewsFeedNativeViewController");
}

// Independent of canShow: a message whose strip is refused may still be allowed to sound.
bool KNChatNotifyWindow::canPlaySounds() {
    return !KNControllerFactory::isKindOfClass(mainContentTop().get(), "KNTesWebViewController") &&
           !KNControllerFactory::isKindOfClass(presentedNavigationRoot().get(), "KNTesWebViewController");
}

// Refuses at the first rule that matches. forceHidden_ is not consulted here; when a message is
// allowed, dealNewMessage lifts it through setForceHidden(false).
bool KNChatNotifyWindow::canShow(const KSChatMessage& message) const {
    if (dynamic_cast<const KSChatLBSGroupPresenceMessage*>(&message) || statusBarChanges_) {
        return false;
    }
    // The conversation open at the moment needs no notice. With nobody signed in, this rule is
    // passed over.
    if (const auto member = KCUserSession::current();
        member && member->chatSessions().currentChatTargetId() == message.targetUserId()) {
        return false;
    }
    if (!KNSettingManager::FeaturesShowedValue()) {
        return false;
    }
    const auto delegate = KSAppDelegate::sharedInstance();
    if (delegate && delegate->window()) {
        // Only direct children of the application's window are looked at, so a picture view nested
        // deeper does not count here.
        for (const auto& view : delegate->window()->subviews()) {
            if (std::dynamic_pointer_cast<KSPrivatePictureView>(view)) {
                return false;
            }
        }
    }
    // A send-queue window that is on screen goes before the strip; an absent or hidden one does
    // not matter.
    if (const auto sendQueue =
            std::dynamic_pointer_cast<ui::Window>(delegate ? delegate->sendQueueNotifyWnd() : nullptr);
        sendQueue && !sendQueue->isHidden()) {
        return false;
    }
    const auto main = KNNavigation::mainViewController();
    const auto talk = main ? main->talkListController() : nullptr;
    if (talk && KNControllerFactory::isKindOfClass(talk->presentedViewController().get(),
                                                   "KSPrivatePictureEditViewController")) {
        return false;
    }
    // The feed alone and fully shown, or the QR scanner, keeps the top of the screen.
    if (const auto only = onlyContentScreen()) {
        // The feed refuses the strip only while it is in place: with contentLeft at -50 the
        // content has moved aside and this rule lets the strip through. isViewLoaded is asked
        // before view() is touched. The scanner refuses it in either position.
        if (isAny(only.get(), {"KNMetrixCodeController"}) ||
            (isAny(only.get(), {"KNNewsFeedNativeViewController"}) && only->isViewLoaded() &&
             only->view()->frame().x() == 0 && main && main->contentLeft() >= 0)) {
            return false;
        }
    }
    // The scanner is named again because the rule above sees it only as the sole screen; here it
    // is caught on top of a deeper stack too.
    if (isAny(mainContentTop().get(), {"KNPhotoViewController", "KNTesWebViewController", "KNMetrixCodeController"})) {
        return false;
    }
    // The talk list's conversation list shows the message already.
    if (main && main->contentLeft() < 0 && talk && talk->viewControllers().size() == 1 &&
        KNMainScreenKinds::get()->isShowSessionList(*talk->viewControllers().front())) {
        // Reached only with the list alone on the talk side. Once a conversation is pushed over it
        // there are two controllers, and this rule no longer applies.
        return false;
    }
    const auto modal =
        std::dynamic_pointer_cast<ui::NavigationController>(delegate ? delegate->currentModelViewContrller() : nullptr);
    // The first screen tells which flow the modal runs, so screens pushed later in that flow are
    // covered as well.
    if (modal && !modal->viewControllers().empty() &&
        isAny(modal->viewControllers().front().get(),
              {"KNImageEditViewController", "KNAssetsController", "KNSplashViewController", "KNImageCropViewController",
               "KNWaterMarkEditViewController"})) {
        return false;
    }
    return !isAny(presentedNavigationRoot().get(),
                  {"KNPhotoViewController", "KSChatMucPhotoViewController", "KNTesWebViewController"});
}

void KNChatNotifyWindow::dealNewMessage(const KSChatMessage& message, int unreadCount) {
    // The strip names the conversation; the message keeps the name it was given.
    KSChatMessage named;
    named.setTargetType(message.targetType());
    named.setTargetUserId(message.targetUserId());
    named.setTargetUserName(nameForStrip(message));
    // Asked with the message as received: named is a plain KSChatMessage, so canShow could not
    // recognise a presence message by its type from it.
    const bool allowed = canShow(message);
    // The strip of the same conversation is reused. Its name and count are updated even when
    // showing is not allowed, and one already showing is not slid in again.
    if (chatNotifyLabel_ && chatNotifyLabel_->targetId() == message.targetUserId()) {
        chatNotifyLabel_->updateViews(named, unreadCount);
        if (allowed && !chatNotifyLabel_->isShowing()) {
            setForceHidden(false);
        }
        return;
    }
    // A presence message can refresh its own conversation's strip above, but it does not create
    // one.
    if (dynamic_cast<const KSChatLBSGroupPresenceMessage*>(&message)) {
        return;
    }
    const double width = gfx::Screen::size().width;
    // The strip sits against the right edge: on a screen 320 wide it starts at 320 - 130 = 190.
    chatNotifyLabel_ = KNChatNotifyLabel::create(
        {width - KNChatNotifyLabel::kWidth, 0, KNChatNotifyLabel::kWidth, KNChatNotifyLabel::kHeight});
    chatNotifyLabel_->setDelegate(std::static_pointer_cast<KNChatNotifyWindow>(shared_from_this()));
    chatNotifyLabel_->setObject(named, unreadCount);
    for (const auto& view : contentView_->subviews()) {
        view->removeFromSuperview();
    }
    chatNotifyLabel_->prepareToShowOnSuper(*contentView_);
    if (allowed) {
        setForceHidden(false);
    } else {
        // The strip is kept with its count though the window is hidden, so a later allowed message
        // or setForceHidden(false) can slide it in.
        setHidden(true);
    }
}

void KNChatNotifyWindow::clearNotifyView(std::string_view targetId) {
    if (chatNotifyLabel_ && chatNotifyLabel_->targetId() == targetId) {
        clearChatData();
    }
}

void KNChatNotifyWindow::clearChatData() {
    // Comes before the strip is dropped, because enterBackground still has to slide it out.
    // forceHidden_ stays true afterwards, until an allowed message or another caller sets it to
    // false.
    setForceHidden(true);
    if (chatNotifyLabel_) {
        chatNotifyLabel_->removeFromSuperview();
        chatNotifyLabel_.reset();
    }
}

// Needs a strip; both callers test chatNotifyLabel_ first. A strip already showing is not slid
// again, and only the window is made visible.
void KNChatNotifyWindow::slideInAndShow() {
    if (!chatNotifyLabel_->isShowing()) {
        chatNotifyLabel_->showAnimation();
    }
    setHidden(false);
}

void KNChatNotifyWindow::setForceHidden(bool hidden) {
    // Stored even when nothing can be shown now. If the strip is released while the status bar is
    // tall, didStatusBarFrameChange finds false here and shows it once the bar shrinks.
    forceHidden_ = hidden;
    if (hidden) {
        enterBackground();
    } else if (chatNotifyLabel_ && !statusBarChanges_) {
        slideInAndShow();
    }
}

// Leaves forceHidden_ alone, so a hiding caused by a tall status bar does not turn into a forced
// one and can end when the bar shrinks.
void KNChatNotifyWindow::enterBackground() {
    if (chatNotifyLabel_ && chatNotifyLabel_->isShowing()) {
        chatNotifyLabel_->hiddeAnimation();
    }
    setHidden(true);
}

void KNChatNotifyWindow::didStatusBarFrameChange(const base::Notification& notification) {
    // A bar of 40 points is over the limit of 20 and hides the strip; a return to 20 clears the
    // flag and brings the strip back, unless it is forced hidden.
    if (ui::StatusBar::frameFromNotification(notification).height() > kHeight) {
        statusBarChanges_ = true;
        enterBackground();
        return;
    }
    statusBarChanges_ = false;
    if (chatNotifyLabel_ && !forceHidden_) {
        slideInAndShow();
    }
}

// The strip has already hidden itself, and the window goes with it. chatNotifyLabel_ is kept, so
// the next message of the same conversation reuses it.
void KNChatNotifyWindow::chatLabelDidClicked(KNChatNotifyLabel&) {
    setHidden(true);
}
