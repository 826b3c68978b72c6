#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"
#include "KNClasses/Shell/Main/KNMainScreenKinds.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "core/KCConfig.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

namespace {

constexpr double kBadge = 16;

} // namespace

std::shared_ptr<KNChatNotifyWindow> KNChatNotifyWindow::create(const gfx::Rect& frame) {
    auto window = std::make_shared<KNChatNotifyWindow>(frame);
    window->build();
    return window;
}

KNChatNotifyWindow::KNChatNotifyWindow(const gfx::Rect& frame) : ui::Window(frame) {
    setWindowLevel(ui::kWindowLevelStatusBar);
    setBackgroundColor(gfx::Color::rgb255(28, 28, 30));
    setHidden(true);
}

KNChatNotifyWindow::~KNChatNotifyWindow() {
    hideTimer_.stop();
}

void KNChatNotifyWindow::build() {
    const double width = frame().width();
    const double height = frame().height();
    initialLabel_ = ui::Label::create(gfx::Rect(4, (height - kBadge) / 2, kBadge, kBadge));
    initialLabel_->setFont(gfx::Font::boldSystemFont(10));
    initialLabel_->setTextColor(gfx::Color::white(1));
    initialLabel_->setTextAlignment(gfx::TextAlignment::Center);
    initialLabel_->setBackgroundColor(gfx::Color::rgb255(0, 122, 255));
    initialLabel_->layer()->setCornerRadius(kBadge / 2);
    addSubview(initialLabel_);

    textLabel_ = ui::Label::create(gfx::Rect(4 + kBadge + 6, 0, width - (4 + kBadge + 6) - 36, height));
    textLabel_->setFont(gfx::Font::systemFont(12));
    textLabel_->setTextColor(gfx::Color::white(1));
    textLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(textLabel_);

    countLabel_ = ui::Label::create(gfx::Rect(width - 30, (height - kBadge) / 2, 26, kBadge));
    countLabel_->setFont(gfx::Font::boldSystemFont(10));
    countLabel_->setTextColor(gfx::Color::white(1));
    countLabel_->setTextAlignment(gfx::TextAlignment::Center);
    countLabel_->setBackgroundColor(gfx::Color::rgb255(255, 59, 48));
    countLabel_->layer()->setCornerRadius(kBadge / 2);
    addSubview(countLabel_);

    // Over the whole strip, so a tap anywhere on it opens the conversation.
    actionBtn_ = ui::Button::create(gfx::Rect(0, 0, width, height));
    actionBtn_->setBackgroundColor(gfx::Color::clearColor());
    actionBtn_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { showTargetViewController(); });
    addSubview(actionBtn_);

    background_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationDidEnterBackgroundNotification, [weak = weak_from_this()](const base::Notification&) {
            if (auto self = std::static_pointer_cast<KNChatNotifyWindow>(weak.lock())) {
                self->hide();
            }
        });
}

bool KNChatNotifyWindow::canShow(const KSChatMessage& message) {
    if (dynamic_cast<const KSChatLBSGroupPresenceMessage*>(&message)) {
        return false;
    }
    if (const auto sessions = KCUserSession::service<KSChatSessionService>();
        sessions && sessions->currentChatTargetId() == message.targetUserId()) {
        return false;
    }
    const auto main = KNNavigation::mainViewController();
    if (!main || main->mainViewStatus() != KNMainViewController::kStatusTalkList) {
        return true;
    }
    const auto& talk = main->talkListController();
    return !(talk && talk->viewControllers().size() == 1 &&
             KNMainScreenKinds::get()->isShowSessionList(*talk->viewControllers().front()));
}

void KNChatNotifyWindow::dealNewMessage(const KSChatMessage& message, int unreadCount) {
    if (!canShow(message)) {
        return;
    }
    dialogue_ = dialogueParams(message);
    const std::string sender =
        message.isMuc() ? std::string(dialogue_.find("name").asString().value_or("")) : message.fromUserName();
    const std::string name = !sender.empty() ? sender : (message.isMuc() ? "对话" : "") + message.targetUserId();
    initialLabel_->setText(base::text::prefixUtf16(name, 1));
    textLabel_->setText(name + "：" + message.summary());
    countLabel_->setText(unreadCount > 99 ? "99+" : std::to_string(std::max(unreadCount, 1)));
    targetId_ = message.targetUserId();
    setHidden(forceHidden_);
    // The timer is this window's own: it stops when the window goes.
    hideTimer_.start(kHideDelay, false, base::bindWeak(this, [](KNChatNotifyWindow& self) { self.hide(); }));
}

void KNChatNotifyWindow::clearNotifyView(std::string_view targetId) {
    if (!targetId_.empty() && targetId == targetId_) {
        hide();
    }
}

base::Value KNChatNotifyWindow::dialogueParams(const KSChatMessage& message) {
    base::Value params;
    params.set("uid", base::Value(message.targetUserId()));
    if (message.isMuc()) {
        std::string name = message.targetUserName().value_or("");
        if (name.empty()) {
            const auto rooms = KCUserSession::service<KNChatMucService>();
            if (const auto room = rooms ? rooms->loadMucRoom(message.targetUserId(), false) : nullptr) {
                name = room->roomName();
            }
        }
        params.set("name", base::Value(name));
        params.set("group", base::Value(std::string("YES")));
    } else if (const auto name = message.targetUserName()) {
        params.set("name", base::Value(*name));
    }
    params.set("domain", base::Value(KCConfig::globalConfig()->talkServerAddr()));
    return params;
}

void KNChatNotifyWindow::showTargetViewController() {
    if (targetId_.empty()) {
        return;
    }
    const base::Value params = dialogue_;
    hide();
    KNNavigation::showIMNavigatorAnimated(false);
    KNNavigation::pushFromNavWithPath(std::string(KNNavigation::kChatDialogueName), params);
}

void KNChatNotifyWindow::setForceHidden(bool hidden) {
    forceHidden_ = hidden;
    setHidden(hidden || targetId_.empty());
}

void KNChatNotifyWindow::clearChatData() {
    hide();
}

void KNChatNotifyWindow::hide() {
    hideTimer_.stop();
    targetId_.clear();
    dialogue_ = base::Value();
    setHidden(true);
}
