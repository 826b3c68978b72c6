/*
 * Shows a list of texts on a one-column wheel and passes the chosen text to a delegate. The panel
 * owns the list, and a small helper object answers the picker's questions from it by reference.
 * The toolbar button leads to btnDoneClick, which reads the wheel's row and looks the text up in
 * the same list.
 */
#include "KNClasses/Floors/Components/Widgets/KNListPickerView.h"

class KNListPickerView::Wheel : public ui::PickerViewDataSource, public ui::PickerViewDelegate {
public:
    explicit Wheel(const std::vector<std::string>& rows) : rows_(rows) {}

    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView&, int) override { return static_cast<int>(rows_.size()); }
    std::optional<std::string> titleForRow(ui::PickerView&, int row, int) override {
        return rows_.at(static_cast<size_t>(row));
    }

private:
    // The panel's own list; the panel owns this object.
    const std::vector<std::string>& rows_;
};

// The helper is bound to the member listData_, not to the moved-from parameter. That member is
// declared before wheel_, so it is built first and destroyed later.
KNListPickerView::KNListPickerView(const gfx::Rect& frame, std::vector<std::string> listData)
    : KNView(frame), listData_(std::move(listData)), wheel_(std::make_shared<Wheel>(listData_)) {
    setBackgroundColor(gfx::Color::clearColor());

    pickerView_ = ui::PickerView::create();
    pickerView_->setShowsSelectionIndicator(true);
    pickerView_->setDataSource(wheel_);
    pickerView_->setDelegate(wheel_);

    toolBar_ = ui::Toolbar::create();
    toolBar_->setBackgroundColor(gfx::Color::blackColor());
    toolBar_->setBarStyle(ui::BarStyle::BlackTranslucent);
    toolBar_->sizeToFit();
    toolBar_->setItems(
        {ui::Toolbar::flexibleSpaceItem(),
         std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItem::Style::Bordered,
                                             self_.bind([](KNListPickerView& panel) { panel.btnDoneClick(); }))});
    addSubview(pickerView_);
    addSubview(toolBar_);
}

KNListPickerView::~KNListPickerView() = default;

// Fixed places that ignore the panel's own size: the toolbar takes 0 to 44 and the wheel 44 to
// 260.
void KNListPickerView::layoutSubviews() {
    toolBar_->setFrame({0, 0, 320, 44});
    pickerView_->setFrame({0, 44, 320, 216});
}

void KNListPickerView::btnDoneClick() {
    const int row = pickerView_->selectedRowInComponent(0);
    // The sign is tested first, because a negative row cast to size_t would become a huge index.
    if (row < 0 || static_cast<size_t>(row) >= listData_.size()) {
        return; // an empty list: nothing to report
    }
    if (auto delegate = delegate_.lock()) {
        delegate->confirmPickerView(*this, listData_[static_cast<size_t>(row)]);
    }
}
