/*
 * Builds an edit screen in one of two ways and carries it through leaving and saving. loadView
 * shows the section from the given profile in a scroll view, while makeFormTable is the other
 * route: it skips that preview and hands back a table for a form. leave decides between popping at
 * once and asking first, and sendUpdate runs one save request at a time. The alert and request
 * callbacks hold the editor weakly, so neither keeps a popped screen alive.
 */
#include "KNClasses/Home/UserHome/KNNProfileEditViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Home/UserHome/KNNProfileEditing.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

KNNProfileEditViewController::KNNProfileEditViewController(int32_t sectionTag, std::string title)
    : sectionTag_(sectionTag) {
    setTitle(std::move(title));
}

KNNProfileEditViewController::~KNNProfileEditViewController() {
    if (request_) {
        request_->cancelRequest();
    }
}

// An expired edit delegate counts as none, so reports then fall back to the profile view. The
// result is null once both are gone, so callers have to check it.
std::shared_ptr<KNNProfileEditDelegate> KNNProfileEditViewController::editDelegate() const {
    if (auto delegate = editDelegate_.lock()) {
        return delegate;
    }
    return updateDelegate_.lock();
}

void KNNProfileEditViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    const auto skin = KCResManager::sharedInstance();
    view()->setBackgroundColor(skin->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    // On a screen 480 high the view is 460 high and this area 416, starting at 44 and ending at
    // the view's bottom edge.
    content_ = ui::ScrollView::create({0, 44, screen.width, screen.height - 20 - 44});
    content_->setBackgroundColor(gfx::Color::clearColor());
    view()->addSubview(content_);

    const double x = (screen.width - profilerows::kSectionWidth) / 2;
    // The profile is read once, here, so setOriginSource has to come before the view loads.
    // Without a profile, or without a section for the tag, the scroll area stays empty.
    if (const auto section = originSource_ ? KNNProfileView::sectionForTag(*originSource_, sectionTag_) : nullptr) {
        section->checkEnableShowSection(false);
        section->layout(gfx::Point(x, 12), profilerows::kSectionWidth);
        content_->addSubview(section);
        content_->setContentSize({screen.width, section->frame().maxY() + 12});
    }
}

std::shared_ptr<ui::TableView> KNNProfileEditViewController::makeFormTable(const std::string& rightTitle) {
    // Calls the grandparent's loadView directly, so a form gets the bar but not the section
    // preview.
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    view()->setFrame({0, 0, screen.width, screen.height - 20});
    const double top = KNNavigationBar::kBarHeight;
    const double height = view()->bounds().height() - top;
    auto background = ui::View::create({0, top, screen.width, height});
    background->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("profileBackgroundColor").value_or(gfx::Color::white(0.95)));
    view()->addSubview(background);
    // Centred by halving what is left over: on a screen 320 wide the table starts at x 8. Its
    // height gives up kFormTop so that it still ends at the view's bottom.
    auto table = ui::TableView::create({(screen.width - kFormWidth) / 2, top + kFormTop, kFormWidth, height - kFormTop},
                                       ui::TableViewStyle::Plain);
    table->setBackgroundColor(gfx::Color::clearColor());
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    view()->addSubview(table);
    if (const auto& bar = navBar()) {
        KNNProfileUpdate::showSaveButton(*bar, [this] { formRightAction(); });
        // Has to follow showSaveButton, which sets its own title on the same button.
        bar->rightButton()->setTitle(rightTitle, ui::ControlStateNormal);
        view()->bringSubviewToFront(bar);
    }
    return table;
}

void KNNProfileEditViewController::replaceBackButton() {
    if (const auto& bar = navBar()) {
        bar->clearBackBtn();
        // formChanged is asked at each tap, not when the button is set up, so the answer reflects
        // the form as it stands then.
        bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                     [this](ui::Control&) { leave(formChanged()); });
    }
}

void KNNProfileEditViewController::setRightButtonEnabled(bool enabled) {
    if (const auto& bar = navBar()) {
        bar->rightButton()->setUserInteractionEnabled(enabled);
    }
}

void KNNProfileEditViewController::leave(bool changed) {
    if (!changed) {
        popEditor();
        return;
    }
    // shared_from_this needs the editor to be owned by a shared_ptr already. The weak copy avoids
    // a cycle, as the editor owns the alert and the alert owns this callback.
    const std::weak_ptr<KNNProfileEditViewController> weak =
        std::static_pointer_cast<KNNProfileEditViewController>(shared_from_this());
    leaveAlert_ = KVAlertView::alertViewWith(
        std::string(KNNProfileUpdate::kLeaveQuestion), std::nullopt, "是",
        [weak] {
            if (const auto self = weak.lock()) {
                self->popEditor();
            }
        },
        "否", [] {});
    leaveAlert_->show();
}

void KNNProfileEditViewController::popEditor() {
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNNProfileEditViewController::pushEditor(const std::shared_ptr<ui::ViewController>& editor) {
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(editor, true);
    }
}

void KNNProfileEditViewController::sendUpdate(base::Dictionary params, int64_t type, std::function<void()> saved) {
    // A new save replaces one still under way, so request_ is always the latest and the one the
    // destructor cancels.
    if (request_) {
        request_->cancelRequest();
    }
    const std::weak_ptr<KNNProfileEditViewController> weak =
        std::static_pointer_cast<KNNProfileEditViewController>(shared_from_this());
    ui::HUD::showHUDAddedTo(view(), true)->setRemoveFromSuperViewOnHide(true);
    request_ = KNNProfileUpdate::send(
        std::move(params), type,
        [weak, saved = std::move(saved)](const base::Value& reply) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // Each call adds its own indicator, so all are removed. This comes before the message,
            // which would otherwise be at risk of being hidden too.
            ui::HUD::hideAllHUDsForView(*self->view(), false);
            const bool success = KNNProfileUpdate::isSaved(reply);
            self->showSimpleHUD(std::string(success ? KNNProfileUpdate::kSaved : KNNProfileUpdate::kNotSaved));
            if (success) {
                // Runs last because it may close the form; `self` keeps the editor alive until it
                // returns.
                saved();
            }
        },
        [weak](const KCError& error) {
            if (const auto self = weak.lock()) {
                ui::HUD::hideAllHUDsForView(*self->view(), false);
                self->showSimpleHUD(error.titleForError());
            }
        });
}
