/*
 * Builds the title bars and rows of the profile's sections and handles touches on them. The create
 * functions measure their texts, place the labels and, where the content decides the height, set
 * the final frame at the end. Colours and background pictures come from the current skin. Title
 * bars and school rows share the highlight view, which swaps its picture during a touch and calls
 * touchedUp when the touch ends; plain rows colour their own background and check where the finger
 * lifted. Actions are run from a copy, since they may replace the views that hold them.
 */
#include "KNClasses/Home/UserHome/KNNProfileRows.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace {

using namespace profilerows;

gfx::Font profileFont(double size = 13) {
    return gfx::Font::systemFont(size);
}

// A skin without "profileRowColor" falls back to a dark grey.
void styleLabel(ui::Label& label, double fontSize = 13) {
    label.setFont(profileFont(fontSize));
    label.setBackgroundColor(gfx::Color::clearColor());
    label.setTextColor(KCResManager::sharedInstance()->colorForKey("profileRowColor").value_or(gfx::Color::white(0.2)));
}

// The text is measured with the same font and line break mode that the label draws with, so the
// frame fits what is drawn. The label can be smaller than the given size but is cut at it.
std::shared_ptr<ui::Label> labelWithin(std::string_view text, gfx::Point origin, gfx::Size within) {
    const gfx::Size size = gfx::TextMeasure::size(text, profileFont(), within, gfx::LineBreakMode::Clip);
    auto label = ui::Label::create(gfx::Rect(origin.x, origin.y, size.width, size.height));
    styleLabel(*label);
    label->setLineBreakMode(gfx::LineBreakMode::Clip);
    label->setText(std::string(text));
    return label;
}

} // namespace

namespace profilerows {

gfx::ImagePtr skinImage(std::string_view key) {
    return key.empty() ? nullptr : KCResManager::sharedInstance()->imageForKey(key);
}

// Nothing limits the width here: a long text gives a label as wide as its line, and the caller has
// to leave room.
std::shared_ptr<ui::Label> rowLabel(std::string_view text, gfx::Point origin, double fontSize) {
    const gfx::Size size = gfx::TextMeasure::sizeOfLine(text, profileFont(fontSize));
    auto label = ui::Label::create(gfx::Rect(origin.x, origin.y, size.width, size.height));
    styleLabel(*label, fontSize);
    label->setText(std::string(text));
    return label;
}

gfx::ImagePtr stretchableSkinImage(std::string_view key, int leftCap, int topCap) {
    const auto image = skinImage(key);
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    // A cap that doesn't fit is replaced by just under half the side, leaving at least one point
    // to stretch. For a picture 100 wide, a cap of 152 becomes (100 - 1) / 2 = 49, while a cap of
    // 6 stays 6.
    const auto inside = [](int cap, double side) { return cap < side ? cap : static_cast<int>((side - 1) / 2); };
    return image->stretchable(inside(leftCap, size.width), inside(topCap, size.height));
}

} // namespace profilerows

// --- Header

std::shared_ptr<KNNProfileHeader> KNNProfileHeader::create(const gfx::Rect& frame, std::string_view title) {
    auto header = KNView::make<KNNProfileHeader>(frame);
    const auto skin = KCResManager::sharedInstance();
    const gfx::Font font = profileFont(15);
    const gfx::Size size = gfx::TextMeasure::size(title, font, frame.size, gfx::LineBreakMode::Clip);
    header->titleLabel_ =
        ui::Label::create(gfx::Rect(kLeftMargin, (frame.height() - size.height) / 2, size.width, size.height));
    header->titleLabel_->setFont(font);
    header->titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    header->titleLabel_->setTextColor(skin->colorForKey("profileHeaderColor").value_or(gfx::Color::white(0.2)));
    header->titleLabel_->setLineBreakMode(gfx::LineBreakMode::Clip);
    header->titleLabel_->setText(std::string(title));
    header->addSubview(header->titleLabel_);
    // Has to come before setImage, which uses the picture view without a null check. The view goes
    // in at index 0, so it lies below the title although it is added later.
    header->insertBackgroundImageView();
    const std::string key = "profile_cell_bg_0";
    header->setImage(stretchableSkinImage(key, 152, 6), stretchableSkinImage(key + "_hl", 150, 21));
    // Touches stay off until setTarget is given an action.
    header->setUserInteractionEnabled(false);
    return header;
}

void KNNProfileHeader::addRightButton(const gfx::Rect& headerFrame, const ui::ButtonPtr& button) {
    // The margin is what a centred section leaves at each side of the screen. With screen and
    // header 320 wide it is 8, so a button 50 wide starts at 320 - 50 - 8 = 262 and ends at 312,
    // the right edge of the section. The button keeps its size; its origin is overwritten.
    const double margin = (gfx::Screen::size().width - kSectionWidth) / 2;
    const gfx::Size size = button->frame().size;
    button->setFrame(gfx::Rect(headerFrame.width() - size.width - margin, (headerFrame.height() - size.height) / 2,
                               size.width, size.height));
    addSubview(button);
}

// An empty function takes the action away and turns touches off again.
void KNNProfileHeader::setTarget(std::function<void()> action) {
    action_ = std::move(action);
    setUserInteractionEnabled(static_cast<bool>(action_));
}

void KNNProfileHeader::setImage(gfx::ImagePtr image, gfx::ImagePtr highlighted) {
    backgroundImageView()->setImage(std::move(image));
    backgroundImageView()->setHighlightedImage(std::move(highlighted));
    backgroundImageView()->setUserInteractionEnabled(true);
}

void KNNProfileHeader::touchedUp() {
    if (action_) {
        // The action may rebuild the page that holds this header.
        const auto action = action_;
        action();
    }
}

// --- Highlight

void KNNProfileHighlightView::insertBackgroundImageView() {
    // The picture takes the bounds of this moment and nothing here resizes it later, so the view
    // needs its final frame before this call.
    backgroundImageView_ = ui::ImageView::create(gfx::Rect(0, 0, bounds().width(), bounds().height()));
    backgroundImageView_->setBackgroundColor(gfx::Color::clearColor());
    insertSubview(backgroundImageView_, 0);
}

void KNNProfileHighlightView::setTouching(bool touching) {
    touchesBegin_ = touching;
    // The picture view is absent until insertBackgroundImageView has run, as in a school row
    // created without schools.
    if (backgroundImageView_) {
        backgroundImageView_->setHighlighted(touching);
    }
    setNeedsDisplay();
}

void KNNProfileHighlightView::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    setTouching(true);
}

// The highlight is taken off before touchedUp, because the action behind it may rebuild the page;
// no member is used after that call.
void KNNProfileHighlightView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    setTouching(false);
    touchedUp();
}

void KNNProfileHighlightView::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
    setTouching(false);
}

// A moving finger drops the highlight, and it stays off until a new touch begins.
void KNNProfileHighlightView::touchesMoved(const ui::TouchSet&, const ui::Event&) {
    setTouching(false);
}

// --- Rows

std::shared_ptr<KNNProfileRow> KNNProfileRow::create(const gfx::Rect& frame, std::string_view title,
                                                     gfx::ImagePtr rightImage) {
    auto row = KNView::make<KNNProfileRow>(frame);
    row->layout(title, std::move(rightImage));
    return row;
}

// The title is measured here for its height, to centre it, and again in labelWithin with the same
// bounds, so both results agree. The icon keeps the left margin's distance from the right edge: in
// a row 304 wide, an icon 10 wide starts at 304 - 10 - 13 = 281.
void KNNProfileRow::layout(std::string_view title, gfx::ImagePtr rightImage) {
    const double width = bounds().width();
    const double height = bounds().height();
    const double iconWidth = rightImage ? rightImage->size().width : 0;
    const gfx::Size size = gfx::TextMeasure::size(
        title, profileFont(), gfx::Size(width - kLeftMargin - iconWidth, height), gfx::LineBreakMode::Clip);
    titleLabel_ = labelWithin(title, gfx::Point(kLeftMargin, (height - size.height) / 2),
                              gfx::Size(width - kLeftMargin - iconWidth, height));
    addSubview(titleLabel_);
    if (rightImage) {
        const gfx::Size iconSize = rightImage->size();
        rightIcon_ = ui::ImageView::create(gfx::Rect(width - iconSize.width - kLeftMargin,
                                                     (height - iconSize.height) / 2, iconSize.width, iconSize.height));
        rightIcon_->setImage(std::move(rightImage));
        addSubview(rightIcon_);
    }
}

// The fixed top of 15 puts the title level with the first text of the right column, which also
// starts at 15. At most 60 wide, it ends at 73, clear of the values at 91.
void KNNProfileRow::addFixedTitle(std::string_view title) {
    titleLabel_ = labelWithin(title, gfx::Point(kLeftMargin, 15), gfx::Size(60, 30));
    addSubview(titleLabel_);
}

std::shared_ptr<KNNProfileRow> KNNProfileRow::create(double top, double width, std::string_view title,
                                                     const ui::ViewPtr& rightView) {
    auto row = KNView::make<KNNProfileRow>(gfx::Rect(0, top, width, kRowHeight));
    row->addFixedTitle(title);
    if (rightView) {
        row->addSubview(rightView);
    }
    return row;
}

// Stacks the texts downwards and sets the height from where the stack ends; the one-row height
// used at creation is only provisional. With two texts 16 high, y goes 15, 41, 67 and the row
// becomes 72 high. The 10 after the last text and the final 5 match the 15 above the first.
std::shared_ptr<KNNProfileRow> KNNProfileRow::create(double top, double width, std::string_view title,
                                                     const std::vector<std::string>& rightTexts) {
    auto row = KNView::make<KNNProfileRow>(gfx::Rect(0, top, width, kRowHeight));
    row->addFixedTitle(title);
    double y = 15;
    for (const std::string& text : rightTexts) {
        const double lineHeight = gfx::TextMeasure::sizeOfLine(text, profileFont()).height;
        auto label = ui::Label::create(gfx::Rect(kValueLeft, y, 190, lineHeight));
        styleLabel(*label);
        label->setText(text);
        row->addSubview(label);
        row->textLabels_.push_back(std::move(label));
        y += lineHeight + 10;
    }
    row->setFrame(gfx::Rect(0, top, width, std::max(y, row->titleLabel_->frame().height()) + 5));
    return row;
}

void KNNProfileRow::touchesBegan(const ui::TouchSet&, const ui::Event&) {
    setBackgroundColor(
        gfx::Color::patternImage(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg")));
}

void KNNProfileRow::touchesEnded(const ui::TouchSet& touches, const ui::Event&) {
    setBackgroundColor(gfx::Color::clearColor());
    // A finger slid off the row before lifting takes the row back.
    const bool inside = std::any_of(touches.begin(), touches.end(), [this](const ui::TouchPtr& touch) {
        // The touch is converted to the row's own coordinates, the ones bounds() uses.
        return bounds().contains(touch->locationInView(this));
    });
    if (inside && action_) {
        // The copy keeps the running function alive if it sets another target or releases this
        // row.
        const auto action = action_;
        action();
    }
}

void KNNProfileRow::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
    setBackgroundColor(gfx::Color::clearColor());
}

// --- School row

std::shared_ptr<KNNProfileSchoolInfoRow>
KNNProfileSchoolInfoRow::create(double top, double width, std::string_view title, std::vector<KNNSchoolItem>* schools) {
    auto row = KNView::make<KNNProfileSchoolInfoRow>(gfx::Rect(0, top, width, 0));
    if (!schools) {
        return row;
    }
    auto titleLabel = labelWithin(title, gfx::Point(kLeftMargin, 15), gfx::Size(60, 30));
    row->addSubview(titleLabel);
    // This reorders the caller's own list, so positions noted before the call no longer hold.
    // Years 2008, 0 and 2012 become 2012, 2008 and 0: schools without a year go last, and equal
    // years keep their order.
    std::stable_sort(schools->begin(), schools->end(),
                     [](const KNNSchoolItem& a, const KNNSchoolItem& b) { return a.enrollYear > b.enrollYear; });
    // One character sets the height for all lines, so the spacing doesn't vary with the text.
    const double lineHeight = gfx::TextMeasure::sizeOfLine("学", profileFont()).height;
    const auto addLine = [&](const std::string& text, double y, double lineWidth) {
        auto label = ui::Label::create(gfx::Rect(kValueLeft, y, lineWidth, lineHeight));
        styleLabel(*label);
        label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
        label->setText(text);
        row->addSubview(label);
    };
    double y = 0;
    for (const KNNSchoolItem& school : *schools) {
        y += 15;
        addLine(school.schoolName, y, 188);
        y += lineHeight + 10;
        if (!school.department.empty()) {
            addLine(school.department, y, 188);
            y += lineHeight + 10;
        }
        if (school.enrollYear != 0) {
            const std::string year = std::to_string(school.enrollYear) + "入学";
            addLine(year, y, gfx::TextMeasure::sizeOfLine(year, profileFont()).width);
            y += lineHeight + 10;
        }
    }
    const double height = std::max(y, titleLabel->frame().height()) + 5;
    row->setFrame(gfx::Rect(0, top, width, height));
    // Has to follow setFrame: before it the bounds have no height, and the picture would have none
    // either.
    row->insertBackgroundImageView();
    return row;
}

void KNNProfileSchoolInfoRow::setImage(gfx::ImagePtr image, gfx::ImagePtr highlighted) {
    // A row created without schools has no picture view, so the images are dropped.
    if (const auto& background = backgroundImageView()) {
        background->setContentMode(ui::ContentMode::ScaleToFill);
        background->setImage(std::move(image));
        background->setHighlightedImage(std::move(highlighted));
        background->setUserInteractionEnabled(true);
    }
}
