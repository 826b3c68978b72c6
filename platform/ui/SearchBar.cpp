/*
 * Builds the search bar from a gradient background, a text field, a cancel button and a scope
 * control, and turns what happens in them into calls to the display controller and the delegate.
 * Editing events come through the field's delegate object, while text, cancel and scope changes
 * come through control targets set up in the constructor. Frames are worked out in one place,
 * layoutParts, which direct calls, animations and layout passes share. Listeners are held weakly
 * and looked up at the moment of each report, so either may be absent.
 */
#include "platform/ui/SearchBar.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SearchDisplayController.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kCancelPadding = 10;

// The bar's own background: the gradient of a tool bar in the bar's style or tint.
class SearchBarBackground : public View {
public:
    // Keeps a plain reference, so the view must not draw once the bar is gone. Redraw mode has the
    // gradient drawn again for a new size instead of being stretched.
    explicit SearchBarBackground(const SearchBar& bar) : bar_(bar) {
        setUserInteractionEnabled(false);
        setContentMode(ContentMode::Redraw);
        setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    }

    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        gfx::Color top = gfx::Color::rgb255(200, 208, 218);
        gfx::Color bottom = gfx::Color::rgb255(160, 172, 188);
        // A tint wins over the bar style. The style is looked at only when no tint is set.
        if (bar_.tintColor()) {
            top = bar_.tintColor()->withAlpha(0.8);
            bottom = *bar_.tintColor();
        } else if (bar_.barStyle() != BarStyle::Default) {
            top = gfx::Color::white(0.25);
            bottom = gfx::Color::white(0.05);
        }
        context.drawLinearGradient({{top, bottom}, {}}, {0, b.minY()}, {0, b.maxY()});
        context.setFillColor(gfx::Color::white(0, 0.35));
        // A dark line one point high along the lower edge: with bounds 44 high it covers y 43 to
        // 44.
        context.fillRect({b.x(), b.maxY() - 1, b.width(), 1});
    }

private:
    const SearchBar& bar_;
};

// The magnifier at the left of the field.
gfx::ImagePtr magnifier() {
    // Drawn on the first call and then shared by later bars.
    static const gfx::ImagePtr image = [] {
        auto context = gfx::Context::createImage({20, 14}, false, 0);
        context->setStrokeColor(gfx::Color::white(0.5));
        context->setLineWidth(1.6);
        // The circle spans x 7 to 15, which leaves 7 empty points at the left of the picture as
        // space before the glass. The handle starts at (13.5, 8.5), about 3.9 from the centre (11,
        // 5.5), so it meets the ring of radius 4.
        context->strokeEllipseInRect({7, 1.5, 8, 8});
        context->setLineWidth(2);
        context->strokeLineSegments({{13.5, 8.5}, {17, 12.5}});
        return context->takeImage();
    }();
    return image;
}

// Used both to draw the title and to measure it in layoutParts; with two different fonts the
// button's width would no longer fit its text.
gfx::Font cancelFont() {
    return gfx::Font::boldSystemFont(12);
}

} // namespace

// Relays the field's questions and reports to the display controller and the bar's delegate.
class SearchBar::FieldRelay : public TextFieldDelegate {
public:
    explicit FieldRelay(SearchBar& bar) : bar_(bar) {}

    bool textFieldShouldBeginEditing(TextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        // The button is enabled before anyone is told, and the controller runs before the
        // delegate, so the delegate finds the search already active when it hears that editing
        // began.
        bar_.cancelButton_->setEnabled(true);
        if (auto* controller = bar_.displayController()) {
            controller->searchBarDidBeginEditing();
        }
        if (auto d = bar_.delegate()) {
            d->searchBarTextDidBeginEditing(bar_);
        }
    }
    bool textFieldShouldEndEditing(TextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldEndEditing(bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        // Disabled before the delegate is told, so a screen that wants the button usable without
        // the keyboard can enable it again in searchBarTextDidEndEditing.
        bar_.cancelButton_->setEnabled(false);
        if (auto d = bar_.delegate()) {
            d->searchBarTextDidEndEditing(bar_);
        }
    }
    bool shouldChangeCharactersInRange(TextField&, base::text::Range range, std::string_view text) override {
        auto d = bar_.delegate();
        return !d || d->shouldChangeTextInRange(bar_, range, text);
    }
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = bar_.delegate()) {
            d->searchBarSearchButtonClicked(bar_);
        }
        return true;
    }

private:
    SearchBar& bar_;
};

std::shared_ptr<SearchBar> SearchBar::create(const gfx::Rect& frame) {
    return std::make_shared<SearchBar>(frame);
}

SearchBar::SearchBar(const gfx::Rect& frame) : View(frame) {
    relay_ = std::make_shared<FieldRelay>(*this);
    auto background = std::make_shared<SearchBarBackground>(*this);
    background->setFrame(bounds());
    // Added first so that it lies behind the other parts. The bar keeps only a weak pointer, which
    // lets a screen remove the background for good.
    addSubview(background);
    background_ = background;

    field_ = TextField::create();
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setFont(gfx::Font::systemFont(14));
    field_->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setEnablesReturnKeyAutomatically(true);
    field_->setAutocorrectionType(AutocorrectionType::No);
    field_->setAutocapitalizationType(AutocapitalizationType::None);
    field_->setLeftView(ImageView::create(magnifier()));
    field_->setLeftViewMode(TextFieldViewMode::Always);
    field_->setDelegate(relay_);
    field_->addTarget(this, ControlEventEditingChanged, [this](Control&) { textDidChange(); });
    addSubview(field_);

    cancelButton_ = Button::create();
    cancelButton_->setTitle("取消");
    cancelButton_->titleLabel()->setFont(cancelFont());
    cancelButton_->setTitleColor(gfx::Color::whiteColor());
    cancelButton_->setTitleShadowColor(gfx::Color::white(0, 0.5));
    cancelButton_->setBackgroundColor(gfx::Color::white(0, 0.25));
    cancelButton_->layer()->setCornerRadius(5);
    // Disabled, hidden and transparent matches showsCancelButton_ being false at the start.
    // layoutParts sets the alpha but not the hidden flag, so setShowsCancelButton has to clear
    // that flag.
    cancelButton_->setEnabled(false);
    cancelButton_->setHidden(true);
    cancelButton_->setAlpha(0);
    cancelButton_->addTarget(this, ControlEventTouchUpInside, [this](Control&) { cancelTapped(); });
    addSubview(cancelButton_);

    scopeBar_ = SegmentedControl::create();
    scopeBar_->setSegmentedControlStyle(SegmentedControlStyle::Bar);
    scopeBar_->setHidden(true);
    scopeBar_->addTarget(this, ControlEventValueChanged, [this](Control&) {
        const int index = scopeBar_->selectedSegmentIndex();
        // Here the delegate goes first, so it can take in the new scope before the controller asks
        // about a reload and the table reads its rows again.
        if (auto d = delegate()) {
            d->selectedScopeButtonIndexDidChange(*this, index);
        }
        if (auto* controller = displayController()) {
            controller->searchBarScopeDidChange(index);
        }
    });
    addSubview(scopeBar_);
    layoutParts();
}

SearchBar::~SearchBar() = default;

SearchDisplayController* SearchBar::displayController() const {
    // The result does not own the controller; use it at once and do not store it.
    return displayController_.lock().get();
}

const std::string& SearchBar::text() const {
    return field_->text();
}

void SearchBar::setText(std::string_view text) {
    // An equal text is not reported. This also ends the recursion when a listener sets the same
    // text again from inside textDidChange.
    if (text == field_->text()) {
        return;
    }
    field_->setText(text);
    textDidChange();
}

const std::string& SearchBar::placeholder() const {
    return field_->placeholder();
}

void SearchBar::setPlaceholder(std::string placeholder) {
    field_->setPlaceholder(std::move(placeholder));
}

void SearchBar::textDidChange() {
    // A listener may drop the last outside reference to the bar, so this one holds it until both
    // calls are done.
    auto keepAlive = weak_from_this().lock();
    // A copy, because text() refers to the field's own string, which a listener may change.
    // Controller and delegate thus receive the same text.
    const std::string current = field_->text();
    if (auto* controller = displayController()) {
        controller->searchBarTextDidChange(current);
    }
    if (auto d = delegate()) {
        d->textDidChange(*this, current);
    }
}

void SearchBar::cancelTapped() {
    auto keepAlive = weak_from_this().lock();
    // The delegate is told first, while the search text is still there; the controller then ends
    // the search and empties it.
    if (auto d = delegate()) {
        d->searchBarCancelButtonClicked(*this);
    }
    if (auto* controller = displayController()) {
        controller->searchBarCancelButtonClicked();
    }
}

void SearchBar::setShowsCancelButton(bool shows, bool animated) {
    if (shows == showsCancelButton_) {
        return;
    }
    showsCancelButton_ = shows;
    if (shows) {
        // Must be visible before the animation starts, or the slide would not be seen. Showing the
        // button does not by itself enable it: that depends on whether the field is editing.
        cancelButton_->setHidden(false);
        cancelButton_->setEnabled(field_->isEditing());
    }
    if (!animated) {
        layoutParts();
        return;
    }
    auto weak = std::weak_ptr<View>(std::static_pointer_cast<View>(shared_from_this()));
    View::animate(
        kAnimationDuration, [this] { layoutParts(); },
        [weak](bool) {
            // Reads the current flag, not the one from when the animation began. If the button is
            // hidden and shown again within the 0.25 seconds, the completion of the hiding finds
            // true and leaves it visible.
            if (auto self = std::static_pointer_cast<SearchBar>(weak.lock())) {
                self->cancelButton_->setHidden(!self->showsCancelButton_);
            }
        });
}

void SearchBar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    if (auto background = backgroundView()) {
        background->setNeedsDisplay();
    }
}

void SearchBar::setTintColor(std::optional<gfx::Color> color) {
    tint_ = std::move(color);
    if (auto background = backgroundView()) {
        background->setNeedsDisplay();
    }
}

void SearchBar::setScopeButtonTitles(std::vector<std::string> titles) {
    scopeTitles_ = std::move(titles);
    scopeBar_->removeAllSegments();
    for (const std::string& title : scopeTitles_) {
        // Inserting at the current count appends, so segment indexes match those of scopeTitles_.
        scopeBar_->insertSegmentWithTitle(title, scopeBar_->numberOfSegments());
    }
    if (!scopeTitles_.empty()) {
        scopeBar_->setSelectedSegmentIndex(0);
    }
    setNeedsLayout();
}

void SearchBar::setShowsScopeBar(bool shows) {
    showsScopeBar_ = shows;
    scopeBar_->setHidden(!shows);
    // Only the inside is laid out again. The bar does not change its own height; the caller does
    // that with sizeToFit, as the display controller does.
    setNeedsLayout();
}

int SearchBar::selectedScopeButtonIndex() const {
    // A negative index from the control is reported as 0, so 0 does not prove that a segment is
    // selected.
    return std::max(0, scopeBar_->selectedSegmentIndex());
}

void SearchBar::setSelectedScopeButtonIndex(int index) {
    scopeBar_->setSelectedSegmentIndex(index);
}

ViewPtr SearchBar::backgroundView() const {
    auto background = background_.lock();
    // A live pointer is not enough: a screen may have removed the view and still hold it, so the
    // superview is checked too.
    return background && background->superview().get() == this ? background : nullptr;
}

bool SearchBar::becomeFirstResponder() {
    return field_->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() {
    return field_->resignFirstResponder();
}

gfx::Size SearchBar::sizeThatFits(gfx::Size size) const {
    // A width of zero or less means the current width. The given height is ignored: the result is
    // 44, or 88 with the scope bar.
    const double width = size.width > 0 ? size.width : bounds().width();
    return {width, kHeight + (showsScopeBar_ ? kScopeBarHeight : 0)};
}

void SearchBar::layoutParts() {
    const gfx::Rect b = bounds();
    // Measures the same literal that the constructor sets as the title; change both together.
    const double cancelWidth = std::ceil(gfx::TextMeasure::width("取消", cancelFont())) + 2 * kCancelPadding;
    double fieldRight = b.maxX() - kMargin;
    // Centred in the top 44 points, not in the whole bounds, so the scope bar's extra height does
    // not move the row. With a bar 320 wide and a title measuring 24, the button is 44 wide at x
    // 270 and the field runs from 6 to 264. Without the button the field runs to 314.
    const gfx::Rect cancel{b.maxX() - kMargin - cancelWidth, b.y() + (kHeight - 30) / 2, cancelWidth, 30};
    if (showsCancelButton_) {
        fieldRight = cancel.minX() - kMargin;
        cancelButton_->setFrame(cancel);
        cancelButton_->setAlpha(1);
    } else {
        // Parked just outside the right edge, so that it slides in.
        cancelButton_->setFrame(cancel.offsetBy(cancelWidth + kMargin, 0));
        cancelButton_->setAlpha(0);
    }
    field_->setFrame(
        {b.x() + kMargin, b.y() + (kHeight - kFieldHeight) / 2, fieldRight - b.x() - kMargin, kFieldHeight});
    // Placed even while hidden, so its frame is ready when it is shown: y is 44 + 7 = 51.
    scopeBar_->setFrame({b.x() + kMargin, b.y() + kHeight + (kScopeBarHeight - 30) / 2, b.width() - 2 * kMargin, 30});
}

void SearchBar::layoutSubviews() {
    layoutParts();
}

} // namespace ui
