/*
 * Builds one table row and keeps its parts in step with the row's state: text, image, accessory,
 * editing control, delete button, backgrounds and separator line. Setters store a value, swap the
 * affected subview and ask for layout; layoutSubviews then takes space from both edges and leaves
 * the rest to contentView_. Selection and highlight are merged into a single look by
 * updateSelectionLook. Touch handlers change no state here but report to the table. Several paths
 * call shared_from_this, so a row has to be owned by a shared_ptr, as create() arranges.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Transaction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Left and right inset of the content, and also the gap between image and text.
constexpr double kCellMargin = 10;
constexpr double kValue2TitleWidth = 67;
// The Value2 title ends at 10 + 67 = 77, so the detail column begins 6 points after it.
constexpr double kValue2DetailLeft = 83;

const gfx::Color kAccessoryGray = gfx::Color::rgb255(128, 128, 128);
const gfx::Color kCheckBlue = gfx::Color::rgb255(50, 79, 133);
const gfx::Color kDeleteRed = gfx::Color::rgb255(222, 28, 34);

// The ready-made accessories, drawn.
class AccessoryGlyph : public View {
public:
    explicit AccessoryGlyph(TableViewCellAccessoryType type)
        : View({0, 0, TableViewCell::kAccessoryWidth, TableViewCell::kAccessoryWidth}), type_(type) {
        // The glyph is only a picture, so touches on it are left to the row, even for the
        // DetailDisclosureButton type.
        setUserInteractionEnabled(false);
    }
    TableViewCellAccessoryType type() const { return type_; }
    // White on the selected background.
    void setHighlighted(bool highlighted) {
        if (highlighted != highlighted_) {
            highlighted_ = highlighted;
            setNeedsDisplay();
        }
    }

    // The pen set up before the switch is shared by the stroked shapes, and all points are offsets
    // from the centre of the bounds. A type of None paints nothing.
    void drawRect(gfx::Context& c, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        const double cx = b.midX();
        const double cy = b.midY();
        c.setLineWidth(2.5);
        c.setLineCap(gfx::LineCap::Round);
        c.setLineJoin(gfx::LineJoin::Round);
        switch (type_) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            c.setStrokeColor(highlighted_ ? gfx::Color::whiteColor() : kAccessoryGray);
            c.beginPath();
            c.moveTo({cx - 2.5, cy - 5});
            c.lineTo({cx + 2.5, cy});
            c.lineTo({cx - 2.5, cy + 5});
            c.strokePath();
            break;
        case TableViewCellAccessoryType::Checkmark:
            c.setStrokeColor(highlighted_ ? gfx::Color::whiteColor() : kCheckBlue);
            c.beginPath();
            c.moveTo({cx - 6, cy});
            c.lineTo({cx - 2, cy + 5});
            c.lineTo({cx + 6, cy - 6});
            c.strokePath();
            break;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            // These colours ignore highlighted_, so the blue disc and white chevron look the same
            // on a selected row.
            c.setFillColor(gfx::Color::rgb255(36, 112, 216));
            c.fillEllipseInRect({cx - 10, cy - 10, 20, 20});
            c.setStrokeColor(gfx::Color::whiteColor());
            c.setLineWidth(2);
            c.beginPath();
            c.moveTo({cx - 2, cy - 4.5});
            c.lineTo({cx + 2.5, cy});
            c.lineTo({cx - 2, cy + 4.5});
            c.strokePath();
            break;
        case TableViewCellAccessoryType::None:
            break;
        }
    }

private:
    TableViewCellAccessoryType type_;
    bool highlighted_ = false;
};

// The red (delete) or green (insert) round control at the left of an editing row.
class EditingControl : public Control {
public:
    // The style is fixed for the life of the control, which is why the cell builds a new one on a
    // style change.
    EditingControl(TableViewCellEditingStyle style, std::function<void()> tapped)
        : Control({0, 0, TableViewCell::kEditingIndent, TableViewCell::kEditingIndent}), style_(style),
          tapped_(std::move(tapped)) {
        addTarget(this, ControlEventTouchUpInside, [this](Control&) {
            // Calling an empty std::function throws, so a control made without a callback ignores
            // taps.
            if (tapped_) {
                tapped_();
            }
        });
    }
    void drawRect(gfx::Context& c, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        const double cx = b.midX();
        const double cy = b.midY();
        // Any style other than Insert is painted red.
        c.setFillColor(style_ == TableViewCellEditingStyle::Insert ? gfx::Color::rgb255(40, 170, 60) : kDeleteRed);
        c.fillEllipseInRect({cx - 11, cy - 11, 22, 22});
        c.setFillColor(gfx::Color::whiteColor());
        c.fillRect({cx - 6, cy - 1.5, 12, 3});
        // The vertical bar crosses the horizontal one and turns the minus into a plus.
        if (style_ == TableViewCellEditingStyle::Insert) {
            c.fillRect({cx - 1.5, cy - 6, 3, 12});
        }
    }

private:
    TableViewCellEditingStyle style_;
    std::function<void()> tapped_;
};

// The blue or gray selected background.
class SelectionBackground : public View {
public:
    // No frame is given here: the cell sizes the view when it shows it and again in each layout
    // pass. The style can't change afterwards, so setSelectionStyle throws the old view away.
    explicit SelectionBackground(TableViewCellSelectionStyle style) : style_(style) {
        setUserInteractionEnabled(false);
    }
    void drawRect(gfx::Context& c, const gfx::Rect&) override {
        gfx::Gradient g;
        if (style_ == TableViewCellSelectionStyle::Gray) {
            g.colors = {gfx::Color::white(0.85), gfx::Color::white(0.7)};
        } else {
            g.colors = {gfx::Color::rgb255(5, 140, 245), gfx::Color::rgb255(1, 93, 230)};
        }
        const gfx::Rect b = bounds();
        // The gradient runs from the top edge to the bottom edge of the current bounds, so it
        // stretches with the row height.
        c.drawLinearGradient(g, {0, b.y()}, {0, b.maxY()});
    }

private:
    TableViewCellSelectionStyle style_;
};

// Labels have no background colour, so the selected background shows through them, and their text
// turns white while highlighted.
LabelPtr makeLabel(const gfx::Font& font, const gfx::Color& color) {
    auto label = Label::create();
    label->setFont(font);
    label->setTextColor(color);
    label->setHighlightedTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(std::nullopt);
    return label;
}

} // namespace

std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, std::string reuseIdentifier) {
    return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View({0, 0, 320, kDefaultHeight}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(View::create({0, 0, 320, kDefaultHeight})) {
    setBackgroundColor(gfx::Color::whiteColor());
    addSubview(contentView_);
}

TableViewCell::~TableViewCell() = default;

// Created on first use, so merely calling this adds a label to the row. Code that only wants to
// know whether a label exists, such as layoutTextParts, reads the field instead.
const LabelPtr& TableViewCell::textLabel() {
    if (!textLabel_) {
        switch (style_) {
        case TableViewCellStyle::Default:
            textLabel_ = makeLabel(gfx::Font::boldSystemFont(20), gfx::Color::blackColor());
            break;
        case TableViewCellStyle::Subtitle:
            textLabel_ = makeLabel(gfx::Font::boldSystemFont(18), gfx::Color::blackColor());
            break;
        case TableViewCellStyle::Value1:
            textLabel_ = makeLabel(gfx::Font::boldSystemFont(17), gfx::Color::blackColor());
            break;
        case TableViewCellStyle::Value2:
            textLabel_ = makeLabel(gfx::Font::boldSystemFont(12), gfx::Color::rgb255(82, 102, 145));
            textLabel_->setTextAlignment(gfx::TextAlignment::Right);
            break;
        }
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

// Returns a null pointer for the Default style, which has no detail text, so callers must check
// before using the result.
const LabelPtr& TableViewCell::detailTextLabel() {
    if (!detailTextLabel_ && style_ != TableViewCellStyle::Default) {
        switch (style_) {
        case TableViewCellStyle::Subtitle:
            detailTextLabel_ = makeLabel(gfx::Font::systemFont(14), gfx::Color::white(0.5));
            break;
        case TableViewCellStyle::Value1:
            detailTextLabel_ = makeLabel(gfx::Font::systemFont(17), gfx::Color::rgb255(56, 84, 135));
            detailTextLabel_->setTextAlignment(gfx::TextAlignment::Right);
            break;
        // Only Value2 gets here, because Default was ruled out by the outer condition.
        default:
            detailTextLabel_ = makeLabel(gfx::Font::boldSystemFont(15), gfx::Color::blackColor());
            break;
        }
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const ImageViewPtr& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ImageView::create();
        // Index 0 puts the image beneath labels that were added earlier.
        contentView_->insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(ViewPtr view) {
    if (backgroundView_) {
        backgroundView_->removeFromSuperview();
    }
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // Index 0 is the very bottom. A selected background already in the row is pushed up by one
        // and so stays above this view. Passing null just removes the old view.
        insertSubview(backgroundView_, 0);
    }
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (selectedBackgroundView_) {
        selectedBackgroundView_->removeFromSuperview();
    }
    selectedBackgroundView_ = std::move(view);
    // With a null view this falls back to the gradient background, unless the selection style is
    // None.
    updateSelectionLook(false);
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    if (style == selectionStyle_) {
        return;
    }
    selectionStyle_ = style;
    // The gradient view carries its style from construction, so it is dropped and made again on
    // demand. It has to be detached here, since updateSelectionLook doesn't look at it once the
    // style is None.
    if (defaultSelectedBackground_) {
        defaultSelectedBackground_->removeFromSuperview();
        defaultSelectedBackground_.reset();
    }
    updateSelectionLook(false);
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    updateAccessory();
}

void TableViewCell::setAccessoryView(ViewPtr view) {
    accessoryView_ = std::move(view);
    updateAccessory();
}

void TableViewCell::setEditingAccessoryType(TableViewCellAccessoryType type) {
    editingAccessoryType_ = type;
    updateAccessory();
}

void TableViewCell::setEditingAccessoryView(ViewPtr view) {
    editingAccessoryView_ = std::move(view);
    updateAccessory();
}

ViewPtr TableViewCell::makeAccessory(TableViewCellAccessoryType type) const {
    if (type == TableViewCellAccessoryType::None) {
        return nullptr;
    }
    return std::make_shared<AccessoryGlyph>(type);
}

// Picks what belongs at the right edge. The editing pair of settings replaces the normal pair
// completely while editing_ is true, with no fallback between them, and within a pair a custom
// view wins over a type.
void TableViewCell::updateAccessory() {
    ViewPtr wanted = editing_ ? editingAccessoryView_ : accessoryView_;
    const TableViewCellAccessoryType type = editing_ ? editingAccessoryType_ : accessoryType_;
    if (!wanted) {
        // A glyph of the right type is kept. Setting Checkmark twice therefore leaves the same
        // view in place, while a custom view fails the cast and is replaced.
        if (auto* glyph = dynamic_cast<AccessoryGlyph*>(shownAccessory_.get()); glyph && glyph->type() == type) {
            wanted = shownAccessory_;
        } else {
            wanted = makeAccessory(type);
        }
    }
    if (wanted != shownAccessory_) {
        if (shownAccessory_) {
            shownAccessory_->removeFromSuperview();
        }
        shownAccessory_ = wanted;
        if (shownAccessory_) {
            addSubview(shownAccessory_);
        }
        // A new glyph starts unhighlighted, so one added to a selected row must be given the
        // current look here.
        if (auto* glyph = dynamic_cast<AccessoryGlyph*>(shownAccessory_.get())) {
            glyph->setHighlighted((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None);
        }
    }
    setNeedsLayout();
}

// ===== State

void TableViewCell::setSelected(bool selected, bool animated) {
    if (selected == selected_) {
        return;
    }
    // Stored before the call because updateSelectionLook reads the member, not an argument.
    selected_ = selected;
    updateSelectionLook(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (highlighted == highlighted_) {
        return;
    }
    highlighted_ = highlighted;
    updateSelectionLook(animated);
}

// Brings background, content and accessory in line with the state. The row counts as on when it is
// selected or highlighted, so ending a highlight on a selected row changes nothing visible. A
// selection style of None keeps it off even with a custom background.
void TableViewCell::updateSelectionLook(bool animated) {
    const bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    ViewPtr background = selectedBackgroundView_;
    if (!background && selectionStyle_ != TableViewCellSelectionStyle::None) {
        if (!defaultSelectedBackground_) {
            defaultSelectedBackground_ = std::make_shared<SelectionBackground>(selectionStyle_);
        }
        background = defaultSelectedBackground_;
    }
    if (background && on) {
        // During a fade-out the background is still a subview, so a row turned on again skips the
        // insertion and only has its alpha restored below.
        if (background->superview().get() != this) {
            // Above the background view, below the content.
            insertSubview(background, backgroundView_ ? 1 : 0);
        }
        // Sized here as well as in layoutSubviews, so it covers the row without waiting for a
        // layout pass.
        background->setFrame(bounds());
        background->setAlpha(1);
        background->setHidden(false);
    } else if (background && background->superview().get() == this) {
        if (animated) {
            // The completion runs after the fade, when row or background may be gone. Weak
            // pointers let it notice that without keeping either alive.
            std::weak_ptr<View> weak = background;
            std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
            // The first block refers to a local variable, so it has to run before animate returns;
            // the completion holds its own copies instead.
            View::animate(
                kDeselectDuration, [&] { background->setAlpha(0); },
                [weak, weakSelf](bool) {
                    auto view = weak.lock();
                    auto self = std::static_pointer_cast<TableViewCell>(weakSelf.lock());
                    // The row may have been turned on again during the fade, in which case the
                    // background must stay.
                    if (view && self && !(self->selected_ || self->highlighted_)) {
                        view->removeFromSuperview();
                        // Left opaque again for its next use, since the fade ended at zero.
                        view->setAlpha(1);
                    }
                });
        } else {
            background->removeFromSuperview();
        }
    }
    // Text and images switch at once, even when the background is still fading.
    highlightContent(on);
    if (auto* glyph = dynamic_cast<AccessoryGlyph*>(shownAccessory_.get())) {
        glyph->setHighlighted(on);
    }
}

// Turning on marks the views below contentView_ and remembers those it changed; turning off
// reverts only the remembered ones. A label that was already highlighted beforehand is skipped and
// so keeps its highlight after deselection.
void TableViewCell::highlightContent(bool on) {
    if (!on) {
        for (const auto& weak : highlightedParts_) {
            // Entries are weak, so views destroyed since the highlight are passed over.
            if (auto view = weak.lock()) {
                if (auto* label = dynamic_cast<Label*>(view.get())) {
                    label->setHighlighted(false);
                } else if (auto* image = dynamic_cast<ImageView*>(view.get())) {
                    image->setHighlighted(false);
                } else if (auto* control = dynamic_cast<Control*>(view.get())) {
                    control->setHighlighted(false);
                }
            }
        }
        highlightedParts_.clear();
        return;
    }
    // An explicit stack walks the whole tree, contentView_ included. A repeated call while on
    // doesn't record a view twice, as highlighted views are skipped, but it does pick up views
    // added since.
    std::vector<ViewPtr> stack{contentView_};
    while (!stack.empty()) {
        ViewPtr view = std::move(stack.back());
        stack.pop_back();
        bool changed = false;
        if (auto* label = dynamic_cast<Label*>(view.get()); label && !label->isHighlighted()) {
            label->setHighlighted(true);
            changed = true;
        } else if (auto* image = dynamic_cast<ImageView*>(view.get()); image && !image->isHighlighted()) {
            image->setHighlighted(true);
            changed = true;
        } else if (auto* control = dynamic_cast<Control*>(view.get()); control && !control->isHighlighted()) {
            control->setHighlighted(true);
            changed = true;
        }
        if (changed) {
            highlightedParts_.push_back(view);
        }
        for (const auto& sub : view->subviews()) {
            stack.push_back(sub);
        }
    }
}

void TableViewCell::setEditing(bool editing, bool animated) {
    (void)animated;
    if (editing == editing_) {
        return;
    }
    // Must be set before the calls below, since both setEditingStyle and updateAccessory choose by
    // this flag.
    editing_ = editing;
    if (!editing && deleteButton_) {
        hideDeleteConfirmation();
    }
    // Passing the stored style back in creates or removes the round control to suit the new mode.
    setEditingStyle(editingStyle_);
    updateAccessory();
}

// The style is remembered outside editing mode, but the control exists only while editing with a
// style other than None.
void TableViewCell::setEditingStyle(TableViewCellEditingStyle style) {
    editingStyle_ = style;
    const bool wanted = editing_ && style != TableViewCellEditingStyle::None;
    if (editingControl_) {
        editingControl_->removeFromSuperview();
        editingControl_.reset();
    }
    if (wanted) {
        // The row owns the control and the control owns this callback, so a strong pointer would
        // form a cycle and the row would never be freed.
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
        editingControl_ = std::make_shared<EditingControl>(style, [weak] {
            auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (auto table = self ? self->tableView() : nullptr) {
                table->editingControlTapped(*self);
            }
        });
        addSubview(editingControl_);
    }
    setNeedsLayout();
}

// A second call keeps the existing button and only changes its title.
void TableViewCell::showDeleteConfirmation(const std::string& title) {
    if (!deleteButton_) {
        deleteButton_ = Button::create();
        deleteButton_->setBackgroundColor(kDeleteRed);
        deleteButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
        // Weak for the same reason as in the editing control: the button belongs to the row.
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
        deleteButton_->addTarget(this, ControlEventTouchUpInside, [weak](Control&) {
            auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (auto table = self ? self->tableView() : nullptr) {
                table->commitDelete(*self);
            }
        });
        addSubview(deleteButton_);
    }
    deleteButton_->setTitle(title);
    setNeedsLayout();
    // Forces layout now, so the button has its place and the accessory is hidden by the time this
    // returns.
    layoutIfNeeded();
}

void TableViewCell::hideDeleteConfirmation() {
    if (deleteButton_) {
        deleteButton_->removeFromSuperview();
        deleteButton_.reset();
        // The next layout pass shows the accessory again and gives the content its width back.
        setNeedsLayout();
    }
}

// Resets nothing, so text, image and accessory carry over until someone sets them again.
void TableViewCell::prepareForReuse() {}

// ===== Table links

void TableViewCell::attach(const std::shared_ptr<TableView>& table) {
    table_ = table;
}

// Moves the accessory, delete button and content in from the right. Backgrounds and separator
// still span the full width.
void TableViewCell::setTrailingInset(double inset) {
    if (inset != trailingInset_) {
        trailingInset_ = inset;
        setNeedsLayout();
    }
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, const gfx::Color& color) {
    separatorStyle_ = style;
    if (style == TableViewCellSeparatorStyle::None) {
        if (separator_) {
            separator_->removeFromSuperlayer();
            separator_.reset();
        }
    } else {
        // Changing a layer's properties can start an implicit animation; with actions disabled the
        // colour changes at once.
        Transaction::begin();
        Transaction::setDisableActions(true);
        if (!separator_) {
            separator_ = Layer::create();
            // Keeps the line above sibling layers at the default depth, whatever order subviews
            // are added in later.
            separator_->setZPosition(1);
            layer()->addSublayer(separator_);
        }
        separator_->setBackgroundColor(color);
        Transaction::commit();
    }
    setNeedsLayout();
}

// ===== Layout

void TableViewCell::layoutSubviews() {
    const gfx::Size size = bounds().size;
    const double separator = separatorStyle_ == TableViewCellSeparatorStyle::None ? 0 : kSeparatorHeight;
    // The separator strip is taken off first, so content and controls are centred in the space
    // above the line.
    const double height = std::max(0.0, size.height - separator);
    double left = 0;
    double right = std::max(0.0, size.width - trailingInset_);
    if (editingControl_) {
        editingControl_->setFrame({0, (height - kEditingIndent) / 2, kEditingIndent, kEditingIndent});
    }
    // Depends on the mode, not on the control, so an editing row with style None is indented too.
    if (editing_) {
        left = kEditingIndent;
    }
    if (deleteButton_) {
        // The button is at most 34 high and shrinks with the row: a height of 43 gives 34 at y =
        // 4.5, a height of 30 gives 30 at y = 0.
        const double h = std::min(height, 34.0);
        deleteButton_->setFrame(
            {right - kAccessoryMargin - kDeleteButtonWidth, (height - h) / 2, kDeleteButtonWidth, h});
        right = deleteButton_->frame().x();
        if (shownAccessory_) {
            shownAccessory_->setHidden(true);
        }
    } else if (shownAccessory_) {
        // Undoes the hiding done while a delete button was up.
        shownAccessory_->setHidden(false);
        // The accessory keeps its own size, so a wide custom view takes that much more from the
        // content.
        gfx::Size a = shownAccessory_->frame().size;
        const double x = right - kAccessoryMargin - a.width;
        shownAccessory_->setFrame({x, std::round((height - a.height) / 2), a.width, a.height});
        right = x;
    }
    // Clamped because indent, accessory and inset together can exceed a narrow row.
    contentView_->setFrame({left, 0, std::max(0.0, right - left), height});
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
    }
    // A detached background is skipped; updateSelectionLook sizes it when it goes back in.
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) {
        selectedBackgroundView_->setFrame(bounds());
    }
    if (defaultSelectedBackground_ && defaultSelectedBackground_->superview().get() == this) {
        defaultSelectedBackground_->setFrame(bounds());
    }
    if (separator_) {
        Transaction::begin();
        Transaction::setDisableActions(true);
        separator_->setFrame({0, size.height - kSeparatorHeight, size.width, kSeparatorHeight});
        Transaction::commit();
    }
    // Comes last because it needs the new content size. Its coordinates are relative to
    // contentView_, so the editing indent is already accounted for.
    layoutTextParts(contentView_->bounds());
}

void TableViewCell::layoutTextParts(const gfx::Rect& area) {
    double x = kCellMargin;
    // An image view without an image takes no room, and the text starts at the plain margin.
    if (imageView_ && imageView_->image()) {
        // A 30 by 30 image in an area 43 high lands at y = round(6.5) = 7, and the text then
        // starts at x = 10 + 30 + 10 = 50. Only the height is capped to the area.
        gfx::Size s = imageView_->sizeThatFits(area.size);
        s.height = std::min(s.height, area.height());
        imageView_->setFrame({kCellMargin, std::round((area.height() - s.height) / 2), s.width, s.height});
        x = imageView_->frame().maxX() + kCellMargin;
    } else if (imageView_) {
        imageView_->setFrame({});
    }
    const double width = std::max(0.0, area.width() - x - kCellMargin);
    // Rounded up so that a fractional line height doesn't clip the text.
    const auto lineHeight = [](const LabelPtr& label) { return std::ceil(label->font().lineHeight()); };
    switch (style_) {
    case TableViewCellStyle::Default:
        if (textLabel_) {
            textLabel_->setFrame({x, 0, width, area.height()});
        }
        break;
    case TableViewCellStyle::Subtitle: {
        const double th = textLabel_ ? lineHeight(textLabel_) : 0;
        // Empty detail text counts as no line, which centres the title alone. In a height of 43,
        // lines of 22 and 18 give top = 2 and put the detail at 24; without detail the title sits
        // at 11.
        const double dh = detailTextLabel_ && !detailTextLabel_->text().empty() ? lineHeight(detailTextLabel_) : 0;
        const double top = std::round((area.height() - th - dh) / 2);
        if (textLabel_) {
            textLabel_->setFrame({x, top, width, th});
        }
        if (detailTextLabel_) {
            detailTextLabel_->setFrame({x, top + th, width, dh});
        }
        break;
    }
    case TableViewCellStyle::Value1: {
        double textWidth = 0;
        if (textLabel_) {
            // The title takes its natural width first and the detail gets the rest. With an area
            // 300 wide, x = 10 and a title of 100, the detail starts at 120 and is 170 wide; a
            // title filling all 280 leaves it 0.
            textWidth = std::min(width, textLabel_->sizeThatFits({width, area.height()}).width);
            textLabel_->setFrame({x, 0, textWidth, area.height()});
        }
        if (detailTextLabel_) {
            const double dx = x + textWidth + kCellMargin;
            detailTextLabel_->setFrame({dx, 0, std::max(0.0, area.width() - kCellMargin - dx), area.height()});
        }
        break;
    }
    case TableViewCellStyle::Value2:
        // Both columns sit at fixed positions, whatever x is. An area 300 wide leaves 300 - 10 -
        // 83 = 207 for the detail.
        if (textLabel_) {
            textLabel_->setFrame({kCellMargin, 0, kValue2TitleWidth, area.height()});
        }
        if (detailTextLabel_) {
            detailTextLabel_->setFrame(
                {kValue2DetailLeft, 0, std::max(0.0, area.width() - kCellMargin - kValue2DetailLeft), area.height()});
        }
        break;
    }
}

// ===== Touches: the table selects; the chain hears them too.

void TableViewCell::touchesBegan(const TouchSet& touches, const Event& event) {
    // Only the first touch is reported, and the emptiness check guards front(). The table hears of
    // it before the responder chain; a row without a table just passes the touch on.
    if (auto table = tableView(); table && !touches.empty()) {
        table->cellTouchBegan(*this, *touches.front());
    }
    View::touchesBegan(touches, event);
}

void TableViewCell::touchesMoved(const TouchSet& touches, const Event& event) {
    if (auto table = tableView(); table && !touches.empty()) {
        table->cellTouchMoved(*this, *touches.front());
    }
    View::touchesMoved(touches, event);
}

void TableViewCell::touchesEnded(const TouchSet& touches, const Event& event) {
    if (auto table = tableView(); table && !touches.empty()) {
        // The last argument tells a normal end (false) from a cancelled touch (true); both go
        // through the same table call.
        table->cellTouchEnded(*this, *touches.front(), false);
    }
    View::touchesEnded(touches, event);
}

void TableViewCell::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (auto table = tableView(); table && !touches.empty()) {
        table->cellTouchEnded(*this, *touches.front(), true);
    }
    View::touchesCancelled(touches, event);
}

} // namespace ui
