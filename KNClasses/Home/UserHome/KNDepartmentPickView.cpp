/*
 * Builds the department panel, feeds its wheel and hands the pick to the delegate. showInView
 * filters the given list into departmentArray_, reloads the wheel from it and slides the panel up;
 * the wheel then asks this object for its counts and titles. Either toolbar button tells the
 * delegate first and then goes through cancelPicker, which slides the panel out. isDisplay_ spans
 * the whole time from showInView until the slide-out reports its end.
 */
#include "KNClasses/Home/UserHome/KNDepartmentPickView.h"

#include "KNClasses/Home/UserHome/KNBottomPanel.h"

#include "platform/gfx/Screen.h"

#include <cstdlib>

namespace {

// Reads an id in either form: the text "12" and the number 12 both give 12. Text without leading
// digits, or a value that is neither, gives 0, which setDepartmentArray leaves out.
int64_t idValue(const base::Value& id) {
    if (const auto text = id.asString()) {
        return std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    return id.asInt64().value_or(0);
}

} // namespace

KNDepartmentPickView::KNDepartmentPickView(std::weak_ptr<KNDepartmentPickViewDelegate> delegate)
    : KNView(gfx::Rect(0, 0, kPanelWidth, gfx::Screen::size().height)), delegate_(std::move(delegate)) {
    setBackgroundColor(gfx::Color::clearColor());
    const double height = bounds().height();
    toolBar_ = knpanel::makeToolbar(height, self_.bind([](KNDepartmentPickView& panel) { panel.btnCancelClick(); }),
                                    self_.bind([](KNDepartmentPickView& panel) { panel.btnDoneClick(); }));
    addSubview(toolBar_);
    // The wheel sits on the bottom edge: on a screen 480 high it starts at 480 - 216 = 264.
    departmentPicker_ = ui::PickerView::create({0, height - kWheelHeight, kPanelWidth, kWheelHeight});
    departmentPicker_->setShowsSelectionIndicator(true);
    addSubview(departmentPicker_);
}

KNDepartmentPickView::~KNDepartmentPickView() = default;

std::shared_ptr<KNDepartmentPickView>
KNDepartmentPickView::create(std::weak_ptr<KNDepartmentPickViewDelegate> delegate) {
    // The wheel is given the panel as a shared pointer, which does not exist yet inside the
    // constructor, so this wiring has to wait until make returns.
    auto panel = KNView::make<KNDepartmentPickView>(std::move(delegate));
    panel->departmentPicker_->setDataSource(panel);
    panel->departmentPicker_->setDelegate(panel);
    return panel;
}

void KNDepartmentPickView::setDepartmentArray(base::ArrayView departments) {
    std::vector<KNNSearchDepartmentResultItem> entries;
    for (const base::Value& department : departments) {
        const base::Value& id = department["departmentId"];
        const std::string name(department["departmentName"].asString().value_or(""));
        if (idValue(id) > 0 && !name.empty()) {
            // The id is stored in the form it came in, so a delegate may receive text or a number.
            entries.push_back({id, name});
        }
    }
    if (entries.empty()) {
        entries.push_back({base::Value(int64_t{0}), std::string(kOtherDepartment)});
    }
    departmentArray_ = std::move(entries);
}

void KNDepartmentPickView::showInView(const ui::ViewPtr& view, base::ArrayView departments) {
    if (isDisplay_) {
        return;
    }
    // Set before the slide begins, so a second call during the animation is ignored too.
    isDisplay_ = true;
    setDepartmentArray(departments);
    departmentPicker_->reloadAllComponents();
    knpanel::slideIn(std::static_pointer_cast<ui::View>(shared_from_this()), view, kSlideDuration);
}

void KNDepartmentPickView::cancelPicker() {
    const std::weak_ptr<KNDepartmentPickView> weak = std::static_pointer_cast<KNDepartmentPickView>(shared_from_this());
    knpanel::slideOut(std::static_pointer_cast<ui::View>(shared_from_this()), kSlideDuration, [weak] {
        // The callback holds the panel weakly, so the animation does not keep it alive. Until it
        // runs, showInView still returns at once.
        if (const auto self = weak.lock()) {
            self->isDisplay_ = false;
        }
    });
}

void KNDepartmentPickView::btnDoneClick() {
    const int row = departmentPicker_->selectedRowInComponent(0);
    // A row outside the list leaves selectedItem_ at its earlier value, and that is what the
    // delegate gets.
    if (row >= 0 && static_cast<size_t>(row) < departmentArray_.size()) {
        selectedItem_ = departmentArray_[static_cast<size_t>(row)];
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->departmentPickViewDidFinishSelect(*this, selectedItem_);
    }
    cancelPicker();
}

void KNDepartmentPickView::btnCancelClick() {
    if (const auto delegate = delegate_.lock()) {
        delegate->departmentPickViewDidCancel(*this);
    }
    cancelPicker();
}

int KNDepartmentPickView::numberOfComponentsInPickerView(ui::PickerView&) {
    return 1;
}

// Asking for the row count also puts selectedItem_ back to the first entry, so a reload discards
// an earlier pick.
int KNDepartmentPickView::numberOfRowsInComponent(ui::PickerView&, int) {
    if (!departmentArray_.empty()) {
        selectedItem_ = departmentArray_.front();
    }
    return static_cast<int>(departmentArray_.size());
}

std::optional<std::string> KNDepartmentPickView::titleForRow(ui::PickerView&, int row, int) {
    // A negative row becomes a huge unsigned index, so the single comparison below rejects it as
    // well.
    const auto index = static_cast<size_t>(row);
    return index < departmentArray_.size() ? std::optional(departmentArray_[index].departmentName) : std::nullopt;
}
