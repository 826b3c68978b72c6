#pragma once
// A panel with a one-column wheel over a list of texts and a toolbar whose "完成" hands the text on the wheel
// to the delegate (KNPickerViewDelegate, shared with the date panel). How the panel is shown and dismissed
// is the owner's business. An empty list has nothing to report: "完成" then says nothing.
//
// Make it with KNView::make<KNListPickerView>(frame, texts).
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNPickerViewDelegate.h"
#include "KNClasses/Floors/Components/Widgets/KNSelfHandle.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

#include <memory>
#include <string>
#include <vector>

class KNListPickerView : public KNView {
public:
    KNListPickerView(const gfx::Rect& frame, std::vector<std::string> listData);
    ~KNListPickerView() override;

    const std::vector<std::string>& listData() const { return listData_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    const std::shared_ptr<ui::PickerView>& pickerView() const { return pickerView_; }
    std::shared_ptr<KNPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    void btnDoneClick();
    void layoutSubviews() override;

private:
    // The wheel's data source and delegate: the picker holds them weakly, and the panel cannot hand out a
    // pointer to itself while it is being made.
    class Wheel;

    std::vector<std::string> listData_;
    std::shared_ptr<Wheel> wheel_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::shared_ptr<ui::PickerView> pickerView_;
    std::weak_ptr<KNPickerViewDelegate> delegate_;
    KNSelfHandle<KNListPickerView> self_{this};
};
