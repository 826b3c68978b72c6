/*
 * Lays out a picture, a two-line text and two buttons at fixed places, and passes a tap on either
 * button to a weakly held target. The subviews come from guarded methods; their images and text
 * colours come from a separate skin step, run once at creation and again through changeSkinAction.
 * That step dereferences all four subviews, so they must exist before it runs. The view registers
 * for skin changes at the end of its creation and is taken off the list in its destructor.
 */
#include "KNClasses/Floors/GroupsShared/KNNLBSEmptyView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"

std::shared_ptr<KNNLBSEmptyView> KNNLBSEmptyView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNNLBSEmptyView>(frame);
    view->createImageView();
    view->createDescriptionLabel();
    view->createNewCreateGroupButton();
    view->createGoToRecommendedGroup();
    auto& skin = *KCResManager::sharedInstance();
    view->applySkin(skin);
    // Registering takes a shared pointer to the view, which the constructor could not supply; this
    // is why the set-up is done here and not there.
    skin.addChangeSkinObject(view);
    return view;
}

KNNLBSEmptyView::KNNLBSEmptyView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

KNNLBSEmptyView::~KNNLBSEmptyView() {
    KCResManager::sharedInstance()->removeChangeSkinObject(this);
}

// A second call keeps the picture already made, so no duplicate is stacked on top; the other
// create methods have the same guard.
void KNNLBSEmptyView::createImageView() {
    if (imageView_) {
        return;
    }
    imageView_ = ui::ImageView::create(gfx::Rect(40, 26, 210, 160));
    addSubview(imageView_);
}

void KNNLBSEmptyView::createDescriptionLabel() {
    if (descriptionLabel_) {
        return;
    }
    descriptionLabel_ = ui::Label::create(gfx::Rect(10, 208, 270, 56));
    descriptionLabel_->setNumberOfLines(2);
    descriptionLabel_->setFont(gfx::Font::systemFont(14));
    descriptionLabel_->setTextAlignment(gfx::TextAlignment::Center);
    descriptionLabel_->setText(std::string(kDescription));
    addSubview(descriptionLabel_);
}

// The button is already a subview on return but has no background until applySkin gives it one;
// tag and action are left to the caller.
ui::ButtonPtr KNNLBSEmptyView::makeButton(const gfx::Rect& frame, std::string_view title) {
    auto button = ui::Button::create(frame);
    button->setTitle(std::string(title));
    button->setTitleColor(gfx::Color::whiteColor());
    button->titleLabel()->setFont(gfx::Font::systemFont(15));
    addSubview(button);
    return button;
}

void KNNLBSEmptyView::createNewCreateGroupButton() {
    if (createGroupButton_) {
        return;
    }
    createGroupButton_ = makeButton(gfx::Rect(10, 274, 270, 36), kCreateTitle);
    createGroupButton_->setTag(kCreateGroupTag);
    createGroupButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { createGroupAction(); });
}

void KNNLBSEmptyView::createGoToRecommendedGroup() {
    if (goToRecommendedGroup_) {
        return;
    }
    goToRecommendedGroup_ = makeButton(gfx::Rect(10, 320, 270, 36), kRecommendedTitle);
    goToRecommendedGroup_->addTarget(this, ui::ControlEventTouchUpInside,
                                     [this](ui::Control&) { goToRecommendedGroupAction(); });
}

void KNNLBSEmptyView::createGroupAction() {
    // The lock keeps the target alive for the length of the call; once the target is gone, a tap
    // does nothing.
    if (const auto target = target_.lock(); target && createGroupButton_) {
        target->createNewGroup(*createGroupButton_);
    }
}

void KNNLBSEmptyView::goToRecommendedGroupAction() {
    if (const auto target = target_.lock()) {
        target->recommendedGroup();
    }
}

void KNNLBSEmptyView::changeSkinAction(KCResManager& manager) {
    applySkin(manager);
}

void KNNLBSEmptyView::applySkin(KCResManager& manager) {
    imageView_->setImage(manager.imageForKey("lbs_empty_image"));
    for (const ui::ButtonPtr& button : {createGroupButton_, goToRecommendedGroup_}) {
        button->setBackgroundImage(manager.imageForKey("lbs_empty_button_bg"));
        button->setBackgroundImage(manager.imageForKey("lbs_empty_button_bg_hl"), ui::ControlStateHighlighted);
    }
    const bool night = manager.skinType() == KCResManager::kSkinTypeNight;
    descriptionLabel_->setTextColor(night ? gfx::Color::rgb255(96, 104, 110) : gfx::Color::rgb255(58, 58, 58));
    descriptionLabel_->setBackgroundColor(night ? gfx::Color::rgb255(30, 34, 38) : gfx::Color::rgb255(230, 236, 240));
}
