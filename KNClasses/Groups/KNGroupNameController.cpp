/*
 * Two screens that edit a group's name and its introduction, with one shared way of saving. Each
 * screen builds its input in loadView() and passes the typed text, its length limits and an apply
 * step to KNGroupProfileEditor::save(). That method checks the text, sends one request at a time
 * and shows the waiting HUD. On success the apply step writes the new value into the shared group
 * item and tells the delegate, and then the screen is popped; on failure the screen stays open
 * with a message.
 */
#include "KNClasses/Groups/KNGroupNameController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

namespace {

// The fallback applies when the current skin has no colour for the key.
gfx::Color groupEditorColour(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

} // namespace

// Without a host view the message is dropped. The HUD hides after kMessageDelay and then removes
// itself, so callers need not keep it.
void KNGroupProfileEditor::showHudMessage(const std::string& text) {
    const auto host = messageView();
    if (!host) {
        return;
    }
    auto hud = ui::HUD::showHUDAddedTo(host, true);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    hud->setYOffset(0);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kMessageDelay);
}

// Saves one field of the group. The typed text is trimmed, compared with the old value and
// measured before anything is sent, and isSendRequest_ stays set from the request until either
// answer arrives. isName chooses which field takes the new text; apply runs only after success and
// only while the screen still exists.
void KNGroupProfileEditor::save(const std::string& typed, const Limits& limits, bool isName,
                                std::function<void(KNGroupItem&, const std::string&)> apply) {
    // Disabling the right button is not enough to prevent a second request, because the keyboard's
    // return key also leads here.
    if (isSendRequest_ || !groupItem_) {
        return;
    }
    const std::string text = base::text::trim(typed);
    // Unchanged text counts as done: the screen closes without a request. This comes before the
    // length check, so an old value outside the limits can be left as it is.
    if (text == old_) {
        if (const auto navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
        return;
    }
    // Counted in UTF-16 units after trimming, with both limits allowed. For a name (4 to 10),
    // "abc" is too short and "abcd" passes; an emoji outside the basic plane counts as two.
    const size_t length = base::text::utf16Length(text);
    if (length < limits.least || length > limits.most) {
        showHudMessage(std::string(length < limits.least ? limits.tooShort : limits.tooLong));
        return;
    }
    isSendRequest_ = true;
    if (navBar()) {
        navBar()->setRightButtonEnable(false);
    }
    if (const auto host = messageView()) {
        // Clears any message still on view, so that the waiting HUD stands alone.
        ui::HUD::hideAllHUDsForView(*host, false);
        auto wait = ui::HUD::showHUDAddedTo(host, true);
        wait->setLabelText(std::string(kWaitingText));
        wait->setMargin(10);
        wait->setRemoveFromSuperViewOnHide(true);
    }
    // The callbacks hold the screen weakly, so a pending request does not keep it alive after it
    // is closed.
    const std::weak_ptr<KNGroupProfileEditor> weak = std::static_pointer_cast<KNGroupProfileEditor>(shared_from_this());
    // Shared by both answers: ends the sending state, enables the button and removes the waiting
    // HUD. Returns null if the screen has gone, and the answer is then ignored.
    const auto ended = [weak]() -> std::shared_ptr<KNGroupProfileEditor> {
        const auto self = weak.lock();
        if (self) {
            self->isSendRequest_ = false;
            if (self->navBar()) {
                self->navBar()->setRightButtonEnable(true);
            }
            if (const auto host = self->messageView()) {
                ui::HUD::hideAllHUDsForView(*host, false);
            }
        }
        return self;
    };
    const auto& group = *groupItem_;
    // The request carries both fields, so the one not being edited is sent with its current value.
    // Editing the name sends the new name with the existing introduction.
    KNGroupManager::sharedInstance()->updateGroupProfile(
        group.groupId, isName ? text : group.groupName, isName ? group.groupDescription : text,
        [ended, apply, text](const KNGroupReply::Answer&) {
            if (const auto self = ended()) {
                // Runs before the pop, so the group item and the delegate have the new value by
                // the time the screen leaves.
                apply(*self->groupItem_, text);
                if (const auto navigation = self->navigationController()) {
                    navigation->popViewControllerAnimated(true);
                }
            }
        },
        [ended, failed = std::string(limits.failed)](const KNGroupReply::Answer& result) {
            if (const auto self = ended()) {
                // The reply's own text takes precedence; the fixed message is used when that is
                // empty. ended() has already hidden all HUDs, so this message is not swept away
                // with the waiting one.
                self->showHudMessage(KNGroupReply::text(result).empty() ? failed : KNGroupReply::text(result));
            }
        });
}

// --- Name

void KNGroupNameController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(groupEditorColour("groupNameBackgroundColor", gfx::Color::white(0.94)));
    // Content starts below the navigation bar; the constant stands in when there is no bar.
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    groupNameTextbkView_ = ui::View::create(gfx::Rect(0, top, view()->bounds().width(), 200));
    groupNameTextbkView_->setBackgroundColor(view()->backgroundColor());
    view()->addSubview(groupNameTextbkView_);
    groupNameTextField_ = ui::TextField::create(gfx::Rect(28, 20, 264, 40));
    groupNameTextField_->setFont(gfx::Font::systemFont(15));
    groupNameTextField_->setBackgroundColor(
        groupEditorColour("groupProfileViewsBackgroundColor", gfx::Color::whiteColor()));
    groupNameTextField_->setTextColor(groupEditorColour("groupProfileNameLabelColor", gfx::Color::blackColor()));
    groupNameTextField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    groupNameTextField_->setPlaceholder(std::string(kPlaceholder));
    groupNameTextField_->setText(groupItem_ ? groupItem_->groupName : std::string());
    // shared_from_this() needs the screen to be owned by a shared_ptr already, so this cannot move
    // into the constructor.
    groupNameTextField_->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this()));
    groupNameTextbkView_->addSubview(groupNameTextField_);
    if (navBar()) {
        navBar()->setRightButtonEnable(true);
        navBar()->rightButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                           [this](ui::Control&) { changeGroupName(); });
        // Subviews added later lie on top, so the bar is raised once the content is in place.
        view()->bringSubviewToFront(navBar());
    }
}

// The return key saves just as the right button does; false tells the field not to handle the key
// itself.
bool KNGroupNameController::textFieldShouldReturn(ui::TextField&) {
    changeGroupName();
    return false;
}

void KNGroupNameController::changeGroupName() {
    // A weak copy goes into the apply step, which runs when the answer arrives. If the delegate
    // has gone by then, the group item is still updated.
    const std::weak_ptr<KNGroupProfileNameDelegate> delegate = delegate_;
    save(groupNameTextField_ ? groupNameTextField_->text() : std::string(),
         {4, 10, kTooShortText, kTooLongText, kFailedText}, true,
         [delegate](KNGroupItem& group, const std::string& name) {
             group.groupName = name;
             if (const auto page = delegate.lock()) {
                 page->changeGroupDetailName(name);
             }
         });
}

// --- Introduction

void KNGroupDescriptionController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(groupEditorColour("groupNameBackgroundColor", gfx::Color::white(0.94)));
    const double top = navBar() ? navBar()->barHeight() : KNNavigationBar::kBarHeight;
    groupDescriptionTextView_ = ui::TextView::create(gfx::Rect(20, top + 15, 280, 140));
    groupDescriptionTextView_->setFont(gfx::Font::systemFont(15));
    groupDescriptionTextView_->setBackgroundColor(
        groupEditorColour("groupProfileViewsBackgroundColor", gfx::Color::whiteColor()));
    groupDescriptionTextView_->setTextColor(groupEditorColour("groupProfileNameLabelColor", gfx::Color::blackColor()));
    groupDescriptionTextView_->setText(groupItem_ ? groupItem_->groupDescription : std::string());
    groupDescriptionTextView_->setDelegate(std::dynamic_pointer_cast<ui::TextViewDelegate>(shared_from_this()));
    view()->addSubview(groupDescriptionTextView_);
    groupMindLabel_ = ui::Label::create(gfx::Rect(28, top + 22, 200, 20));
    groupMindLabel_->setText(std::string(kHint));
    groupMindLabel_->setFont(gfx::Font::systemFont(15));
    groupMindLabel_->setTextColor(gfx::Color::white(0.7));
    groupMindLabel_->setBackgroundColor(gfx::Color::clearColor());
    // The hint lies over the text view and stands in for a placeholder, so it shows only while
    // there is no text.
    groupMindLabel_->setHidden(!groupDescriptionTextView_->text().empty());
    view()->addSubview(groupMindLabel_);
    groupCharacterCountLabel_ = ui::Label::create(gfx::Rect(200, top + 160, 100, 20));
    groupCharacterCountLabel_->setTextAlignment(gfx::TextAlignment::Right);
    groupCharacterCountLabel_->setFont(gfx::Font::systemFont(13));
    groupCharacterCountLabel_->setTextColor(groupEditorColour("freshmanCountLabelColor", gfx::Color::white(0.5)));
    groupCharacterCountLabel_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(groupCharacterCountLabel_);
    // Shows the count of the existing introduction before the first edit; it needs both the text
    // view and the label.
    showCount();
    if (navBar()) {
        navBar()->setRightButtonEnable(true);
        navBar()->rightButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                           [this](ui::Control&) { changeGroupDescription(); });
        view()->bringSubviewToFront(navBar());
    }
}

// Counts the text as typed, while save() measures it trimmed: ten letters followed by two spaces
// show as 12 but are checked as 10.
void KNGroupDescriptionController::showCount() {
    groupCharacterCountLabel_->setText(std::to_string(base::text::utf16Length(groupDescriptionTextView_->text())) +
                                       "/" + std::to_string(kMostCharacters));
}

// Text made only of spaces or line breaks counts as empty here, so the hint stays visible.
void KNGroupDescriptionController::textViewDidChange(ui::TextView& textView) {
    groupMindLabel_->setHidden(!base::text::trim(textView.text()).empty());
    showCount();
}

// Only a replacement that is exactly one line feed saves; pasted text that contains line feeds
// among other characters goes in unchanged. Length is not limited here, so the count can pass the
// maximum, and save() then refuses the text.
bool KNGroupDescriptionController::shouldChangeTextInRange(ui::TextView&, base::text::Range, std::string_view text) {
    // A line feed saves instead of breaking the line.
    if (text == "\n") {
        changeGroupDescription();
        return false;
    }
    return true;
}

void KNGroupDescriptionController::changeGroupDescription() {
    const std::weak_ptr<KNGroupProfileDescriptionDelegate> delegate = delegate_;
    // At least 10 units and at most kMostCharacters, the same maximum the counter shows. The false
    // makes save() send this text as the introduction and keep the group's name.
    save(groupDescriptionTextView_ ? groupDescriptionTextView_->text() : std::string(),
         {10, kMostCharacters, kTooShortText, kTooLongText, kFailedText}, false,
         [delegate](KNGroupItem& group, const std::string& text) {
             group.groupDescription = text;
             if (const auto page = delegate.lock()) {
                 page->changeGroupDetailDescription(text);
             }
         });
}
