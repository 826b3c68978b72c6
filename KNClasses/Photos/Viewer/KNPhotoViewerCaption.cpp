/*
 * Builds and lays out the overlay at the bottom of the photo viewer. build makes the views and
 * ties their taps to the host through weak handlers. layout then takes the shown photo and the
 * landscape and overlay flags from the host, fills in the texts, and stacks voice control, caption
 * and one bottom row from the top down. It places the comment bar in the same pass, so the two
 * move together. It needs build first, and after unload it only hides the bar. It also records
 * where the caption ends, which limits the background tap in shouldReceiveTouch.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewerCaption.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerHost.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace {

// One line of caption text as the rich text lays it out.
double captionLineHeight() {
    // Measured once, on the first call, and kept for later ones. A single character in a width of
    // 100 cannot wrap, so this is the height of one line, rounded up to whole points.
    static const double height = [] {
        KNNCustomRichText line;
        line.setFontSize(KNPhotoViewerCaption::kCaptionFontSize);
        line.setRichText("一", 100);
        return std::ceil(line.height());
    }();
    return height;
}

// Both counts are right-aligned because layout gives them frames wider than their text: the text
// has to end at the frame's right edge, next to its neighbour.
std::shared_ptr<ui::Label> countLabel() {
    auto label = ui::Label::create();
    label->setFont(gfx::Font::systemFont(12));
    label->setTextColor(gfx::Color::rgb255(160, 160, 160));
    label->setTextAlignment(gfx::TextAlignment::Right);
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

} // namespace

// The caption must already be owned by a shared_ptr, since the handlers come from weak_from_this;
// without an owner they would be bound to nothing. Apart from the place icon no view gets a frame
// position here, so layout has to follow.
void KNPhotoViewerCaption::build(const ui::ViewPtr& parent) {
    base::assertMainThread();
    const std::weak_ptr<KNPhotoViewerCaption> weak = weak_from_this();
    // Gives a fresh handler on each call, for the text, the background and the arrow. The handlers
    // hold the caption weakly because it owns the views that keep them; a strong pointer would
    // keep both alive.
    const auto toggle = [weak] {
        return base::bindWeak(weak, [](KNPhotoViewerCaption& caption, auto&) { caption.host_.toggleCaption(); });
    };
    auto skin = KCResManager::sharedInstance();
    background_ = ui::ImageView::create();
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("photoview_destext_bg"));
    textView_ = KNEmotionTextView::create();
    textView_->setTextColor(gfx::Color::whiteColor());
    textView_->setBackgroundColor(gfx::Color::clearColor());
    textView_->setShowsHorizontalScrollIndicator(false);
    textView_->setClipsToBounds(true);
    textView_->addGestureRecognizer(ui::TapGestureRecognizer::create(toggle()));
    background_->addSubview(textView_);
    // The strip beside a voice control and the margins around the caption open it too.
    backgroundTap_ = ui::TapGestureRecognizer::create(toggle());
    backgroundTap_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(weak));
    background_->addGestureRecognizer(backgroundTap_);
    showMoreButton_ = ui::Button::create();
    showMoreButton_->setImage(skin->imageForKey("photoview_up_arrow"), ui::ControlStateNormal);
    showMoreButton_->setTitleColor(gfx::Color::white(240.0 / 255), ui::ControlStateNormal);
    showMoreButton_->titleLabel()->setFont(gfx::Font::systemFont(14));
    // Sized here because layout reads this width to shorten the first caption line, and the whole
    // size to place the arrow.
    showMoreButton_->sizeToFit();
    showMoreButton_->addTarget(this, ui::ControlEventTouchUpInside, toggle());
    background_->addSubview(showMoreButton_);
    background_->setUserInteractionEnabled(true);
    viewCountLabel_ = countLabel();
    background_->addSubview(viewCountLabel_);
    playCountLabel_ = countLabel();
    background_->addSubview(playCountLabel_);
    locationImageView_ = ui::ImageView::create(gfx::Rect(12, 0, 14, 14));
    locationImageView_->setImage(skin->imageForKey("photoview_lbs_icon"));
    background_->addSubview(locationImageView_);
    locationButton_ = ui::Button::create();
    locationButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
    locationButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    locationButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    locationButton_->setTitleColor(gfx::Color::rgb255(160, 160, 160), ui::ControlStateNormal);
    locationButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNPhotoViewerCaption& caption, ui::Control&) { caption.host_.lsbAction(); }));
    background_->addSubview(locationButton_);
    tagButton_ = ui::Button::create();
    tagButton_->setImage(skin->imageForKey("tag_people_icon"), ui::ControlStateNormal);
    tagButton_->setTitleEdgeInsets(gfx::EdgeInsets{1, 6, 0, 0});
    tagButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
    tagButton_->titleLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    tagButton_->setTitleColor(gfx::Color::rgb255(160, 160, 160), ui::ControlStateNormal);
    tagButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNPhotoViewerCaption& caption, ui::Control&) { caption.host_.onClickTagButton(); }));
    background_->addSubview(tagButton_);
    parent->addSubview(background_);
}

// Taking the background off the screen takes its subviews with it. A null background_ is what
// tells layout and shouldReceiveTouch that no overlay is built.
void KNPhotoViewerCaption::unload() {
    base::assertMainThread();
    if (background_) {
        background_->removeFromSuperview();
    }
    background_.reset();
    textView_.reset();
    backgroundTap_.reset();
    showMoreButton_.reset();
    viewCountLabel_.reset();
    locationImageView_.reset();
    locationButton_.reset();
    tagButton_.reset();
}

// Changes only the text. The frame stays as the last layout left it, twice the width measured
// then, so a count that grows from 9 to 10 still fits.
void KNPhotoViewerCaption::showPlayCount(int64_t count) {
    base::assertMainThread();
    if (playCountLabel_) {
        playCountLabel_->setText(std::to_string(count) + "次播放");
    }
}

// Works out texts, heights and visibility first and leaves the frames to apply, so that the
// movement is what gets animated. Without a loaded view or a photo there is nothing to comment on,
// and the bar is hidden too.
void KNPhotoViewerCaption::layout(bool animated) {
    base::assertMainThread();
    KNBaseViewController& screen = host_.screen();
    const auto& bar = host_.miniPublisherView();
    if (!screen.isViewLoaded() || !background_) {
        if (bar) {
            bar->setHidden(true);
        }
        return;
    }
    const auto photo = host_.state().currentPhotoItem();
    const gfx::Rect bounds = screen.view()->bounds();
    if (!photo) {
        background_->setHidden(true);
        if (bar) {
            bar->setHidden(true);
        }
        return;
    }
    if (bar) {
        bar->setHidden(false);
    }
    const bool shown = host_.overlaysShown();
    const bool landscape = host_.landscape();
    // The caption's height as laid out with its emoticons; a taller one scrolls inside the most it may take.
    double textHeight = 0;
    bool collapsed = false;
    if (!photo->caption().empty()) {
        textView_->setTextWithFontInfo(photo->caption(), bounds.width() - 20, kCaptionFontSize, false);
        const double full = std::ceil(textView_->richText()->frame().height());
        // The limits include 10 points of margin, taken off here and added back in captionHeight.
        // In portrait a text 300 high is cut to 240 and its caption takes 250; in landscape it is
        // 140 and 150.
        const double most = (landscape ? kLandscapeCaptionMaxHeight : kCaptionMaxHeight) - 10;
        textHeight = std::min(full, most);
        // A long caption shows its first line until it is opened, ending before the arrow.
        if (full > kOneLineCaptionHeight && !expanded_) {
            collapsed = true;
            textHeight = kCollapsedCaptionHeight;
            const double arrow = showMoreButton_->frame().width();
            // Laid out a second time, narrower by the arrow. The choice to collapse was made on
            // the full-width height, so the arrow's own width cannot turn a short caption into a
            // long one.
            textView_->setTextWithFontInfo(photo->caption(), bounds.width() - 20 - arrow, kCaptionFontSize, false);
        }
    } else if (!textView_->text().empty()) {
        // The view keeps its last text when given an empty one: clear it by hand.
        textView_->setText("");
        textView_->richText()->setRichData(KNNElementArray());
        textView_->setContentSize(gfx::Size(0, 0));
    }
    // textHeight + 10 is the height the open view gets in apply, so it scrolls only when its
    // content is taller than that: in landscape, content 200 high in a view of 150 does.
    textView_->setScrollEnabled(!collapsed && textHeight > 0 && textView_->contentSize().height > textHeight + 10);
    if (collapsed) {
        // A caption scrolled while open would otherwise show a later line as its first once
        // closed.
        textView_->setContentOffset(gfx::Point(0, 0));
    }
    showMoreButton_->setHidden(!collapsed);
    // Zero without a caption, so that no margin is kept for it and the row moves up. A collapsed
    // caption takes 22 + 10 = 32.
    const double captionHeight = textHeight > 0 ? textHeight + 10 : 0;
    const int64_t tags = host_.tagCount();
    tagButton_->setHidden(tags <= 0);
    tagButton_->setEnabled(!landscape);
    tagButton_->setTitle(std::to_string(tags) + "人", ui::ControlStateNormal);
    viewCountLabel_->setText(std::to_string(photo->viewCount()) + "次浏览");
    const auto& place = photo->lbsItem();
    const bool hasPlace = place && !place->pname().empty();
    locationImageView_->setHidden(!hasPlace);
    locationButton_->setHidden(!hasPlace);
    // In landscape the place stays readable but cannot be tapped; lsbAction refuses there as well.
    locationButton_->setEnabled(!landscape);
    locationButton_->setTitle(hasPlace ? place->pname() : std::string(), ui::ControlStateNormal);
    // A voice photo's control stands over the caption, the overlay 40 points taller for it.
    const auto& voice = photo->voiceItem();
    // The 40 points hold the control's 36 and a gap of 4. A voice item without a url gets neither
    // control nor space.
    const double voiceTop = voice && voice->voiceUrl() ? 40.0 : 0.0;
    if (voiceTop > 0) {
        // The play object is looked up by the MD5 of the url together with the address of the
        // photo's object, and a new one is made only when none is found. An existing one is thus
        // shown again after a relayout.
        const std::string key = NSStringEx::md5(*voice->voiceUrl()).value_or("");
        const int64_t owner = KLUtility::getInstanceAddress(photo.get());
        const auto voices = KNNAudioPlayListManager::shareInstance();
        auto playObject = voices ? voices->getAudioPlayObjByKey(key, owner) : nullptr;
        if (!playObject) {
            playObject = KNNAudioPlayObject::objectWithInfo(owner, photo->userId(), voice);
        }
        const gfx::Rect frame((bounds.width() - 124) / 2, 0, 124, 36);
        // Between voice photos the control is kept and given the new play object; it is created
        // only for the first one, or after a photo without voice dropped it.
        if (audioStateView_ && playObject) {
            audioStateView_->resetMembersWithAudioPlayObj(playObject);
            audioStateView_->setFrame(frame);
        } else if (playObject) {
            audioStateView_ = KNNNewsFeedAudioStateControl::initWithPlayObject(
                playObject, KNNNewsFeedAudioStateControl::kPhotoViewer, frame);
        }
        if (audioStateView_) {
            audioStateView_->setAudioSourceType(KNNAudioPlayObject::kPhotoVoice);
            audioStateView_->setFeedVoice(voice);
            background_->addSubview(audioStateView_);
        }
        // The play count has to be set before apply runs, because apply measures the label to
        // place it.
        showPlayCount(voice->voicePlayCnt());
    } else {
        if (audioStateView_) {
            audioStateView_->removeFromSuperview();
            audioStateView_.reset();
        }
        playCountLabel_->setText("");
    }
    // One row 11 points under the caption: place left, tag count in the middle, play and view counts right.
    const double rowTop = voiceTop + captionHeight + 11;
    // The row is 14 high with 8 points under it. A voice photo with a collapsed caption has its
    // row at 40 + 32 + 11 = 83 and an overlay of 105; with neither, 11 and 33.
    const double overlayHeight = rowTop + 14 + 8;
    const bool barShown = shown && !landscape && bar;
    // Captures the locals by reference, so it must run before layout returns.
    auto apply = [&] {
        host_.adjustNavElement();
        // On a screen 480 high with 40 points of bar showing, barTop is 440 and an overlay of 33
        // starts at 407. Hidden, it starts at 480, just past the bottom edge.
        const double barTop = barShown ? bounds.height() - bar->visibleHeight() : bounds.height();
        background_->setFrame(
            gfx::Rect(0, shown ? barTop - overlayHeight : bounds.height(), bounds.width(), overlayHeight));
        // Collapsed, the view ends under the first line so that nothing of the second shows.
        textView_->setFrame(
            gfx::Rect(0, voiceTop, bounds.width(), collapsed ? captionLineHeight() + 5 : captionHeight));
        textView_->setHidden(captionHeight <= 0);
        // In the overlay's own coordinates, as shouldReceiveTouch compares it.
        captionBottom_ = voiceTop + captionHeight;
        const gfx::Size arrow = showMoreButton_->frame().size;
        showMoreButton_->setFrame(gfx::Rect(bounds.width() - 7 - arrow.width, voiceTop + 5, arrow.width, arrow.height));
        viewCountLabel_->setFrame(gfx::Rect(bounds.width() - 10 - 100, rowTop, 100, 14));
        // The play count ends 2 points left of the view count's text, not of its frame. At width
        // 320 with views 50 wide and plays 40, its frame runs from 178 to 258 and the views text
        // starts at 260.
        const double viewsWidth = std::ceil(viewCountLabel_->sizeThatFits(gfx::Size(100, 14)).width);
        const double playsWidth = std::ceil(playCountLabel_->sizeThatFits(gfx::Size(100, 14)).width);
        playCountLabel_->setFrame(
            gfx::Rect(bounds.width() - 10 - viewsWidth - 2 - playsWidth * 2, rowTop, playsWidth * 2, 14));
        locationImageView_->setFrame(gfx::Rect(12, rowTop, 14, 14));
        // Ends 12 points before the middle: 34 + 114 = 148 at width 320. The max keeps the width
        // from going negative in very narrow bounds.
        locationButton_->setFrame(gfx::Rect(12 + 14 + 8, rowTop, std::max(bounds.width() / 2 - 46, 0.0), 14));
        tagButton_->setFrame(gfx::Rect((bounds.width() - 38) / 2, rowTop, 60, 14));
        // Undoes the hiding from an earlier pass that found no photo.
        background_->setHidden(false);
        if (bar) {
            bar->setFullHideState(!barShown);
            const gfx::Rect frame = bar->frame();
            bar->setFrame(gfx::Rect(frame.x(), barShown ? bounds.height() - bar->visibleHeight() : bounds.height(),
                                    frame.width(), frame.height()));
        }
    };
    if (animated) {
        ui::View::animate(kOverlayDuration, apply);
    } else {
        apply();
    }
}

bool KNPhotoViewerCaption::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    base::assertMainThread();
    if (&recognizer != backgroundTap_.get() || !background_) {
        return true;
    }
    // Touches on a subview are left to it, since the text has its own tap and the buttons their
    // own actions. With a voice and a collapsed caption the limit is 40 + 32 = 72.
    return touch.view() == background_ && touch.locationInView(background_).y <= captionBottom_;
}
