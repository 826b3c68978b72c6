#pragma once
// A form row with a title on the left and, on the right, a column of text lines (vertical: the work list's
// rows) or a line of given views (horizontal: the work editor's period). The row highlights its background while
// a finger is on it.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileRows.h"

#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <vector>

class KNNInformationView : public KNNProfileHighlightView {
public:
    static constexpr int kHorizontal = 0;
    static constexpr int kVertical = 1;
    static constexpr double kMinimumHeight = 43;

    static std::shared_ptr<KNNInformationView> create(const gfx::Rect& frame, int origetation);
    KNNInformationView(const gfx::Rect& frame, int origetation);

    // Replaces the right-hand lines: one label per text from 15 below the top, each followed by 10, and 5 more; the
    // row is that high, at least 43.
    void updateRightLabel(const std::vector<std::string>& texts);
    // Lays the views out on the right: horizontal one after the other, centred; vertical one below the other.
    void updateRightView(const std::vector<ui::ViewPtr>& views);
    void setImage(gfx::ImagePtr image, gfx::ImagePtr highlighted);

    int origetation() const { return origetation_; }
    const std::shared_ptr<ui::Label>& leftLabel() const { return leftLabel_; }
    const std::vector<std::shared_ptr<ui::Label>>& rightViewArray() const { return rightViewArray_; }
    double rightViewLeftOffset() const { return rightViewLeftOffset_; }

private:
    void insertBgView(double width, double height);

    int origetation_;
    double rightViewLeftOffset_;
    std::shared_ptr<ui::Label> leftLabel_;
    std::vector<std::shared_ptr<ui::Label>> rightViewArray_;
};
