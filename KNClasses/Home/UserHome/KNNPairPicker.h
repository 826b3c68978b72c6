#pragma once
// A titled pair of picture buttons of which one is chosen (the gender row: male left, female right). A tap
// chooses its button; the owner reads selectedNumber (0 left, 1 right, -1 before any choice).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <array>
#include <cstdint>
#include <memory>

class KNNPairPicker : public KNView {
public:
    static constexpr double kButtonsLeft = 91;

    static std::shared_ptr<KNNPairPicker> create(const gfx::Rect& frame);
    explicit KNNPairPicker(const gfx::Rect& frame);

    // [0] the chosen look, [1] the other.
    void setLeftImages(std::array<gfx::ImagePtr, 2> images) { leftImages_ = std::move(images); }
    void setRightImages(std::array<gfx::ImagePtr, 2> images) { rightImages_ = std::move(images); }
    void setSpaceBetween(double space) { spaceBetween_ = space; }
    int32_t selectedNumber() const { return selectedNumber_; }
    // An equal value changes nothing.
    void setSelectedNumber(int32_t number);
    // Called by a tap on either button.
    void setOnChange(std::function<void(int32_t)> onChange) { onChange_ = std::move(onChange); }

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const ui::ButtonPtr& leftButton() const { return leftButton_; }
    const ui::ButtonPtr& rightButton() const { return rightButton_; }
    // Places the label and the buttons.
    void layout();

private:
    void updateSelected();

    std::shared_ptr<ui::Label> label_;
    ui::ButtonPtr leftButton_;
    ui::ButtonPtr rightButton_;
    std::array<gfx::ImagePtr, 2> leftImages_;
    std::array<gfx::ImagePtr, 2> rightImages_;
    double spaceBetween_ = 0;
    int32_t selectedNumber_ = -1;
    std::function<void(int32_t)> onChange_;
};
