/*
 * Turns a list of items into a row of views and paints the bar behind them. setItems builds one
 * slot for each item, in the same order, and adds the slot's view, if it has one, as a subview.
 * layoutSubviews later measures the slots, divides the spare width among the flexible spaces,
 * places the views and refreshes the bar's own buttons from their items. A space is an ordinary
 * item whose custom view is a private marker type; that marker is never added to the bar, so its
 * slot holds no view.
 */
#include "platform/ui/Toolbar.h"
#include "platform/base/WeakCallback.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The caller never sees these: a space item carries one as its custom view so that the bar knows it.
class SpaceView : public View {
public:
    SpaceView(bool flexible, double width) : View({0, 0, width, 0}), flexible_(flexible) {}
    bool isFlexible() const { return flexible_; }

private:
    bool flexible_;
};

// An item without a custom view yields a null pointer, which dynamic_cast passes through, so it
// counts as no space, just like an item with a caller's own view.
const SpaceView* spaceOf(const BarButtonItem& item) {
    return dynamic_cast<const SpaceView*>(item.customView().get());
}

// Shared by widthOf and syncButton, so that a title is measured in the font it is drawn with.
gfx::Font itemFont() {
    return gfx::Font::boldSystemFont(12);
}

// The rounded look of bordered and done buttons, stretchable.
gfx::ImagePtr buttonBackground(const gfx::Color& fill) {
    // The half-point inset keeps the 1-point outline inside the image: the stroke is centred on
    // the path, so across it covers 0 to 21 and down 0 to 30.
    const gfx::Rect box{0.5, 0.5, 20, Toolbar::kButtonHeight - 1};
    auto context = gfx::Context::createImage({21, Toolbar::kButtonHeight}, false, 0);
    context->setFillColor(fill);
    context->beginPath();
    context->addRoundedRect(box, 5);
    context->fillPath();
    context->setStrokeColor(gfx::Color::white(0, 0.45));
    context->setLineWidth(1);
    context->beginPath();
    context->addRoundedRect(box, 5);
    context->strokePath();
    return context->takeImage()->stretchable(10, 15);
}

} // namespace

std::shared_ptr<Toolbar> Toolbar::create(const gfx::Rect& frame) {
    return std::make_shared<Toolbar>(frame);
}

Toolbar::Toolbar(const gfx::Rect& frame) : View(frame) {
    // drawRect paints a gradient over the full bounds, so a change of size needs a new drawing,
    // not a stretched old one.
    setContentMode(ContentMode::Redraw);
}

Toolbar::~Toolbar() = default;

BarButtonItemPtr Toolbar::flexibleSpaceItem() {
    return std::make_shared<BarButtonItem>(std::make_shared<SpaceView>(true, 0));
}

BarButtonItemPtr Toolbar::fixedSpaceItem(double width) {
    return std::make_shared<BarButtonItem>(std::make_shared<SpaceView>(false, std::max(0.0, width)));
}

bool Toolbar::isSpace(const BarButtonItem& item) {
    return spaceOf(item) != nullptr;
}

std::string Toolbar::titleForItem(const BarButtonItem& item) {
    switch (item.systemItem()) {
    case BarButtonItem::SystemItem::Done:
        return "完成";
    case BarButtonItem::SystemItem::Cancel:
        return "取消";
    case BarButtonItem::SystemItem::Edit:
        return "编辑";
    case BarButtonItem::SystemItem::Save:
        return "保存";
    case BarButtonItem::SystemItem::Add:
        return "+";
    case BarButtonItem::SystemItem::None:
        break;
    }
    return item.title();
}

void Toolbar::setBarStyle(BarStyle style) {
    barStyle_ = style;
    setNeedsDisplay();
}

void Toolbar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    setNeedsDisplay();
}

void Toolbar::setTintColor(std::optional<gfx::Color> color) {
    tint_ = std::move(color);
    setNeedsDisplay();
}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool animated) {
    (void)animated;
    // The slots are the record of which views the bar added, so the views come off before the
    // slots are cleared. A custom view that is also in the new list is removed here and added
    // again below.
    for (const Slot& slot : slots_) {
        if (slot.view) {
            slot.view->removeFromSuperview();
        }
    }
    slots_.clear();
    items_ = std::move(items);
    for (const BarButtonItemPtr& item : items_) {
        Slot slot{item, nullptr};
        // A null item or a space still gets a slot, which keeps slots_ and items_ matched index
        // for index. Having no view, it also gets no kItemGap on either side.
        if (!item || isSpace(*item)) {
            slots_.push_back(slot);
            continue;
        }
        slot.view = item->customView() ? item->customView() : makeButton(item);
        addSubview(slot.view);
        slots_.push_back(slot);
    }
    setNeedsLayout();
}

// Compares by identity, not content. If the same item was given twice, the view of its first slot
// is returned.
ViewPtr Toolbar::viewForItem(const BarButtonItemPtr& item) const {
    for (const Slot& slot : slots_) {
        if (slot.item == item) {
            return slot.view;
        }
    }
    return nullptr;
}

ButtonPtr Toolbar::makeButton(const BarButtonItemPtr& item) const {
    auto button = Button::create();
    // The action holds the item weakly, so the button does not keep it alive.
    std::weak_ptr<BarButtonItem> weak = item;
    button->addTarget(this, ControlEventTouchUpInside,
                      base::bindWeak(weak, [](BarButtonItem& strong, Control&) { strong.perform(); }));
    syncButton(*button, *item);
    return button;
}

// Runs when the button is made and again in each layout, so it also clears what no longer applies:
// the title once there is a picture, the background once the style is Plain.
void Toolbar::syncButton(Button& button, const BarButtonItem& item) const {
    button.titleLabel()->setFont(itemFont());
    button.setTitle(item.image() ? std::nullopt : std::optional<std::string>(titleForItem(item)));
    button.setImage(item.image());
    button.setTitleColor(gfx::Color::whiteColor());
    button.setTitleShadowColor(gfx::Color::white(0, 0.5));
    if (item.style() == BarButtonItem::Style::Plain) {
        button.setBackgroundImage(nullptr);
    } else {
        // Built on first need and then shared by the buttons of all toolbars.
        static const gfx::ImagePtr bordered = buttonBackground(gfx::Color::white(0, 0.25));
        static const gfx::ImagePtr done = buttonBackground(gfx::Color::rgb255(40, 100, 220));
        button.setBackgroundImage(item.style() == BarButtonItem::Style::Done ? done : bordered);
    }
    button.setEnabled(item.isEnabled());
}

double Toolbar::widthOf(const Slot& slot) const {
    if (!slot.item) {
        return 0;
    }
    if (const SpaceView* space = spaceOf(*slot.item)) {
        // A flexible space reports 0 because its share is known only after the other widths have
        // been added up.
        return space->isFlexible() ? 0 : space->frame().width();
    }
    if (slot.item->customView()) {
        return slot.view->frame().width();
    }
    const BarButtonItem& item = *slot.item;
    double content = 0;
    if (item.image()) {
        content = item.image()->size().width;
    } else {
        content = std::ceil(gfx::TextMeasure::width(titleForItem(item), itemFont()));
    }
    // A title measuring 31.2 is rounded up to 32 and becomes 52 wide with its padding; one of 7
    // would give 27 and is raised to 30, so a button is never narrower than it is high.
    return std::max(kButtonHeight, content + 2 * kButtonPadding);
}

gfx::Size Toolbar::sizeThatFits(gfx::Size size) const {
    return {size.width > 0 ? size.width : bounds().width(), kHeight};
}

// Works in two passes, since the flexible share depends on all the other widths. In a bar 320 wide
// with two 50-point buttons around one flexible space, fixed is 100 and free is 320 - 12 - 100 =
// 208, so the buttons start at 6 and 264 and the second ends at 314, the right margin.
void Toolbar::layoutSubviews() {
    const gfx::Rect b = bounds();
    double fixed = 0;
    size_t flexible = 0;
    std::vector<double> widths;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        const SpaceView* space = slot.item ? spaceOf(*slot.item) : nullptr;
        if (space && space->isFlexible()) {
            ++flexible;
        }
        widths.push_back(widthOf(slot));
        fixed += widths.back();
        // A gap between two neighbouring items that are not spaces.
        if (i > 0 && slot.view && slots_[i - 1].view) {
            fixed += kItemGap;
        }
    }
    // When the items need more than the bar has, this is 0: flexible spaces vanish and the row
    // runs on past the right margin, as nothing is shrunk.
    const double free = std::max(0.0, b.width() - 2 * kEdgeMargin - fixed);
    double x = b.x() + kEdgeMargin;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& slot = slots_[i];
        // Must stay the same test as in the first pass, or the gaps placed would differ from the
        // room counted in fixed.
        if (i > 0 && slot.view && slots_[i - 1].view) {
            x += kItemGap;
        }
        const SpaceView* space = slot.item ? spaceOf(*slot.item) : nullptr;
        double width = widths[i];
        if (space && space->isFlexible()) {
            width = free / double(flexible);
        }
        if (slot.view) {
            const bool custom = slot.item->customView() != nullptr;
            const double height = custom ? slot.view->frame().height() : kButtonHeight;
            slot.view->setFrame({x, b.y() + (b.height() - height) / 2, width, height});
            if (!custom) {
                syncButton(static_cast<Button&>(*slot.view), *slot.item);
            }
        }
        x += width;
    }
}

void Toolbar::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    const gfx::Rect b = bounds();
    gfx::Color top = gfx::Color::rgb255(176, 188, 205);
    gfx::Color bottom = gfx::Color::rgb255(109, 132, 162);
    if (tint_) {
        top = tint_->withAlpha(1);
        bottom = *tint_;
    } else if (barStyle_ != BarStyle::Default) {
        top = gfx::Color::white(0.25);
        bottom = gfx::Color::white(0.02);
    }
    // Comes after the choice of colours, so it applies to a tint as well as to the bar styles.
    if (isTranslucent()) {
        top = top.withAlpha(0.6);
        bottom = bottom.withAlpha(0.6);
    }
    context.drawLinearGradient({{top, bottom}, {}}, {0, b.minY()}, {0, b.maxY()});
    context.setFillColor(gfx::Color::white(0, 0.5));
    context.fillRect({b.x(), b.y(), b.width(), 1});
}

} // namespace ui
