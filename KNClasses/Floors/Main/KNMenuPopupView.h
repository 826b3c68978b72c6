#pragma once
// The common shape of the menu's two popups (settings, and day or night style): a fixed 157 x 102 picture
// with two rows, each a full-width button under its icon and label; a touch anywhere on a row reaches its
// button. Subclasses fill the rows and act on clicks.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <memory>
#include <string_view>

class KNMenuPopupView : public ui::ImageView {
public:
    static constexpr gfx::Size kSize{157.0, 102.0};

    // At the frame's origin, always kSize.
    explicit KNMenuPopupView(const gfx::Rect& frame);

protected:
    // Row 0 or 1 (once the popup is owned: made by the subclasses' create()): its button, icon and label, the button
    // calling click.
    std::shared_ptr<ui::Button> addRow(int row, std::string_view iconKey, std::string_view title);
    // The picture behind the rows.
    void setBackgroundImageKey(std::string_view key);
    virtual void click(ui::Button& button) = 0;
};
