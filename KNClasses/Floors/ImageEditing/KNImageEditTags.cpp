/*
 * Puts the people-tag button on the editor's screen, opens the tag editor over the current picture
 * and stores the list it hands back in that page's effect record. A tap runs goToTagButtonAction;
 * its callback runs tagViewControllerDidFinishTagFriend, which saves the tags, refreshes the
 * button and closes the editor. tagEditor_ marks an editor as open until closeTagEditor takes it.
 * Apart from that, build may start the tagging introduction, and its hiding leads on to the
 * watermark introduction through featureDidHide.
 */
#include "KNClasses/Floors/ImageEditing/KNImageEditTags.h"

#include "KNClasses/Floors/ImageEditing/KNImageEditHost.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditPages.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditTagging.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

// The old button is dropped first, so when a condition rules the entrance out, button() gives null
// and setTagButtonImage does nothing. With no current user the id checked is 0. The button starts
// where the turn button ends: a turn button from 0 to 54 puts it at 54 to 96.
void KNImageEditTags::build(bool hidden, const gfx::Rect& rotate) {
    sequence_.check();
    button_.reset();
    const auto user = KCMainUser::sharedInstance();
    if (hidden || host_.isHeadMode() || !KNImageEditTagging::get() ||
        KCUser::isPageUser(user ? user->userId().value_or(0) : 0)) {
        return;
    }
    button_ = ui::Button::create({rotate.maxX(), 0, kTagButtonWidth, rotate.height()});
    const std::weak_ptr<KNImageEditTags> weak = weak_from_this();
    button_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto tags = weak.lock()) {
            tags->goToTagButtonAction();
        }
    });
    host_.screen().view()->addSubview(button_);
    setTagButtonImage();
    auto& intros = FeatureIntroManager::sharedInstance();
    if (intros.ifShowFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide)) {
        featureView_ = intros.getFeatureIntroWithKey(FeatureIntroManager::kTagFriendGuide);
        if (featureView_) {
            featureView_->setDelegate(weak_from_this());
            featureView_->show();
        }
    }
}

void KNImageEditTags::setTagButtonImage() {
    sequence_.check();
    if (!button_) {
        return;
    }
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(host_.limitPageIndex(host_.currentPageIndex()));
    const bool tagged = record && !record->tagList.empty();
    const gfx::ImagePtr image =
        KCResManager::sharedInstance()->imageForKey(tagged ? "quanren_entrance_bg_hl" : "quanren_entrance_bg");
    button_->setImage(image);
    button_->setImage(image, ui::ControlStateHighlighted);
}

// Does nothing while an earlier tag editor is still held, so a second tap cannot open two.
// Clearing isImageClipped matters at the end: finishEdit empties the tags of a record still marked
// as clipped, and these are placed after the crop.
void KNImageEditTags::goToTagButtonAction() {
    sequence_.check();
    const auto tagging = KNImageEditTagging::get();
    const uint32_t index = host_.limitPageIndex(host_.currentPageIndex());
    const auto page = host_.pages().zoomingPageIndex(index);
    const auto record = host_.effectRecordFromCachDictionaryAtPageIndex(index);
    if (!tagging || !page || !record || tagEditor_) {
        return;
    }
    // The tags are placed on the picture as it is now.
    record->isImageClipped = false;
    const std::weak_ptr<KNImageEditTags> weak = weak_from_this();
    tagEditor_ = tagging->tagEditor(page->displayImage(), record->tagList, [weak](const base::Array& tags) {
        if (const auto part = weak.lock()) {
            part->tagViewControllerDidFinishTagFriend(tags);
        }
    });
    if (!tagEditor_) {
        return;
    }
    if (const auto app = KSAppDelegate::sharedInstance(); app && app->modalStack()) {
        app->presentModelViewController(tagEditor_, KSModalViewStack::kSlideUp);
    } else {
        host_.screen().presentModalViewController(tagEditor_, true);
    }
    if (const auto statistician = KNStatistician::sharedStatistican()) {
        statistician->addRecordWithIdentifier("photosupload", base::Array{base::Value("1")}, std::nullopt, false);
    }
}

// The record is looked up again by the current page, so that page must stay the same while the tag
// editor is up. An empty list is stored too and turns the button back to its plain image.
void KNImageEditTags::tagViewControllerDidFinishTagFriend(const base::Array& tags) {
    sequence_.check();
    if (const auto record =
            host_.effectRecordFromCachDictionaryAtPageIndex(host_.limitPageIndex(host_.currentPageIndex()))) {
        record->tagList = tags;
    }
    setTagButtonImage();
    closeTagEditor();
    ui::Application::sharedInstance().setStatusBarHidden(true);
}

// tagEditor_ is moved out first, which lets the next tap open a new editor. If the app's modal
// stack has this editor on top, bare or inside a navigation controller, the stack dismisses it;
// otherwise the screen does, provided it is the one presenting it.
void KNImageEditTags::closeTagEditor() {
    const auto shown = std::move(tagEditor_);
    if (!shown) {
        return;
    }
    const auto app = KSAppDelegate::sharedInstance();
    if (app && app->modalStack() && app->currentModelViewContrller()) {
        const auto top = app->currentModelViewContrller();
        const auto wrapped = std::dynamic_pointer_cast<ui::NavigationController>(top);
        if (top == shown || (wrapped && wrapped->topViewController() == shown)) {
            app->modalStack()->dismissModelViewController(KSModalViewStack::kSlideUp);
            return;
        }
    }
    if (host_.screen().presentedViewController() == shown) {
        host_.screen().dismissModalViewControllerAnimated(true);
    }
}

void KNImageEditTags::featureDidHide() {
    sequence_.check();
    featureView_ = FeatureIntroManager::sharedInstance().getFeatureIntroWithKey(FeatureIntroManager::kWaterMarkGuide);
    if (!featureView_ || !host_.isSurportWatermark()) {
        return;
    }
    // A tap on the introduction where the watermark button lies under it opens the watermark editor too.
    if (const auto& picture = featureView_->imageView()) {
        // Loops over a copy, because removing a recognizer changes the picture's own list.
        for (const auto recognizer : std::vector(picture->gestureRecognizers())) {
            picture->removeGestureRecognizer(recognizer);
        }
        picture->addGestureRecognizer(ui::TapGestureRecognizer::create(base::bindWeak(
            weak_from_this(), [](KNImageEditTags& tags, ui::TapGestureRecognizer& tap) { tags.hideFeature(tap); })));
    }
    featureView_->show();
}

void KNImageEditTags::hideFeature(ui::TapGestureRecognizer& tap) {
    sequence_.check();
    const auto intro = std::move(featureView_);
    if (intro) {
        intro->hide();
    }
    // The button's frame is in the toolbar's coordinates, so the tap is converted to those before
    // the two are compared.
    const auto button = host_.waterMarkButton();
    const auto& bar = host_.toolBar();
    if (button && bar && button->frame().contains(tap.locationInView(bar.get()))) {
        host_.onClickWaterMarkButton();
    }
}
