#pragma once
// The table of the framework's screens: the platform table plus edge shadows and a content origin.
//
// Content origin: a non-zero contentOrigin is an offset the table holds on to. Its content is at least the
// frame's height plus the origin (so the origin can always be reached), a reload keeps the offset, and an
// offset of 0 that would replace the origin is refused.
// Scrolling off: no new content offset is taken at all.
// Shadows (plain style, while showShadows is set): one at the top of the visible area, one above the first
// row and one below the last, drawn only while those rows are on screen.
// A reload keeps the keyboard on the text field inside the table that had it.
//
// Main thread only.

#include "platform/ui/GradientLayer.h"
#include "platform/ui/TableView.h"

#include <memory>

class KSBaseTableView : public ui::TableView {
public:
    static constexpr double kShadowHeight = 20.0;
    static constexpr double kInvertedShadowHeight = 10.0;
    static constexpr double kShadowAlpha = 0.5;
    static constexpr double kInvertedShadowAlpha = 0.25;

    static std::shared_ptr<KSBaseTableView> create(const gfx::Rect& frame = {},
                                                   ui::TableViewStyle style = ui::TableViewStyle::Plain) {
        return std::make_shared<KSBaseTableView>(frame, style);
    }
    KSBaseTableView(const gfx::Rect& frame, ui::TableViewStyle style);

    float contentOrigin() const { return contentOrigin_; }
    void setContentOrigin(float origin);
    bool showShadows() const { return showShadows_; }
    void setShowShadows(bool show);

    // The shadows while they are in use, else nullptr.
    const std::shared_ptr<ui::GradientLayer>& originShadow() const { return originShadow_; }
    const std::shared_ptr<ui::GradientLayer>& topShadow() const { return topShadow_; }
    const std::shared_ptr<ui::GradientLayer>& bottomShadow() const { return bottomShadow_; }

    void reloadData() override;
    void layoutSubviews() override;

protected:
    void contentOffsetDidChange() override;

private:
    std::shared_ptr<ui::GradientLayer> makeShadow(bool inverted) const;
    void layoutShadows();
    void removeShadows();
    // Raises a content shorter than the origin needs, keeping the offset.
    void holdContentOrigin();

    float contentOrigin_ = 0;
    bool showShadows_ = false;
    std::shared_ptr<ui::GradientLayer> originShadow_;
    std::shared_ptr<ui::GradientLayer> topShadow_;
    std::shared_ptr<ui::GradientLayer> bottomShadow_;
    gfx::Point acceptedOffset_;
    bool restoringOffset_ = false;
};
