#pragma once
// A vertically scrolling grid of found people or pages, four tiles to a row under a one-line result text
// ("为您找到了%d个好友"). Every tile starts marked; the user unmarks the ones not wanted, and the grid keeps
// the marked count and tells its owner, after every change, whether none is left. The owner reads the marked
// tiles' indexes (getSelectedItems), acts on them and hands the same indexes back (updateForDealedItems) to
// take the handled tiles away.
//
// Items are the owner's records, kept as given; a tile for each is made by the cell maker (a plain
// KNMultiSelectCell reading reply dictionaries when none is set).
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNMultiSecletViewMarkDelegate.h"
#include "KNClasses/Floors/Heads/KNMultiSelectCell.h"
#include "KNClasses/Floors/Heads/KNUserCellMarkDelegate.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class KNMultiSelectView : public ui::ScrollView, public KNUserCellMarkDelegate {
public:
    // Result texts by type.
    static constexpr int32_t kTypeFriendRequests = 1;
    static constexpr int32_t kTypeFoundFriends = 2;
    static constexpr int32_t kTypeFoundPages = 3;

    using CellMaker = std::function<KNMultiSelectCellPtr(const gfx::Rect& frame, const std::any& item)>;

    static std::shared_ptr<KNMultiSelectView> create(const gfx::Rect& frame = {});
    explicit KNMultiSelectView(const gfx::Rect& frame = {});

    const std::vector<std::any>& items() const { return items_; }
    const std::vector<KNMultiSelectCellPtr>& cells() const { return cells_; }
    int32_t type() const { return type_; }
    int32_t markedCount() const { return markedCount_; }
    const std::shared_ptr<ui::Label>& resultLabel() const { return resultLabel_; }
    const ui::ImageViewPtr& labelBgView() const { return labelBgView_; }
    void setMarkDelegate(std::weak_ptr<KNMultiSecletViewMarkDelegate> delegate) { markDelegate_ = std::move(delegate); }
    // Makes the tiles of later fills.
    void setCellMaker(CellMaker maker) { cellMaker_ = std::move(maker); }

    // Shows the items, every one marked, with the result text of the type; earlier tiles go.
    void resetWithCellItems(std::vector<std::any> items, int32_t type);
    // Content height for n tiles: one row more than needed, plus the margins.
    void resetFrameWithCellCount(size_t count);
    static gfx::Rect viewFrameAtIdx(size_t index);
    // Places the tile after the last one, tagged with its index.
    void insertView(const KNMultiSelectCellPtr& cell);
    // The indexes of the marked tiles, in grid order.
    std::vector<int> getSelectedItems() const;
    // Takes away the tiles (and items) at the indexes, as getSelectedItems gave them, and lays out the rest;
    // the marked count becomes 0. Indexes outside the grid are ignored.
    void updateForDealedItems(const std::vector<int>& indexes);
    void resetResultLabel();
    // Stores the count and tells the owner whether none is marked.
    void setMarkedCount(int32_t count);

    void changeMarkState(bool marked) override;

private:
    std::vector<std::any> items_;
    std::vector<KNMultiSelectCellPtr> cells_;
    int32_t type_ = 0;
    int32_t markedCount_ = 0;
    std::shared_ptr<ui::Label> resultLabel_;
    ui::ImageViewPtr labelBgView_;
    std::weak_ptr<KNMultiSecletViewMarkDelegate> markDelegate_;
    CellMaker cellMaker_;
};
