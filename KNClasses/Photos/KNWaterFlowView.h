#pragma once
// A vertically scrolling grid of picture cells of one width and varying heights in columns: each next cell goes
// under the column whose bottom is highest up, so that the columns fill like a waterfall. The delegate supplies
// the cells, the pictures' proportions and the gaps. The layout is computed at once by reloadData; scrolling
// only places the cells that meet the visible band and puts the others into reuse queues by identifier.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KNWaterFlowView;

// A framed picture with the index of the data item it shows.
class KNWaterFlowCell : public ui::ImageView {
public:
    static std::shared_ptr<KNWaterFlowCell> create(std::string reuseIdentifier);
    explicit KNWaterFlowCell(std::string reuseIdentifier);

    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    const std::string& strReuseIndentifier() const { return reuseIdentifier_; }
    const ui::ImageViewPtr& imageView() const { return imageView_; }
    // Hidden; the delegate may write the index into it.
    const ui::LabelPtr& lableIndex() const { return lableIndex_; }
    // The picture 5 points inside the cell on every side; the background shows as its frame.
    void changeSubviewsFrame();

    // A touch that begins on the cell selects it.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void build();

    int32_t index_ = -1;
    std::string reuseIdentifier_;
    ui::ImageViewPtr imageView_;
    ui::LabelPtr lableIndex_;
};

class KNWaterFlowViewDelegate {
public:
    virtual ~KNWaterFlowViewDelegate() = default;
    // At least 1.
    virtual uint32_t numberOfColumnsInFlowView(KNWaterFlowView& flowView) = 0;
    // The gap between neighbouring columns and the one above every cell, in points.
    virtual uint32_t columsSpan(KNWaterFlowView& flowView) = 0;
    virtual uint32_t rowSpan(KNWaterFlowView& flowView) = 0;
    virtual uint32_t numberofCellsInFlowView(KNWaterFlowView& flowView) = 0;
    // A cell, dequeued or made, with its index set.
    virtual std::shared_ptr<KNWaterFlowCell> cellForIndex(KNWaterFlowView& flowView, int32_t index) = 0;
    virtual void didSelectCellAtIndex(KNWaterFlowView& flowView, int32_t index) = 0;
    // Width over height of the item's picture, positive and finite.
    virtual double cellWHRateAtIndex(KNWaterFlowView& flowView, int32_t index) = 0;
    virtual void reloadFinish(KNWaterFlowView& flowView) = 0;
    // A touch began on the grid outside its cells.
    virtual void touchesBegan(KNWaterFlowView& flowView) { (void)flowView; }
};

class KNWaterFlowView : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    static constexpr double kMinimumCellHeight = 35;

    static std::shared_ptr<KNWaterFlowView> create(const gfx::Rect& frame);
    explicit KNWaterFlowView(const gfx::Rect& frame);

    // The delegate also hears the grid's scroll events when it is a scroll view delegate.
    void setFlowDelegate(std::weak_ptr<KNWaterFlowViewDelegate> delegate) { flowdelegate_ = std::move(delegate); }
    std::shared_ptr<KNWaterFlowViewDelegate> flowDelegate() const { return flowdelegate_.lock(); }

    // Recycles every shown cell, lays every item out again and places the visible cells. A list that grew
    // at its end keeps the scroll position.
    void reloadData();
    // Nothing for an empty identifier or an empty queue; the last queued cell otherwise.
    std::shared_ptr<KNWaterFlowCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    void addCellToReuseQueue(const std::shared_ptr<KNWaterFlowCell>& cell);
    // The shown cell of the index, found by its position.
    std::shared_ptr<KNWaterFlowCell> cellForIndex(int32_t index) const;
    // The indexes whose frames meet the visible band, ascending.
    std::vector<int32_t> visibleCellsIndex() const;
    // The cell's top at the top of the view, as far as the content allows.
    void scrollToCellAtIndex(int32_t index, bool animated);

    double cellWidth() const { return cellWidth_; }
    uint32_t nColumns() const { return nColumns_; }
    const std::vector<gfx::Rect>& cellFrames() const { return arrCellFrame_; }
    const std::vector<std::shared_ptr<KNWaterFlowCell>>& visibleCells() const { return arrVisibleCells_; }

    // --- ScrollViewDelegate (its own)
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& scrollView) override;

protected:
    void ownTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    void didInit();
    void buildCells();
    void pageChanged();
    void removeCellOutofVisibleView();
    void recycle(size_t visibleIndex);
    void addCellToVisibleQueue(const std::shared_ptr<KNWaterFlowCell>& cell);
    ui::ScrollViewDelegate* forwardTarget() const;
    void ensureOwnDelegate();

    uint32_t nColumns_ = 0;
    double cellWidth_ = 0;
    std::vector<double> arrColumsMaxHeight_;
    std::vector<gfx::Rect> arrCellFrame_;
    std::vector<std::shared_ptr<KNWaterFlowCell>> arrVisibleCells_;
    std::map<std::string, std::vector<std::shared_ptr<KNWaterFlowCell>>> dicReuseCells_;
    std::weak_ptr<KNWaterFlowViewDelegate> flowdelegate_;
    bool ownDelegateSet_ = false;
};
