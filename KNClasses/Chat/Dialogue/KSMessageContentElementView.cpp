/*
 * Measures, builds and lays out the text, photo and voice blocks. The factories create a view,
 * prepare its subviews where needed and hand it the element; content sizes then come from that
 * element through helpers of KSTextCell, KSPhotoCell and KSAudioCell. On layout the base first
 * places the content view inside the insets, and the subclass then works within it. Taps travel
 * the other way, from a recogniser or link handler to a weakly held delegate, and do nothing once
 * that delegate is gone.
 */
#include "KNClasses/Chat/Dialogue/KSMessageContentElementView.h"

#include "KNClasses/Chat/Dialogue/KSAudioCell.h"
#include "KNClasses/Chat/Dialogue/KSPhotoCell.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"

// Adds the insets on both sides of each axis: content 100 wide with 16 on the left and 16 on the
// right gives 132. contentViewFrame has to use the same insets, or the content would spill over
// the block's edge.
gfx::Size KSMessageContentElementView::sizeWithInsets(const gfx::EdgeInsets& insets, gfx::Size content) {
    return {insets.left + content.width + insets.right, insets.top + content.height + insets.bottom};
}

// Created on first use, so subclasses reach the view through this accessor; later calls return the
// same one.
const ui::ViewPtr& KSMessageContentElementView::contentView() {
    if (!contentView_) {
        contentView_ = ui::View::create();
        addSubview(contentView_);
    }
    return contentView_;
}

gfx::Rect KSMessageContentElementView::contentViewFrame() const {
    const gfx::EdgeInsets insets = contentInsets();
    // The right and bottom insets do not appear here; they are the space that remains because
    // sizeWithInsets counted them in the block's size.
    return {{insets.left, insets.top}, internalContentSize()};
}

// The offered size is ignored: a block is as large as its element asks, however narrow the
// container.
gfx::Size KSMessageContentElementView::sizeThatFits(gfx::Size /*size*/) const {
    return sizeForElement();
}

void KSMessageContentElementView::layoutSubviews() {
    ui::View::layoutSubviews();
    // The text and photo blocks read the content view's bounds right after this call, so their
    // overrides must run the base layout first.
    contentView()->setFrame(contentViewFrame());
}

// --- Text

std::shared_ptr<KSTextElementView> KSTextElementView::create(KSElementPtr element) {
    // No build() step here, unlike the other two factories: the label is made on first use, at the
    // latest during layout.
    auto view = std::make_shared<KSTextElementView>();
    view->setElement(std::move(element));
    return view;
}

// The link handler captures a raw this, and chatMessageLabel() hands out a shared label that can
// outlive the view. Clearing the handler keeps a late link tap from reaching a destroyed object.
KSTextElementView::~KSTextElementView() {
    if (chatMessageLabel_) {
        chatMessageLabel_->setLinkHandler(nullptr);
    }
}

gfx::Size KSTextElementView::internalContentSizeForElement(const KSMessageContentElement* element) {
    return KSTextCell::labelSizeForElement(element);
}

const std::shared_ptr<ui::StyledLabel>& KSTextElementView::chatMessageLabel() {
    if (!chatMessageLabel_) {
        chatMessageLabel_ = ui::StyledLabel::create();
        chatMessageLabel_->setFont(gfx::Font::systemFont(KSTextCell::kFontSize));
        chatMessageLabel_->setBackgroundColor(gfx::Color::clearColor());
        // The label lives inside this view; the destructor drops the handler.
        chatMessageLabel_->setLinkHandler([this](const std::string& link) {
            if (const auto delegate = delegate_.lock()) {
                delegate->textElementViewLinkClicked(*this, link);
            }
        });
        contentView()->addSubview(chatMessageLabel_);
    }
    return chatMessageLabel_;
}

// Text and colour are applied here and not in setElement, so a changed element shows at the next
// layout pass.
void KSTextElementView::layoutSubviews() {
    KSMessageContentElementView::layoutSubviews();
    const auto& label = chatMessageLabel();
    const bool isSend = element() && element()->isSend();
    // A skin without this key leaves the label's current colour in place.
    if (const auto color =
            KCResManager::sharedInstance()->colorForKey(isSend ? "colorOfChatSendCell" : "colorOfChatReceiveCell")) {
        label->setTextColor(*color);
    }
    const auto content = KSTextCell::contentForElement(element().get());
    // An element without content clears the label, so the words of an earlier element do not stay
    // behind.
    label->setStyledText(content ? KSTextCell::styledTextForContent(*content, true) : std::nullopt);
    label->setFrame(contentView()->bounds());
}

// --- Photo

std::shared_ptr<KSPhotoElementView> KSPhotoElementView::create(KSElementPtr element) {
    auto view = std::make_shared<KSPhotoElementView>();
    // build() makes the caption and the loading image, which the loading methods use without a
    // null check; a photo block therefore has to come from create().
    view->build();
    view->setElement(std::move(element));
    return view;
}

void KSPhotoElementView::build() {
    // The recogniser lives in this view; the destructor takes it away.
    tap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { gotoOriginalPicture(); });
    addGestureRecognizer(tap_);
    label_ = ui::Label::create();
    label_->setBackgroundColor(gfx::Color::clearColor());
    label_->setTextColor(gfx::Color::whiteColor());
    label_->setTextAlignment(gfx::TextAlignment::Center);
    contentView()->addSubview(label_);
    loadingProcessingImageView_ = ui::ImageView::create();
    loadingProcessingImageView_->setBackgroundColor(gfx::Color::clearColor());
    loadingProcessingImageView_->setAlpha(0);
    contentView()->addSubview(loadingProcessingImageView_);
}

KSPhotoElementView::~KSPhotoElementView() {
    if (tap_) {
        removeGestureRecognizer(tap_);
    }
}

gfx::Size KSPhotoElementView::internalContentSizeForElement(const KSMessageContentElement* element) {
    // An element that is not a photo arrives as null, so imageSizeForElement decides the size for
    // that case.
    return KSPhotoCell::imageSizeForElement(dynamic_cast<const KSPhotoElement*>(element));
}

const ui::ImageViewPtr& KSPhotoElementView::photoView() {
    if (!photoView_) {
        photoView_ = ui::ImageView::create();
        photoView_->layer()->setCornerRadius(5);
        // Aspect fill can draw past the frame, so this mask both crops the picture and makes the
        // rounded corners visible.
        photoView_->layer()->setMasksToBounds(true);
        photoView_->layer()->setBorderColor(gfx::Color::blackColor());
        photoView_->setContentMode(ui::ContentMode::ScaleAspectFill);
        contentView()->addSubview(photoView_);
    }
    return photoView_;
}

void KSPhotoElementView::setElement(KSElementPtr element) {
    // The base stores the element first because this->element() below must already return the new
    // one.
    KSMessageContentElementView::setElement(std::move(element));
    const auto* photo = dynamic_cast<const KSPhotoElement*>(this->element().get());
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("chat_defaultpic");
    // A missing element, one of another kind, an absent address and an empty one all end as an
    // empty url, and so as the placeholder.
    const std::string url = photo ? photo->imageUrl().value_or("") : "";
    if (url.empty()) {
        photoView()->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(photoView(), url, placeholder);
    }
}

void KSPhotoElementView::layoutSubviews() {
    KSMessageContentElementView::layoutSubviews();
    photoView()->setFrame(contentView()->bounds());
}

void KSPhotoElementView::gotoOriginalPicture() {
    if (const auto delegate = delegate_.lock()) {
        delegate->photoElementViewRequestToShowLargePhoto(*this);
    }
}

void KSPhotoElementView::startLoadingAnimation() {
    label_->setHidden(false);
    loadingProcessingImageView_->setHidden(false);
    // build() leaves the loading image at alpha 0, so the first start has to raise it.
    // stopLoadingAnimation only hides it and leaves the alpha at 1.
    loadingProcessingImageView_->setAlpha(1);
    // Caption and picture share the content view as parent, so the centre can be copied without
    // conversion.
    label_->setCenter(photoView()->center());
}

void KSPhotoElementView::stopLoadingAnimation() {
    label_->setHidden(true);
    loadingProcessingImageView_->setHidden(true);
}

void KSPhotoElementView::changeCaption(const std::string& text) {
    label_->setText(text);
    // build() gives the label no frame, so this call is what gives the caption its extent.
    label_->sizeToFit();
}

// --- Voice

std::shared_ptr<KSAudioElementView> KSAudioElementView::create(KSElementPtr element) {
    auto view = std::make_shared<KSAudioElementView>();
    view->build();
    view->setElement(std::move(element));
    return view;
}

void KSAudioElementView::build() {
    previewImgV_ = ui::ImageView::create();
    contentView()->addSubview(previewImgV_);
    // detailMsgLabel() only creates the label; this is the one place that puts it into the content
    // view.
    contentView()->addSubview(detailMsgLabel());
    contentView()->setUserInteractionEnabled(true);
    // The recogniser lives in this view; the destructor takes it away.
    tap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { togglePlay(); });
    // The tap sits on the content view, not on the block itself as in the photo block, so the
    // destructor must remove it from that same view.
    contentView()->addGestureRecognizer(tap_);
}

KSAudioElementView::~KSAudioElementView() {
    if (tap_) {
        contentView()->removeGestureRecognizer(tap_);
    }
}

gfx::Size KSAudioElementView::internalContentSizeForElement(const KSMessageContentElement* element) {
    const auto* audio = dynamic_cast<const KSAudioElement*>(element);
    // Null or another kind of element counts as one second, matching the "1''" that layoutSubviews
    // shows for it.
    const int seconds = audio ? audio->audioDuration() : 1;
    return {static_cast<double>(KSAudioCell::widthForDuration(seconds, gfx::Screen::bounds().size.width)),
            KSAudioCell::kContentHeight};
}

const ui::LabelPtr& KSAudioElementView::detailMsgLabel() {
    if (!detailMsgLabel_) {
        detailMsgLabel_ = ui::Label::create();
        detailMsgLabel_->setFont(gfx::Font::systemFont(16));
        detailMsgLabel_->setBackgroundColor(gfx::Color::clearColor());
    }
    return detailMsgLabel_;
}

void KSAudioElementView::layoutSubviews() {
    KSMessageContentElementView::layoutSubviews();
    const auto* audio = dynamic_cast<const KSAudioElement*>(element().get());
    const auto& label = detailMsgLabel();
    label->setText(audio ? KSAudioCell::remainingText(*audio) : std::string("1''"));
    label->setTextAlignment(gfx::TextAlignment::Center);
    if (const auto color = KCResManager::sharedInstance()->colorForKey("colorOfChatReceiveCell")) {
        label->setTextColor(*color);
    }
    label->sizeToFit();
}

// Only passes the request on; the animation changes through startPlayingAnimation and
// stopPlayingAnimation.
void KSAudioElementView::togglePlay() {
    if (const auto delegate = delegate_.lock()) {
        delegate->audioElementViewRequestToToggleAudioPlaying(*this);
    }
}

void KSAudioElementView::startPlayingAnimation() {
    // The check keeps a repeated call from restarting an animation already under way.
    if (!previewImgV_->isAnimating()) {
        previewImgV_->startAnimating();
    }
}

void KSAudioElementView::stopPlayingAnimation() {
    const auto* audio = dynamic_cast<const KSAudioElement*>(element().get());
    // Puts the whole duration back, so 12 seconds reads "12''", where layoutSubviews asks
    // KSAudioCell::remainingText instead.
    detailMsgLabel()->setText(std::to_string(audio ? audio->audioDuration() : 1) + "''");
    if (previewImgV_->isAnimating()) {
        previewImgV_->stopAnimating();
    }
}
