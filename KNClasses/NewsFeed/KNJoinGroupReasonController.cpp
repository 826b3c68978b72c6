#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"

#include "KNClasses/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/ui/NavigationController.h"

void KNJoinGroupReasonController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNJoinGroupReasonController>(std::string(kClassName)));
    // A group's page opens it by name.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

void KNJoinGroupReasonController::sendApplication(const std::string& groupId, const std::string& reason,
                                                  int32_t applyType, Result success, Result error) {
    const std::string source = applyType == 1 ? "atg-homepage" : "atg-news";
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{
            {"groupid", groupId},
            {"log_info", base::Json::write(base::Value(base::Dictionary{{"source", source}, {"action", "click"}}))}}),
        reason, std::move(success), [error = std::move(error)](const KNGroupResultCommonItem& result) {
            // The server's own words when it answered, the client's otherwise.
            if (error) {
                error(result.resultMessage.empty() ? KNGroupResultCommonItem::failure(std::string(kFailedText))
                                                   : result);
            }
        });
}

void KNJoinGroupReasonController::initWithParams(const base::Value& params) {
    const base::Value& id = params["groupId"];
    groupId_ = id.asString() ? std::string(*id.asString()) : std::to_string(id.asInt64().value_or(0));
    applyType_ = static_cast<int32_t>(params["applyType"].asInt64().value_or(0));
}

void KNJoinGroupReasonController::initWithItem(std::string groupId, Result success, Result error) {
    groupId_ = std::move(groupId);
    success_ = std::move(success);
    error_ = std::move(error);
}

void KNJoinGroupReasonController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    // Pushed over the feed inside the main container, whose menu lies behind it.
    view()->setBackgroundColor(gfx::Color::white(0.95));
    const double width = view()->bounds().width();
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    reasonView_ = ui::TextView::create({10, top + 10, width - 20, 120});
    reasonView_->setFont(gfx::Font::systemFont(15));
    reasonView_->setBackgroundColor(gfx::Color::whiteColor());
    reasonView_->layer()->setBorderWidth(1);
    reasonView_->layer()->setBorderColor(gfx::Color::white(0.82));
    reasonView_->layer()->setCornerRadius(4);
    view()->addSubview(reasonView_);

    sendButton_ = ui::Button::create({width - 60, 0, 60, top});
    sendButton_->setTitle(std::string(kSendTitle));
    sendButton_->setTitleColor(gfx::Color::whiteColor());
    sendButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { sendButtonAction(); });
    if (navBar()) {
        navBar()->addExtendButton(sendButton_);
    }
}

void KNJoinGroupReasonController::sendButtonAction() {
    const std::string reason = reasonView_ ? reasonView_->text() : std::string();
    if (reason.empty()) {
        showSimpleHUD(std::string(kEmptyText));
        return;
    }
    if (base::text::utf16Length(reason) > kMaxReasonLength) {
        showSimpleHUD(std::string(kTooLongText));
        return;
    }
    if (reasonView_) {
        reasonView_->resignFirstResponder();
    }
    const auto navigation = navigationController();
    if (navigation) {
        navigation->popViewControllerAnimated(true);
    }
    if (success_ || error_) {
        sendApplication(groupId_, reason, applyType_, success_, error_);
        return;
    }
    // Opened by name: the screen it returned to shows how the request went.
    const std::weak_ptr<ui::NavigationController> weak = navigation;
    const auto tell = [weak](const std::string& text) {
        const auto shown = weak.lock();
        if (const auto top = shown ? shown->topViewController() : nullptr) {
            HUDShortcuts::showHUDAddedTo(top->view(), text, kResultDelay);
        }
    };
    sendApplication(
        groupId_, reason, applyType_, [tell](const KNGroupResultCommonItem&) { tell(std::string(kSubmittedText)); },
        [tell](const KNGroupResultCommonItem& result) { tell(result.resultMessage); });
}
