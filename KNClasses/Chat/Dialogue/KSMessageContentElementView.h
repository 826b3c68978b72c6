/*
 * Declares a base view that turns two virtual answers, the insets and the inner content size, into
 * the block's full size and the frame of its content view. The three subclasses supply those
 * answers from the current element and add their own subviews and delegate interface. Their sizing
 * functions are also static, so a row can measure an element before any view exists. Blocks are
 * made through the create functions, which leave them with an element and ready for layout.
 */
#pragma once
// One element of a message made of several (text, photo, voice) as a block of the message's bubble: each block
// knows its size from its element alone and reports taps to its delegate (the row). The text, photo and voice
// blocks are small helper classes of this file.
//
// Main thread.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/gfx/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StyledLabel.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

class KSTextElement;
class KSPhotoElement;
class KSAudioElement;

// A new kind of block overrides contentInsets and internalContentSize; sizeForElement,
// contentViewFrame and sizeThatFits follow from these two, so measuring and layout cannot
// disagree.
class KSMessageContentElementView : public ui::View {
public:
    // The block's size for an element: its insets around its content.
    static gfx::Size sizeWithInsets(const gfx::EdgeInsets& insets, gfx::Size content);

    const KSElementPtr& element() const { return element_; }
    // Only stores the element. An override must call this before it reads element(), as the photo
    // block does.
    virtual void setElement(KSElementPtr element) { element_ = std::move(element); }
    const ui::ViewPtr& contentView();

    // Zero insets by default; the voice block keeps them, so its block is exactly as large as its
    // content.
    virtual gfx::EdgeInsets contentInsets() const { return {}; }
    virtual gfx::Size internalContentSize() const { return {}; }
    gfx::Size sizeForElement() const { return sizeWithInsets(contentInsets(), internalContentSize()); }
    gfx::Rect contentViewFrame() const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

private:
    KSElementPtr element_;
    // Null until contentView() is first called, so code goes through the accessor.
    ui::ViewPtr contentView_;
};

// --- Text

class KSTextElementView;
class KSTextElementViewDelegate {
public:
    virtual ~KSTextElementViewDelegate() = default;
    // The view passes itself along, so one delegate can serve several blocks and still find the
    // element through view.element().
    virtual void textElementViewLinkClicked(KSTextElementView& view, const std::string& link) = 0;
};

class KSTextElementView : public KSMessageContentElementView {
public:
    static gfx::EdgeInsets contentInsetsForElement() { return {8, 16, 4, 16}; }
    // Static and fed with a plain pointer, so it works without a view; internalContentSize()
    // forwards the current element to it.
    static gfx::Size internalContentSizeForElement(const KSMessageContentElement* element);
    static std::shared_ptr<KSTextElementView> create(KSElementPtr element);
    ~KSTextElementView() override;

    gfx::EdgeInsets contentInsets() const override { return contentInsetsForElement(); }
    gfx::Size internalContentSize() const override { return internalContentSizeForElement(element().get()); }
    const std::shared_ptr<ui::StyledLabel>& chatMessageLabel();
    void setDelegate(std::weak_ptr<KSTextElementViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void layoutSubviews() override;

private:
    // Null until chatMessageLabel() is first called, which is why the destructor checks it.
    std::shared_ptr<ui::StyledLabel> chatMessageLabel_;
    // Weak, so a block never keeps its delegate alive; it is locked anew for each link tap.
    std::weak_ptr<KSTextElementViewDelegate> delegate_;
};

// --- Photo

class KSPhotoElementView;
class KSPhotoElementViewDelegate {
public:
    virtual ~KSPhotoElementViewDelegate() = default;
    virtual void photoElementViewRequestToShowLargePhoto(KSPhotoElementView& view) = 0;
};

class KSPhotoElementView : public KSMessageContentElementView {
public:
    static gfx::EdgeInsets contentInsetsForElement() { return {6, 6, 7, 6}; }
    static gfx::Size internalContentSizeForElement(const KSMessageContentElement* element);
    static std::shared_ptr<KSPhotoElementView> create(KSElementPtr element);
    ~KSPhotoElementView() override;

    gfx::EdgeInsets contentInsets() const override { return contentInsetsForElement(); }
    gfx::Size internalContentSize() const override { return internalContentSizeForElement(element().get()); }
    // Created on first use, which setElement triggers, so after create() the picture view exists.
    const ui::ImageViewPtr& photoView();
    const ui::LabelPtr& label() const { return label_; }
    void setDelegate(std::weak_ptr<KSPhotoElementViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Overridden because the picture is chosen as soon as the element arrives, not at layout.
    void setElement(KSElementPtr element) override;
    void layoutSubviews() override;
    void gotoOriginalPicture();
    void startLoadingAnimation();
    void stopLoadingAnimation();
    void changeCaption(const std::string& text);

private:
    // Run once, by create(); a second run would add another caption, loading image and tap
    // recogniser.
    void build();

    ui::ImageViewPtr photoView_;
    ui::LabelPtr label_;
    std::weak_ptr<KSPhotoElementViewDelegate> delegate_;
    ui::ImageViewPtr loadingProcessingImageView_;
    // Kept so that the destructor can remove the recogniser, whose callback points back at this
    // view.
    std::shared_ptr<ui::GestureRecognizer> tap_;
};

// --- Voice

class KSAudioElementView;
class KSAudioElementViewDelegate {
public:
    virtual ~KSAudioElementViewDelegate() = default;
    virtual void audioElementViewRequestToToggleAudioPlaying(KSAudioElementView& view) = 0;
};

class KSAudioElementView : public KSMessageContentElementView {
public:
    static gfx::Size internalContentSizeForElement(const KSMessageContentElement* element);
    static std::shared_ptr<KSAudioElementView> create(KSElementPtr element);
    ~KSAudioElementView() override;

    gfx::Size internalContentSize() const override { return internalContentSizeForElement(element().get()); }
    const ui::LabelPtr& detailMsgLabel();
    // Null on a voice block made without create(), since build() is what sets it; the two
    // animation methods rely on it.
    const ui::ImageViewPtr& previewImgV() const { return previewImgV_; }
    void setDelegate(std::weak_ptr<KSAudioElementViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void layoutSubviews() override;
    void togglePlay();
    void startPlayingAnimation();
    void stopPlayingAnimation();

private:
    void build();

    ui::LabelPtr detailMsgLabel_;
    ui::ImageViewPtr previewImgV_;
    std::weak_ptr<KSAudioElementViewDelegate> delegate_;
    std::shared_ptr<ui::GestureRecognizer> tap_;
};
