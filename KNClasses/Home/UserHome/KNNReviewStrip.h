#pragma once
// The frame the home's summary strips share: a light grey band, a small black title at the top left, a black
// rule under it and a grid of the strip's first entries below. The strip is the grid's cell factory and tap
// delegate.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "KNClasses/Home/UserHome/KNGridView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>

class KNNReviewStrip : public KNView, public KNGridDataSourceDelegate, public KNGridViewDelegate {
public:
    struct GridLook {
        double height = 0;
        int32_t columns = 1;
        double colMargin = 0;
        double rowMargin = 0;
        double cellHeight = 0;
    };

    explicit KNNReviewStrip(const gfx::Rect& frame) : KNView(frame) {}

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<KNGridView>& grid() const { return grid_; }

protected:
    // Builds the band and loads the grid with the first `limit` rows of the model (none without one).
    void buildStrip(const GridLook& look, const KNModel* model, int64_t limit);

private:
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::ImageView> line_;
    std::shared_ptr<KNGridView> grid_;
};
