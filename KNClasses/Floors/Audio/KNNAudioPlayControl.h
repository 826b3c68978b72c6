#pragma once
// The capsule of a voice button: a background, a left image (the unread dot), a centred title (seconds) and a
// right image that plays three frames while the voice plays, with a spinner in its place while it loads.
// Touched parts show their touched images until the touch ends; a tap is the control's touch-up-inside.

#include "KNClasses/Floors/Audio/KNNControl.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNNAudioPlayControl : public KNNControl {
public:
    explicit KNNAudioPlayControl(const gfx::Rect& frame = {});
    static std::shared_ptr<KNNAudioPlayControl> create(const gfx::Rect& frame);

    // State 0 normal (shown at once), 1 touched; others are ignored.
    void setBackgroundImage(gfx::ImagePtr image, int state);
    void setLeftImage(gfx::ImagePtr image, int state);
    void setRightImage(gfx::ImagePtr image, int state);
    void setLeftImagePadding(int padding);
    void setRightImagePadding(int padding);
    void setTitleLabelText(const std::string& text);

    // Frames "play_audio_icon_1..3" (type 0), with "_little" (1) or "_photo" (2), 1 s a cycle.
    void prepareRightImageViewAnimation() { prepareRightImageViewAnimationByType(0); }
    void prepareRightImageViewAnimationByType(int type);
    void startRightImageViewAnimation();
    void stopRightImageViewAnimation();

    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::ImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<ui::ImageView>& rightImageView() const { return rightImageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::ActivityIndicator>& indicatorView() const { return indicatorView_; }

    void layoutSubviews() override;

protected:
    bool beginTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) override;
    void endTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) override;
    void cancelTrackingWithEvent(const ui::Event& event) override;

private:
    void showTouched(bool touched);

    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::ImageView> leftImageView_;
    std::shared_ptr<ui::ImageView> rightImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ActivityIndicator> indicatorView_;
    gfx::ImagePtr backgroundImageNormal_, backgroundImageHL_;
    gfx::ImagePtr leftImageNormal_, leftImageHL_;
    gfx::ImagePtr rightImageNormal_, rightImageHL_;
    int leftImagePadding_ = 13;
    int rightImagePadding_ = 11;
};
