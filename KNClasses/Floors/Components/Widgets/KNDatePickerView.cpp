/*
 * Shows a date wheel under a toolbar and hands the chosen day to a delegate as text. build sets up
 * both constructors' layouts; every turn of the wheel copies its date into date_, which the done
 * button formats. showInView slides the panel up from below its host and cancelPicker slides it
 * down and removes it. Both need the panel to be owned by a shared_ptr, because the animations
 * hold it through shared_from_this.
 */
#include "KNClasses/Floors/Components/Widgets/KNDatePickerView.h"

#include "platform/gfx/Screen.h"

namespace {

constexpr double kPanelWidth = 320;
constexpr double kWheelHeight = 216;
constexpr double kToolbarHeight = 44;

ui::BarButtonItemPtr barButton(const char* title, ui::BarButtonItem::Action action) {
    return std::make_shared<ui::BarButtonItem>(title, ui::BarButtonItem::Style::Bordered, std::move(action));
}

} // namespace

KNDatePickerView::KNDatePickerView(base::Date defaultDate) : KNView(gfx::Screen::bounds()), date_(defaultDate) {
    const double height = gfx::Screen::size().height;
    // Stacks the toolbar on the wheel at the foot of the screen: at a height of 480 the toolbar
    // starts at y = 220 and the wheel at y = 264.
    build({0, height - kWheelHeight - kToolbarHeight, kPanelWidth, kToolbarHeight},
          {0, height - kWheelHeight, kPanelWidth, kWheelHeight}, true);
}

KNDatePickerView::KNDatePickerView(const gfx::Rect& frame) : KNView(frame), date_(base::Date::now()) {
    // Fixed places for this layout: the toolbar ends at 160 + 44 = 204, where the wheel begins. It
    // has no cancel button, so closing is up to the owner.
    build({0, 160, kPanelWidth, kToolbarHeight}, {0, 204, kPanelWidth, kWheelHeight}, false);
}

KNDatePickerView::~KNDatePickerView() = default;

void KNDatePickerView::build(const gfx::Rect& toolbarFrame, const gfx::Rect& wheelFrame, bool withCancel) {
    setBackgroundColor(gfx::Color::clearColor());

    toolBar_ = ui::Toolbar::create(toolbarFrame);
    toolBar_->setBackgroundColor(gfx::Color::blackColor());
    toolBar_->setBarStyle(ui::BarStyle::BlackTranslucent);
    toolBar_->sizeToFit();
    std::vector<ui::BarButtonItemPtr> items;
    if (withCancel) {
        items.push_back(barButton("取消", self_.bind([](KNDatePickerView& panel) { panel.btnCancelClick(); })));
    }
    items.push_back(ui::Toolbar::flexibleSpaceItem());
    items.push_back(barButton("完成", self_.bind([](KNDatePickerView& panel) { panel.btnDoneClick(); })));
    toolBar_->setItems(std::move(items));
    addSubview(toolBar_);

    dataePicker_ = ui::DatePicker::create(wheelFrame);
    dataePicker_->setDatePickerMode(ui::DatePickerMode::Date);
    dataePicker_->setLocale(std::string(kLocale));
    dataePicker_->setMinimumDate(base::optionalOf(base::Date::parse(kMinimumDate, kDateFormat, {}, kLocale)));
    // The upper limit is the moment of building and does not move on while the panel stays open.
    dataePicker_->setMaximumDate(base::Date::now());
    // date_ already holds the starting day, so pressing done without turning the wheel reports
    // that day.
    dataePicker_->setDate(date_);
    dataePicker_->addTarget(this, ui::ControlEventValueChanged,
                            self_.bind([](KNDatePickerView& panel) { panel.dateChanged(); }));
    addSubview(dataePicker_);
}

void KNDatePickerView::showInView(const ui::ViewPtr& view) {
    gfx::Rect frame = this->frame();
    // Starts just below the visible part of the host, so the slide to y = 0 brings the panel in
    // from the bottom edge. The host must not be null.
    frame.origin = {0, view->bounds().height()};
    setFrame(frame);
    view->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
    frame.origin.y = 0;
    auto self = std::static_pointer_cast<KNDatePickerView>(shared_from_this());
    ui::View::animate(kSlideDuration, [self, frame] { self->setFrame(frame); });
}

void KNDatePickerView::cancelPicker() {
    gfx::Rect frame = this->frame();
    // Moves down by the panel's own height and leaves the superview only after the animation, or
    // the slide would not be seen.
    frame.origin.y += frame.height();
    // The superview holds the panel until the slide ends.
    auto self = std::static_pointer_cast<KNDatePickerView>(shared_from_this());
    ui::View::animate(
        kSlideDuration, [self, frame] { self->setFrame(frame); }, [self](bool) { self->removeFromSuperview(); });
}

void KNDatePickerView::dateChanged() {
    date_ = dataePicker_->date();
}

void KNDatePickerView::btnDoneClick() {
    // Reports the date but leaves the panel up; the delegate can close it with cancelPicker.
    if (auto delegate = delegate_.lock()) {
        delegate->confirmPickerView(*this, date_.format(kDateFormat, {}, kLocale));
    }
}

void KNDatePickerView::btnCancelClick() {
    if (auto delegate = delegate_.lock()) {
        delegate->cancelPickerView(*this);
    }
    // Runs with or without a delegate, so cancel closes the panel in either case.
    cancelPicker();
}
