#pragma once
// What the bottom picker panels (date and list) tell their owner: the chosen text on "完成", and a cancel.
// Both are optional; the panel stays shown on confirm, so the owner closes it.

#include <string>

namespace ui {
class View;
}

class KNPickerViewDelegate {
public:
    virtual ~KNPickerViewDelegate() = default;
    virtual void confirmPickerView(ui::View& picker, const std::string& content) {
        (void)picker;
        (void)content;
    }
    virtual void cancelPickerView(ui::View& picker) { (void)picker; }
};
