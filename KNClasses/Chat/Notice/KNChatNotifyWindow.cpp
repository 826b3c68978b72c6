#include "KNClasses/Chat/Notice/KNChatNotifyWindow.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/Text.h"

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

    background_ = base::NotificationCenter::defaultCenter().addObserver(
        base::kApplicationDidEnterBackgroundNotification, [weak = weak_from_this()](const base::Notification&) {
            if (auto self = std::static_pointer_cast<KNChatNotifyWindow>(weak.lock())) {
                self->hide();
            }
        });
}

void KNChatNotifyWindow::dealNewMessage(const KSChatMessage& message, int unreadCount) {
    const std::string sender =
        message.isMuc() ? message.targetUserName().value_or(message.targetUserId()) : message.fromUserName();
    const std::string name = sender.empty() ? message.targetUserId() : sender;
    initialLabel_->setText(base::text::prefixUtf16(name, 1));
    textLabel_->setText(name + "：" + message.summary());
    countLabel_->setText(unreadCount > 99 ? "99+" : std::to_string(std::max(unreadCount, 1)));
    targetId_ = message.targetUserId();
    setHidden(false);
    // The timer is this window's own: it stops when the window goes.
    hideTimer_.start(kHideDelay, false, [this] { hide(); });
}

void KNChatNotifyWindow::clearNotifyView(std::string_view targetId) {
    if (!isHidden() && targetId == targetId_) {
        hide();
    }
}

void KNChatNotifyWindow::hide() {
    hideTimer_.stop();
    targetId_.clear();
    setHidden(true);
}
