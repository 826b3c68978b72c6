#pragma once
// A selectable tile of the multi-select grid: a head picture over a name, marked at first. A tap flips the
// mark and tells the delegate the new state.
//
// The tile reads its item as a reply dictionary (base::Value with "head_url" and "user_name" or
// "page_name"); an item of another kind shows an empty tile. Guide screens that keep their own records give
// the grid a cell maker that makes their own tiles (subclasses of this one, built on the bare tile: the mark
// state and the tap, with the subclass's own views).
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserCellMarkDelegate.h"
#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <any>
#include <memory>

class KNMultiSelectCell : public KNView {
public:
    static constexpr double kWidth = 70;
    static constexpr double kHeight = 94;

    static std::shared_ptr<KNMultiSelectCell> create(const gfx::Rect& frame, const std::any& item);
    KNMultiSelectCell(const gfx::Rect& frame, const std::any& item);

    const std::any& item() const { return item_; }
    bool isMarked() const { return isMarked_; }
    // Sets the mark without telling the delegate.
    void setIsMarked(bool marked);
    // What a tap does: flips the mark and tells the delegate.
    void toggleMark();
    void setDelegate(std::weak_ptr<KNUserCellMarkDelegate> delegate) { delegate_ = std::move(delegate); }

    const KNUserHeadPtr& headImgView() const { return headImgView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const ui::ViewPtr& markView() const { return markView_; }

protected:
    struct BareTile {};
    // The mark state and the tap only; the subclass adds its views and then sets the mark.
    KNMultiSelectCell(const gfx::Rect& frame, const std::any& item, BareTile);
    // Shows the state of the mark.
    virtual void showMark(bool marked);

    KNUserHeadPtr headImgView_;
    std::shared_ptr<ui::Label> nameLabel_;
    ui::ViewPtr markView_;

private:
    void addTap();

    std::any item_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGesture_;
    std::weak_ptr<KNUserCellMarkDelegate> delegate_;
    bool isMarked_ = true;
};

using KNMultiSelectCellPtr = std::shared_ptr<KNMultiSelectCell>;
