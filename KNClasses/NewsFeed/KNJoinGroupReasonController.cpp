/*
 * Runs the form on which a member writes a reason for joining a group, and sends it. The screen is
 * set up either through initWithParams, which stores no callbacks, or through initWithItem, which
 * does; loadView then builds the form, viewDidLoad asks for the notice below it, and
 * textViewDidChange keeps hint and count current. sendButtonAction checks the trimmed text, pops
 * the screen and hands copies of its state to the static sendApplication, so the request does not
 * need the controller. The outcome goes to the callbacks if either was given, otherwise to a HUD
 * on the screen then on top.
 */
#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"

#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

void KNJoinGroupReasonController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNJoinGroupReasonController>(std::string(kClassName)));
    // A group's page opens it by name.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// The log entry is a dictionary written out as JSON text, so it travels as one string beside the
// group id; apply type 1 puts "atg-homepage" in its source. Success is passed on untouched, while
// a failure goes through a wrapper that also copes with an empty error callback.
void KNJoinGroupReasonController::sendApplication(const std::string& groupId, const std::string& reason,
                                                  int32_t applyType, Result success, Result error) {
    const std::string source = applyType == 1 ? "atg-homepage" : "atg-news";
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{
            {"groupid", groupId},
            {"log_info", base::Json::write(base::Value(base::Dictionary{{"source", source}, {"action", "click"}}))}}),
        reason, std::move(success), [error = std::move(error)](const KNGroupReply::Answer& result) {
            // The server's own words when it answered, the client's otherwise.
            if (error) {
                // A failure without any text is swapped for one built from kFailedText; one that
                // has text reaches the caller unchanged.
                error(KNGroupReply::text(result).empty()
                          ? KNGroupReply::Answer(base::fail(KNGroupReply::failure(std::string(kFailedText))))
                          : result);
            }
        });
}

// The id may arrive as text or as a number: "123" and 123 both give "123". One that is neither
// text nor readable as an integer becomes "0", not an empty string.
void KNJoinGroupReasonController::initWithParams(const base::Value& params) {
    const base::Value& id = params["groupId"];
    groupId_ = id.asString() ? std::string(*id.asString()) : std::to_string(id.asInt64().value_or(0));
    applyType_ = static_cast<int32_t>(params["applyType"].asInt64().value_or(0));
}

// The apply type is not set here and stays 0, which means the feed as source, unless setApplyType
// is called before sending.
void KNJoinGroupReasonController::initWithItem(std::string groupId, Result success, Result error) {
    groupId_ = std::move(groupId);
    success_ = std::move(success);
    error_ = std::move(error);
}

// Positions are fixed for a width of 320: the box takes 10 + 300 + 10, and the send button starts
// at 320 - 44 = 276. Without a navigation bar, kBarHeight stands in for its height.
void KNJoinGroupReasonController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    const auto skin = KCResManager::sharedInstance();
    view()->setBackgroundColor(skin->colorForKey("groupNameBackgroundColor").value_or(gfx::Color::white(0.95)));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    backgroundView_ = ui::ImageView::create({10, top + 10, 300, 125});
    const auto& frame = backgroundView_;
    if (const auto picture = skin->imageForKey("profile_section_bg")) {
        // Caps wider than the skin's picture would leave it unstretched in a corner.
        const gfx::Size size = picture->size();
        // A picture of 40 by 50 gets caps of 20 and 25 instead of 24 and 31.
        frame->setImage(picture->stretchable(std::min(24, static_cast<int>(size.width / 2)),
                                             std::min(31, static_cast<int>(size.height / 2))));
    }
    // A light picture on a light ground: the rule around it shows where to write.
    frame->layer()->setBorderWidth(1);
    frame->layer()->setBorderColor(
        skin->colorForKey("systemSettingSeparateLineColor").value_or(gfx::Color::white(0.8)));
    frame->layer()->setCornerRadius(4);
    // The text view is a child of this image view, so the image view has to accept touches for a
    // tap to reach the text.
    frame->setUserInteractionEnabled(true);
    view()->addSubview(frame);
    reasonView_ = ui::TextView::create({0, 0, 300, 100});
    reasonView_->setFont(gfx::Font::systemFont(15));
    reasonView_->setBackgroundColor(gfx::Color::clearColor());
    // shared_from_this needs a controller already owned by a shared_ptr, so loadView must not be
    // reached from a constructor.
    reasonView_->setDelegate(std::static_pointer_cast<KNJoinGroupReasonController>(shared_from_this()));
    frame->addSubview(reasonView_);
    placeHolder_ = ui::Label::create({8, 8, 284, 18});
    placeHolder_->setText(std::string(kPlaceholder));
    placeHolder_->setFont(gfx::Font::systemFont(15));
    placeHolder_->setTextColor(gfx::Color::grayColor());
    placeHolder_->setBackgroundColor(gfx::Color::clearColor());
    frame->addSubview(placeHolder_);
    // Sits in the strip below the 100 high text view, inside the 125 high box. It has no text
    // until the first edit fills it.
    countLabel_ = ui::Label::create({0, 100, 292, 20});
    countLabel_->setFont(gfx::Font::systemFont(12));
    countLabel_->setTextColor(gfx::Color::grayColor());
    countLabel_->setTextAlignment(gfx::TextAlignment::Right);
    countLabel_->setBackgroundColor(gfx::Color::clearColor());
    frame->addSubview(countLabel_);
    warningLabel_ = ui::Label::create({10, top + 10 + 125 + 8, 300, 36});
    warningLabel_->setNumberOfLines(2);
    warningLabel_->setFont(gfx::Font::systemFont(13));
    warningLabel_->setTextColor(gfx::Color::white(0.73));
    warningLabel_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(warningLabel_);

    // The skin's picture is the send tick itself: no title over it.
    sendButton_ = ui::Button::create({320 - kSendButtonWidth, 0, kSendButtonWidth, top});
    sendButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_complete"));
    skin->setButton(sendButton_.get(), "10ButtonLittleHightLight", false);
    sendButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { sendButtonAction(); });
    if (navBar()) {
        navBar()->addExtendButton(sendButton_);
    }
}

// Both callbacks are bound weakly because the screen may be popped before the notice arrives. A
// failure, or an answer without that text, leaves the label empty, so the notice never blocks
// sending.
void KNJoinGroupReasonController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    KNGroupManager::sharedInstance()->getJoinGroupPermissionNotify(
        base::bindWeak(this,
                       [](KNJoinGroupReasonController& self, const base::Value& answer) {
                           self.warningLabel_->setText(
                               std::string(answer["allow2JoinGroupInfo"].asString().value_or("")));
                       }),
        base::bindWeak(this, [](KNJoinGroupReasonController& self, const KCError&) {
            self.warningLabel_->setText(std::string());
        }));
    reasonView_->becomeFirstResponder();
}

// The hint follows the raw text but the count follows the trimmed text: three spaces hide the hint
// and still show 0/100.
void KNJoinGroupReasonController::textViewDidChange(ui::TextView& textView) {
    placeHolder_->setHidden(!textView.text().empty());
    countLabel_->setText(base::text::format("%zu/100", base::text::utf16Length(base::text::trim(textView.text()))));
}

void KNJoinGroupReasonController::sendButtonAction() {
    // Space and line breaks at either end are neither counted nor sent.
    const std::string reason = base::text::trim(reasonView_ ? reasonView_->text() : std::string());
    if (reason.empty()) {
        showSimpleHUD(std::string(kEmptyText));
        return;
    }
    // Measured like the running count, so the two agree: 100 units pass and 101 are refused. A
    // character outside the basic plane, such as most emoji, takes two units.
    if (base::text::utf16Length(reason) > kMaxReasonLength) {
        showSimpleHUD(std::string(kTooLongText));
        return;
    }
    if (reasonView_) {
        reasonView_->resignFirstResponder();
    }
    // Fetched before the pop, because the result message below still needs the navigation
    // controller once this screen has left it.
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
    // Captures only a weak navigation pointer and not this, since the reply may come after the
    // controller is gone. The top screen is looked up when the reply arrives; if there is none,
    // nothing is shown.
    const auto tell = [weak](const std::string& text) {
        const auto shown = weak.lock();
        if (const auto top = shown ? shown->topViewController() : nullptr) {
            HUDShortcuts::showHUDAddedTo(top->view(), text, kResultDelay);
        }
    };
    sendApplication(
        groupId_, reason, applyType_, [tell](const KNGroupReply::Answer&) { tell(std::string(kSubmittedText)); },
        [tell](const KNGroupReply::Answer& result) { tell(KNGroupReply::text(result)); });
}
