#pragma once
// A check box (or radio button) with a text beside it that flips itself on every tap and then tells its
// delegate, which reads the new state. The box is drawn from skin images looked up at every change of state,
// so it follows the current skin. The owner may attach a value to tell several buttons apart.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>

class CheckButton;

class CheckButtonDelegate {
public:
    virtual ~CheckButtonDelegate() = default;
    // After the tap has flipped the box.
    virtual void checkButtonClicked(CheckButton& button) { (void)button; }
};

class CheckButton : public ui::Control {
public:
    // Styles 0 and 1 are check boxes, 2 a radio button; any other keeps the images it had.
    static constexpr int32_t kStyleCheckBox = 0;
    static constexpr int32_t kStyleRadio = 2;

    static std::shared_ptr<CheckButton> create(const gfx::Rect& frame = {});
    explicit CheckButton(const gfx::Rect& frame = {});
    ~CheckButton() override;

    int32_t style() const { return style_; }
    void setStyle(int32_t style);
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    // Flips the box and tells the delegate; a tap lands here.
    void clicked();

    const ui::LabelPtr& label() const { return label_; }
    const ui::ImageViewPtr& icon() const { return icon_; }
    const base::Value& value() const { return value_; }
    void setValue(base::Value value) { value_ = std::move(value); }
    // Not retained: the delegate is usually the screen that owns the button.
    std::shared_ptr<CheckButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CheckButtonDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    ui::ImageViewPtr icon_;
    ui::LabelPtr label_;
    bool checked_ = false;
    int32_t style_ = kStyleCheckBox;
    std::string checkName_;
    std::string uncheckName_;
    base::Value value_;
    std::weak_ptr<CheckButtonDelegate> delegate_;
};

using CheckButtonPtr = std::shared_ptr<CheckButton>;
