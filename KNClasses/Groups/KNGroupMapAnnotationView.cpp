/*
 * Builds and lays out a map marker whose width follows its title. Each call of setAnnotationTitle
 * measures the text, derives all frames from that size and the public margin fields, and creates
 * the parts the first time. A changed margin therefore shows only after the next title is set.
 */
#include "KNClasses/Groups/KNGroupMapAnnotationView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"

std::shared_ptr<KNGroupMapAnnotationView> KNGroupMapAnnotationView::create(gfx::Point point) {
    return KNView::make<KNGroupMapAnnotationView>(point);
}

KNGroupMapAnnotationView::KNGroupMapAnnotationView(gfx::Point point) : annotationPoint_(point) {}

void KNGroupMapAnnotationView::setAnnotationTitle(const std::string& text) {
    const gfx::Font font = gfx::Font::systemFont(kFontSize);
    const gfx::Size textSize = gfx::TextMeasure::sizeOfLine(text, font);
    // With the default margins this is the text width plus 32: a title 60 wide gives 92. The label
    // then spans 5 to 65, and an arrow 12 wide spans 70 to 82, which leaves 5 before it and 10
    // after it.
    const double width = arrowRightMargin + textSize.width + titleLeftMargin + arrowLeftMargin + 12;
    setFrame({(annotationPoint_.x - width) / 2, (annotationPoint_.y - kHeight) / 2, width, kHeight});

    if (!annotationImageView_) {
        annotationImageView_ = ui::ImageView::create();
        annotationImageView_->setImage(
            UIImageKNAdditions::middleStretchableImageWithKey("annotation_title_background"));
        addSubview(annotationImageView_);
    }
    annotationImageView_->setFrame({0, 0, width, kBubbleHeight});

    if (!annotationTitle_) {
        annotationTitle_ = ui::Label::create();
        annotationTitle_->setFont(font);
        annotationTitle_->setTextColor(gfx::Color::whiteColor());
        annotationTitle_->setBackgroundColor(gfx::Color::clearColor());
        // The label and the arrow lie inside the bubble, so their frames count from its corner,
        // not the marker's.
        annotationImageView_->addSubview(annotationTitle_);
    }
    annotationTitle_->setFrame({titleLeftMargin, topMargin, textSize.width, textSize.height});
    annotationTitle_->setText(text);

    if (!annotationArrowImageView_) {
        annotationArrowImageView_ = ui::ImageView::create();
        annotationArrowImageView_->setImage(KCResManager::sharedInstance()->imageForKey("annotation_title_arrow"));
        annotationImageView_->addSubview(annotationArrowImageView_);
    }
    // Without an arrow image the size is zero and the arrow takes no space; the marker's width
    // stays the same.
    const gfx::Size arrow =
        annotationArrowImageView_->image() ? annotationArrowImageView_->image()->size() : gfx::Size();
    annotationArrowImageView_->setFrame(
        {width - arrowRightMargin - arrow.width, topMargin + 3, arrow.width, arrow.height});
}

void KNGroupMapAnnotationView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    KNView::touchesEnded(touches, event);
    // Locking holds the delegate for the length of the call; when it has gone, the touch ends
    // here.
    if (const auto delegate = delegate_.lock()) {
        delegate->tapedMapAnnotationView(*this);
    }
}
