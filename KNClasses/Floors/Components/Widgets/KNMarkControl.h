#pragma once
// A large check mark with a grey caption beside it, for the bottom bars of the address-book and friend
// recommendation screens. An invisible button over the whole control takes every touch and hands it to the
// owner's actions; the control never marks itself, so the owner decides what a tap means.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class KNMarkControl : public ui::View {
public:
    static std::shared_ptr<KNMarkControl> create(const gfx::Rect& frame, const std::string& markLabelText);
    KNMarkControl(const gfx::Rect& frame, const std::string& markLabelText);
    ~KNMarkControl() override;

    // The owner hears the taps through the covering button.
    void addTarget(ui::Control::TargetOwner owner, uint32_t events, ui::Control::Action action);

    bool isMarked() const { return isMarked_; }
    void setIsMarked(bool marked);

    const ui::ButtonPtr& markBtn() const { return markBtn_; }
    const ui::LabelPtr& markLabel() const { return markLabel_; }
    const ui::ButtonPtr& eventBtn() const { return eventBtn_; }

private:
    ui::ButtonPtr markBtn_;
    ui::LabelPtr markLabel_;
    ui::ButtonPtr eventBtn_;
    bool isMarked_ = false;
};
