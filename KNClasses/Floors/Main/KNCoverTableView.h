#pragma once
// The table of the menu's list screens. Its header has two layers: a fixed part, and behind it a taller
// stretchable part (the profile cover) centred on the fixed part. Pulling the table down shows more of the
// stretchable part, always centred on what is visible, until all of it shows; the pull stops there. A tap on
// the header goes to the head delegate.
//
// Offsets between -1 and 0 snap to 0, with or without a header.
//
// Main thread only.

#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>

class KNMainCatalogHeadViewDelegate {
public:
    virtual ~KNMainCatalogHeadViewDelegate() = default;
    virtual void headViewDidTapAction() {}
};

class KNCoverTableView : public ui::TableView {
public:
    // The height of the menu's fixed header part, where the pull-down limit is measured from.
    static constexpr double kFixedHeaderHeight = 130.0;

    static std::shared_ptr<KNCoverTableView> create(const gfx::Rect& frame,
                                                    ui::TableViewStyle style = ui::TableViewStyle::Plain);
    KNCoverTableView(const gfx::Rect& frame, ui::TableViewStyle style);

    // Also again whenever the stretchable view changed its height.
    void setFixedHeaderView(const ui::ViewPtr& fixedHeaderView, const ui::ViewPtr& stretchableHeaderView);
    // The offset as the table takes it: -1...0 snaps to 0, and a pull stops where the whole stretchable part
    // shows.
    double adjustedOffsetY(double y) const;
    void tapAction();

    std::shared_ptr<KNMainCatalogHeadViewDelegate> headDelegate() const { return headDelegate_.lock(); }
    void setHeadDelegate(std::weak_ptr<KNMainCatalogHeadViewDelegate> delegate) { headDelegate_ = std::move(delegate); }
    const ui::ViewPtr& headerView() const { return headerView_; }
    const ui::ViewPtr& stretchableMaskView() const { return stretchableMaskView_; }
    const ui::ViewPtr& fixedHeaderView() const { return fixedHeaderView_; }
    const ui::ViewPtr& stretchableHeaderView() const { return stretchableHeaderView_; }

protected:
    void contentOffsetDidChange() override;

private:
    ui::ViewPtr fixedHeaderView_;
    ui::ViewPtr stretchableHeaderView_;
    std::weak_ptr<KNMainCatalogHeadViewDelegate> headDelegate_;
    ui::ViewPtr stretchableMaskView_;
    ui::ViewPtr headerView_;
    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    bool adjusting_ = false;
};
