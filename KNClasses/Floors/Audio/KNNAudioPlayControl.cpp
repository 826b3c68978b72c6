/*
 * Builds the layered capsule of a voice button and swaps its pictures for touch. create() stacks
 * the part views, the image setters keep a normal and a touched picture for the background and
 * both side images, and layoutSubviews() places the side images from the sizes of the pictures on
 * show. The tracking callbacks switch between the two sets, while callers drive the title, the
 * frame animation and the spinner. The part views exist only after create(), and the other methods
 * use them without a null check.
 */
#include "KNClasses/Floors/Audio/KNNAudioPlayControl.h"

#include "core/Skin/KCResManager.h"

KNNAudioPlayControl::KNNAudioPlayControl(const gfx::Rect& frame) : KNNControl(frame) {}

// Parts are added back to front, so the title lies over the background and the spinner over the
// right image. The constructor alone leaves the part pointers null.
std::shared_ptr<KNNAudioPlayControl> KNNAudioPlayControl::create(const gfx::Rect& frame) {
    auto control = KNNControl::make<KNNAudioPlayControl>(frame);
    control->backgroundView_ = std::make_shared<ui::ImageView>(control->bounds());
    control->addSubview(control->backgroundView_);
    control->leftImageView_ = std::make_shared<ui::ImageView>();
    control->addSubview(control->leftImageView_);
    control->titleLabel_ = std::make_shared<ui::Label>(control->bounds());
    control->titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    control->titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    control->addSubview(control->titleLabel_);
    control->rightImageView_ = std::make_shared<ui::ImageView>();
    control->addSubview(control->rightImageView_);
    control->indicatorView_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    control->indicatorView_->setHidden(true);
    control->addSubview(control->indicatorView_);
    // The parts show; the control takes the touches.
    for (const auto& part : control->subviews()) {
        part->setUserInteractionEnabled(false);
    }
    return control;
}

// The normal image is copied into the member before it is moved into the view; in the other order
// the member would get a moved-from pointer, and the end of the next touch would lose the
// background. A touched image is only stored and first appears when a touch begins.
void KNNAudioPlayControl::setBackgroundImage(gfx::ImagePtr image, int state) {
    if (state == 0) {
        backgroundImageNormal_ = image;
        backgroundView_->setImage(std::move(image));
    } else if (state == 1) {
        backgroundImageHL_ = std::move(image);
    }
    setNeedsLayout();
}

// A null normal image takes the picture away, and the next layout gives the left view a zero-sized
// frame.
void KNNAudioPlayControl::setLeftImage(gfx::ImagePtr image, int state) {
    if (state == 0) {
        leftImageNormal_ = image;
        leftImageView_->setImage(std::move(image));
    } else if (state == 1) {
        leftImageHL_ = std::move(image);
    }
    setNeedsLayout();
}

void KNNAudioPlayControl::setRightImage(gfx::ImagePtr image, int state) {
    if (state == 0) {
        rightImageNormal_ = image;
        rightImageView_->setImage(std::move(image));
    } else if (state == 1) {
        rightImageHL_ = std::move(image);
    }
    setNeedsLayout();
}

void KNNAudioPlayControl::setLeftImagePadding(int padding) {
    leftImagePadding_ = padding;
    setNeedsLayout();
}

void KNNAudioPlayControl::setRightImagePadding(int padding) {
    rightImagePadding_ = padding;
    setNeedsLayout();
}

void KNNAudioPlayControl::setTitleLabelText(const std::string& text) {
    titleLabel_->setText(text);
}

void KNNAudioPlayControl::prepareRightImageViewAnimationByType(int type) {
    static constexpr std::string_view kFrames[3][3] = {
        {"play_audio_icon_1", "play_audio_icon_2", "play_audio_icon_3"},
        {"play_audio_icon_1_little", "play_audio_icon_2_little", "play_audio_icon_3_little"},
        {"play_audio_icon_1_photo", "play_audio_icon_2_photo", "play_audio_icon_3_photo"}};
    auto& skin = *KCResManager::sharedInstance();
    std::vector<gfx::ImagePtr> frames;
    // Types other than 1 and 2 use row 0, so a type of 7 gets the plain frames and the index stays
    // inside the table.
    for (const std::string_view key : kFrames[type == 1 || type == 2 ? type : 0]) {
        // A frame the skin lacks is left out, so the list may be shorter than three or empty but
        // holds no null.
        if (auto image = skin.imageForKey(key)) {
            frames.push_back(std::move(image));
        }
    }
    rightImageView_->setAnimationImages(std::move(frames));
    rightImageView_->setAnimationDuration(1.0);
    rightImageView_->setAnimationRepeatCount(0);
}

void KNNAudioPlayControl::startRightImageViewAnimation() {
    if (!rightImageView_->isAnimating()) {
        rightImageView_->startAnimating();
    }
}

void KNNAudioPlayControl::stopRightImageViewAnimation() {
    if (rightImageView_->isAnimating()) {
        rightImageView_->stopAnimating();
    }
}

void KNNAudioPlayControl::layoutSubviews() {
    const gfx::Rect b = bounds();
    backgroundView_->setFrame(b);
    titleLabel_->setFrame(b);
    const gfx::Size left = leftImageView_->image() ? leftImageView_->image()->size() : gfx::Size{};
    leftImageView_->setFrame(
        {static_cast<double>(leftImagePadding_), (b.size.height - left.height) / 2, left.width, left.height});
    // In bounds of 70 x 30 with a 12 x 14 image and the padding of 11, x is 70 - 11 - 12 = 47 and
    // y is (30 - 14) / 2 = 8.
    const gfx::Size right = rightImageView_->image() ? rightImageView_->image()->size() : gfx::Size{};
    const gfx::Rect rightFrame{b.size.width - rightImagePadding_ - right.width, (b.size.height - right.height) / 2,
                               right.width, right.height};
    rightImageView_->setFrame(rightFrame);
    // The spinner shares the centre of the right image, (53, 15) in that example. Without an image
    // the frame has no size and the spinner centres on the padding edge, at (59, 15).
    indicatorView_->setCenter(
        {rightFrame.origin.x + rightFrame.size.width / 2, rightFrame.origin.y + rightFrame.size.height / 2});
}

// A part without a touched image keeps its normal one, so callers may give touched images for some
// parts only.
void KNNAudioPlayControl::showTouched(bool touched) {
    backgroundView_->setImage(touched && backgroundImageHL_ ? backgroundImageHL_ : backgroundImageNormal_);
    leftImageView_->setImage(touched && leftImageHL_ ? leftImageHL_ : leftImageNormal_);
    rightImageView_->setImage(touched && rightImageHL_ ? rightImageHL_ : rightImageNormal_);
}

bool KNNAudioPlayControl::beginTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) {
    showTouched(true);
    return KNNControl::beginTrackingWithTouch(touch, event);
}

void KNNAudioPlayControl::endTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) {
    showTouched(false);
    KNNControl::endTrackingWithTouch(touch, event);
}

// A cancelled touch does not come through the end callback, so the normal images are restored here
// too; otherwise the capsule would stay in its touched look.
void KNNAudioPlayControl::cancelTrackingWithEvent(const ui::Event& event) {
    showTouched(false);
    KNNControl::cancelTrackingWithEvent(event);
}
