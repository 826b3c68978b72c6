#pragma once
// The overlay under the shown photo: its caption (one line until opened when long), the voice of a voice
// photo, and one row with the place, the people-tag count "%lld人", the play count "%d次播放" and the view
// count. It stands on the comment bar and goes down with it; landscape has no room for the bar.
//
// Main thread only.

#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/RichText/KNEmotionTextView.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>

class KNPhotoViewerHost;

class KNPhotoViewerCaption final : public ui::GestureRecognizerDelegate,
                                   public std::enable_shared_from_this<KNPhotoViewerCaption> {
public:
    static constexpr double kOverlayDuration = 0.3;
    // A caption up to this high is one line; a longer one shows one line of this height until opened.
    static constexpr double kOneLineCaptionHeight = 21;
    static constexpr double kCollapsedCaptionHeight = 22;
    static constexpr double kCaptionFontSize = 14;
    // Taller captions scroll inside this height (portrait, landscape).
    static constexpr double kCaptionMaxHeight = 250;
    static constexpr double kLandscapeCaptionMaxHeight = 150;

    explicit KNPhotoViewerCaption(KNPhotoViewerHost& host) : host_(host) {}

    // The overlay's views, added to the viewer's view.
    void build(const ui::ViewPtr& parent);
    void unload();
    // Laid out for the shown photo, above the bar when the overlays show.
    void layout(bool animated);
    // The shown photo's voice played once more.
    void showPlayCount(int64_t count);

    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }

    const std::shared_ptr<ui::ImageView>& background() const { return background_; }
    const std::shared_ptr<KNEmotionTextView>& textView() const { return textView_; }
    const std::shared_ptr<ui::Label>& viewCountLabel() const { return viewCountLabel_; }
    const std::shared_ptr<ui::Button>& showMoreButton() const { return showMoreButton_; }
    const std::shared_ptr<ui::Button>& locationButton() const { return locationButton_; }
    const std::shared_ptr<KNNNewsFeedAudioStateControl>& audioStateView() const { return audioStateView_; }
    const std::shared_ptr<ui::Label>& playCountLabel() const { return playCountLabel_; }
    const std::shared_ptr<ui::Button>& tagButton() const { return tagButton_; }

    // The overlay's own tap takes only its background beside and above the caption's bottom edge, not its
    // buttons nor the row under the caption.
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

private:
    KNPhotoViewerHost& host_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNEmotionTextView> textView_;
    std::shared_ptr<ui::TapGestureRecognizer> backgroundTap_;
    std::shared_ptr<ui::Button> showMoreButton_;
    bool expanded_ = false;
    // Where the caption ends in the overlay: the overlay's own tap takes nothing below.
    double captionBottom_ = 0;
    std::shared_ptr<ui::Label> viewCountLabel_;
    std::shared_ptr<ui::ImageView> locationImageView_;
    std::shared_ptr<ui::Button> locationButton_;
    std::shared_ptr<ui::Button> tagButton_;
    std::shared_ptr<ui::Label> playCountLabel_;
    std::shared_ptr<KNNNewsFeedAudioStateControl> audioStateView_;
};
