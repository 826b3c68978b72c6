/*
 * Edits and sends a post made of a title and a body, adding a one-line title field above the text
 * view of the base editor. The two fields share one bottom bar, so whichever begins editing resets
 * the bar's limit and count to its own. While the expression panel has the focus neither field
 * holds the keyboard, and firstResponder_ remembers which one receives the text. Sending checks
 * the title, then the body, and only then builds a post and closes the container.
 */
#include "KNClasses/Floors/Publisher/KNPublishBlogViewController.h"

#include "KCCommon/KCError.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"

namespace {

// Lengths are in UTF-16 units, so a character outside the basic plane counts as two: "a" followed
// by one emoji gives 3.
int32_t units(std::string_view text) {
    return static_cast<int32_t>(base::text::utf16Length(text));
}

} // namespace

KNPublishBlogViewController::KNPublishBlogViewController() {
    bottombar()->setLocationButtonEnable(false);
    bottombar()->setAtButtonEnable(false);
    bottombar()->setPhotoButtonEnable(false);
}

// The base must run first, because the title is added to its view and the body's frame is cut from
// the one it laid out. The body gives up exactly kTitleHeight.
void KNPublishBlogViewController::loadView() {
    KNPublishBigCommentViewController::loadView();
    auto skin = KCResManager::sharedInstance();
    blogTitleField_ = ui::TextField::create(gfx::Rect(0, 0, gfx::Screen::size().width, kTitleHeight));
    // shared_from_this needs a shared owner, so this cannot move to the constructor.
    blogTitleField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    if (const auto pattern = skin->imageForKey("publish_blog_title_bg")) {
        blogTitleField_->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    blogTitleField_->setPlaceholder("标题：");
    // An empty view 10 wide, always shown, keeps the text off the left edge.
    blogTitleField_->setLeftView(std::make_shared<ui::View>(gfx::Rect(0, 0, 10, kTitleHeight)));
    blogTitleField_->setLeftViewMode(ui::TextFieldViewMode::Always);
    blogTitleField_->setReturnKeyType(ui::ReturnKeyType::Next);
    if (auto font = skin->fontForKey("44PublisherBlogTitle")) {
        blogTitleField_->setFont(*font);
    }
    if (auto colour = skin->colorForKey("44PublisherBlogTitle")) {
        blogTitleField_->setTextColor(*colour);
    }
    view()->addSubview(blogTitleField_);
    gfx::Rect body = contentView()->frame();
    contentView()->setFrame(gfx::Rect(body.x(), kTitleHeight, body.width(), body.height() - kTitleHeight));
}

// Moves the keyboard to the title once the base has finished its own setup.
void KNPublishBlogViewController::viewDidLoad() {
    KNPublishBigCommentViewController::viewDidLoad();
    contentView()->resignFirstResponder();
    blogTitleField_->becomeFirstResponder();
    if (auto colour = KCResManager::sharedInstance()->colorForKey("44bPublisherTextViewBG")) {
        view()->setBackgroundColor(*colour);
    }
}

// Besides allowing the edit, this points the shared counter at the body. The count is read afresh
// because the bar may still hold the title's.
bool KNPublishBlogViewController::textViewShouldBeginEditing(ui::TextView& textView) {
    bottombar()->setExpressionButtonEnable(true);
    bottombar()->setMaxCount(kBodyLimit);
    bottombar()->setCurrentTextCount(units(textView.text()));
    view()->setNeedsLayout();
    return true;
}

bool KNPublishBlogViewController::textFieldShouldBeginEditing(ui::TextField& textField) {
    bottombar()->setExpressionButtonEnable(false);
    bottombar()->setMaxCount(kTitleLimit);
    bottombar()->setCurrentTextCount(units(textField.text()));
    view()->setNeedsLayout();
    return true;
}

bool KNPublishBlogViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                                std::string_view replacement) {
    if (replacement == "\n") {
        contentView()->becomeFirstResponder();
        return false;
    }
    // The field still holds the old text here, so the new length is worked out: 10 units with 3
    // selected and 2 typed gives 9. Going over the limit is not stopped here; the send refuses it.
    const int32_t length = units(textField.text()) - static_cast<int32_t>(range.length) + units(replacement);
    bottombar()->setCurrentTextCount(length);
    return true;
}

bool KNPublishBlogViewController::textFieldShouldReturn(ui::TextField&) {
    contentView()->becomeFirstResponder();
    return false;
}

// With the panel opening, the focused field must be recorded before both resign, or neither would
// be first responder any more. When the panel closes, the recorded field gets the keyboard back.
void KNPublishBlogViewController::publisherBottomButtonClick(ui::Button&, int) {
    if (bottombar()->expressionButtonFocus()) {
        if (contentView()->isFirstResponder()) {
            firstResponder_ = Field::Body;
        } else if (blogTitleField_->isFirstResponder()) {
            firstResponder_ = Field::Title;
        }
        contentView()->resignFirstResponder();
        blogTitleField_->resignFirstResponder();
    } else if (firstResponder_ == Field::Body) {
        contentView()->becomeFirstResponder();
    } else if (firstResponder_ == Field::Title) {
        blogTitleField_->becomeFirstResponder();
    }
}

// Routes by the remembered field, since the keyboard focus is gone while the panel is open. Title
// text is appended at the end, wherever the cursor was.
void KNPublishBlogViewController::onUpdateText(const std::string& text, int kind) {
    if (firstResponder_ == Field::Body) {
        KNPublishBigCommentViewController::onUpdateText(text, kind);
    } else if (firstResponder_ == Field::Title) {
        blogTitleField_->setText(blogTitleField_->text() + text);
    }
}

void KNPublishBlogViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty());
}

void KNPublishBlogViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    const std::string title = blogTitleField_ ? blogTitleField_->text() : std::string();
    const std::string body = contentView()->text();
    if (title.empty() || checkReturnOnly(title)) {
        showCodeHUD(kNoTitleCode);
        return;
    }
    // A title of exactly kTitleLimit units passes.
    if (units(title) > kTitleLimit) {
        KCError::errorWithCode(kTitleTooLongCode, std::nullopt)
            .showHUDWithFrame(bottombar()->convertRectTo(bottombar()->bounds(), nullptr));
        return;
    }
    if (body.empty() || bottombar()->currentCount() == 0 || checkReturnOnly(body)) {
        showCodeHUD(kNoBodyCode);
        return;
    }
    if (units(body) > kBodyLimit) {
        // The alert gets an empty delegate, so its buttons do not call back into this editor.
        tooLongAlert_ = KVAlertView::alertViewWith(std::string(kBodyTooLongText), std::nullopt,
                                                   std::weak_ptr<KVAlertViewDelegate>(), false);
        tooLongAlert_->show();
        return;
    }
    // Comes after every check, so a refused send leaves the current post alone, and before
    // setTitle, which must act on the new post.
    renewPost();
    base::Dictionary fields = sessionParams();
    fields.set("title", base::Value(title));
    fields.set("content", base::Value(body));
    publishPost()->postState()->setTitle("发表日志 " + title);
    publishPostWith(nullptr, fields, "blog/add");
    // Runs straight after the post is handed over, without looking at a result; the request
    // delegate is given no content.
    finishSend(std::nullopt);
}
