/*
 * Lays tiles out in a scrolling grid, follows their marks and removes the ones the owner has dealt
 * with. items_ and cells_ run in parallel, and a tile's tag is its index in both;
 * resetWithCellItems sets this up and updateForDealedItems restores it after a removal. Taps come
 * back from the tiles through changeMarkState into setMarkedCount, which passes the none-marked
 * state on to the owner. The result text is worked out from items_ and type_, so resetResultLabel
 * has to run after they change.
 */
#include "KNClasses/Floors/Heads/KNMultiSelectView.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"

#include <algorithm>

namespace {

constexpr double kLabelWidth = 312;
constexpr double kLabelHeight = 32;
constexpr double kLabelTop = 5;
constexpr size_t kColumns = 4;
constexpr double kColumnStep = 78;
constexpr double kRowStep = 102;
constexpr double kLeft = 8;
constexpr double kTop = 38;
constexpr double kBottomMargin = 19;

// The result texts are keys of the application's strings; without a translation the key is the text.
const char* resultFormat(int32_t type) {
    switch (type) {
    case KNMultiSelectView::kTypeFriendRequests:
        return "您有%d条好友请求";
    case KNMultiSelectView::kTypeFoundFriends:
        return "为您找到了%d个好友";
    case KNMultiSelectView::kTypeFoundPages:
        return "为您找到了%d个可能感兴趣的公共主页";
    default:
        // An unknown type gives no format, and resetResultLabel then shows an empty text over the
        // background.
        return nullptr;
    }
}

// The result line's background is the application's own picture, whatever the skin; a plain rounded panel
// when that picture cannot be read.
gfx::ImagePtr resultBackground() {
    if (auto picture = UIImageKNAdditions::middleStretchableImageWithOutSupportSkin("sync_resultlabel_bg")) {
        return picture;
    }
    auto context = gfx::Context::createImage({20, kLabelHeight}, false, gfx::Screen::scale());
    if (!context) {
        return nullptr;
    }
    context->setFillColor(gfx::Color::rgb255(236, 236, 236));
    context->setStrokeColor(gfx::Color::rgb255(210, 210, 210));
    context->beginPath();
    // The half-point inset leaves room for the outline, which is stroked half inside and half
    // outside its path and would otherwise be cut at the picture's edge.
    context->addRoundedRect({0.5, 0.5, 19, kLabelHeight - 1}, 6);
    context->drawPath(gfx::PathDrawingMode::FillStroke);
    return UIImageKNAdditions::middleStretchable(context->image());
}

} // namespace

std::shared_ptr<KNMultiSelectView> KNMultiSelectView::create(const gfx::Rect& frame) {
    return std::make_shared<KNMultiSelectView>(frame);
}

KNMultiSelectView::KNMultiSelectView(const gfx::Rect& frame) : ui::ScrollView(frame) {
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(true);
    const double width = bounds().size.width;
    labelBgView_ = ui::ImageView::create({(width - kLabelWidth) / 2, kLabelTop, kLabelWidth, kLabelHeight});
    labelBgView_->setImage(resultBackground());
    resultLabel_ = ui::Label::create({0, kLabelTop, kLabelWidth, kLabelHeight});
    resultLabel_->setBackgroundColor(gfx::Color::clearColor());
    resultLabel_->setFont(gfx::Font::fontWithName("STHeitiSC-Light", 15).value_or(gfx::Font::systemFont(15)));
    resultLabel_->setTextColor(gfx::Color::rgba(93.0 / 255, 93.0 / 255, 93.0 / 255));
    resultLabel_->setNumberOfLines(0);
    resultLabel_->setShadowOffset({0, 1});
    resultLabel_->setShadowColor(gfx::Color::white(1, 0.5));
    resultLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(labelBgView_);
    addSubview(resultLabel_);
}

void KNMultiSelectView::resetWithCellItems(std::vector<std::any> items, int32_t type) {
    // A second fill replaces the first; tiles of the old items would keep indexes past the new ones.
    for (const auto& cell : cells_) {
        cell->removeFromSuperview();
    }
    cells_.clear();
    items_ = std::move(items);
    type_ = type;
    // The count is set here because new tiles start marked without reporting it. The owner hears
    // of it before the tiles exist, so getSelectedItems called from that notification returns
    // nothing.
    setMarkedCount(int32_t(items_.size()));
    resetFrameWithCellCount(items_.size());
    // This pointer shares ownership with the grid but points at its delegate base. Tiles keep it
    // weakly, as the grid owns them and a strong pointer would form a cycle. The grid must itself
    // be held by a shared_ptr for shared_from_this to work.
    const std::weak_ptr<KNUserCellMarkDelegate> self =
        std::shared_ptr<KNUserCellMarkDelegate>(shared_from_this(), static_cast<KNUserCellMarkDelegate*>(this));
    const gfx::Rect tile{0, 0, KNMultiSelectCell::kWidth, KNMultiSelectCell::kHeight};
    for (const auto& item : items_) {
        auto cell = cellMaker_ ? cellMaker_(tile, item) : KNMultiSelectCell::create(tile, item);
        // A maker that returns null gets a plain tile instead, so that cells_ stays as long as
        // items_ and the indexes keep matching.
        if (!cell) {
            cell = KNMultiSelectCell::create(tile, item);
        }
        cell->setDelegate(self);
        insertView(cell);
    }
    resetResultLabel();
}

void KNMultiSelectView::resetFrameWithCellCount(size_t count) {
    // The division rounds up: 5 tiles give (5 + 3) / 4 = 2 rows and a height of 3 * 102 + 19 =
    // 325.
    const size_t rows = (count + kColumns - 1) / kColumns;
    setContentSize({bounds().size.width, double(rows + 1) * kRowStep + kBottomMargin});
}

gfx::Rect KNMultiSelectView::viewFrameAtIdx(size_t index) {
    // Index 5 falls in column 1 of row 1, so its tile stands at x = 78 + 8 = 86 and y = 102 + 38 =
    // 140.
    return {double(index % kColumns) * kColumnStep + kLeft, double(index / kColumns) * kRowStep + kTop,
            KNMultiSelectCell::kWidth, KNMultiSelectCell::kHeight};
}

void KNMultiSelectView::insertView(const KNMultiSelectCellPtr& cell) {
    if (!cell) {
        return;
    }
    // Frame and tag both come from the size before the push, which is the new tile's index.
    // Neither items_, the marked count nor the tile's delegate is touched here; resetWithCellItems
    // sees to those.
    cell->setFrame(viewFrameAtIdx(cells_.size()));
    cell->setTag(int(cells_.size()));
    addSubview(cell);
    cells_.push_back(cell);
}

std::vector<int> KNMultiSelectView::getSelectedItems() const {
    std::vector<int> selected;
    for (const auto& cell : cells_) {
        if (cell->isMarked()) {
            selected.push_back(cell->tag());
        }
    }
    return selected;
}

void KNMultiSelectView::updateForDealedItems(const std::vector<int>& indexes) {
    // Removal works on copies while cells_ stays whole, so each index keeps its meaning as tiles
    // go. With tiles A, B, C, D and indexes 0 and 2, A goes first; index 2 still names C in
    // cells_, which is then found at position 1 of the copy, leaving B and D. An index given twice
    // is not found the second time and is skipped.
    std::vector<std::any> items = items_;
    std::vector<KNMultiSelectCellPtr> cells = cells_;
    for (int index : indexes) {
        if (index < 0 || size_t(index) >= cells_.size()) {
            continue;
        }
        const KNMultiSelectCellPtr& dealt = cells_[size_t(index)];
        auto at = std::find(cells.begin(), cells.end(), dealt);
        if (at == cells.end()) {
            continue;
        }
        const size_t position = size_t(at - cells.begin());
        if (position < items.size()) {
            items.erase(items.begin() + std::ptrdiff_t(position));
            cells.erase(at);
            dealt->removeFromSuperview();
        }
    }
    items_ = std::move(items);
    cells_ = std::move(cells);
    // The remaining tiles close the gaps, and their tags must follow, since getSelectedItems
    // reports tags as indexes.
    for (size_t i = 0; i < cells_.size(); ++i) {
        cells_[i]->setFrame(viewFrameAtIdx(i));
        cells_[i]->setTag(int(i));
    }
    // Zero fits when the indexes covered the marked tiles, as those left are then unmarked; a tile
    // left marked would not be counted.
    setMarkedCount(0);
    resetFrameWithCellCount(cells_.size());
    resetResultLabel();
}

void KNMultiSelectView::resetResultLabel() {
    if (items_.empty()) {
        resultLabel_->setText({});
        labelBgView_->removeFromSuperview();
        return;
    }
    // Back under the text, not over it.
    insertSubviewBelow(labelBgView_, resultLabel_);
    const char* format = resultFormat(type_);
    resultLabel_->setText(format ? base::text::format(format, int(items_.size())) : std::string());
}

void KNMultiSelectView::setMarkedCount(int32_t count) {
    markedCount_ = count;
    if (auto delegate = markDelegate_.lock()) {
        delegate->changeMarkedState(count < 1);
    }
}

void KNMultiSelectView::changeMarkState(bool marked) {
    // This relies on a tile reporting real flips, one call for each. A tile's setIsMarked reports
    // nothing, so code that uses it directly must also correct the count through setMarkedCount.
    setMarkedCount(markedCount_ + (marked ? 1 : -1));
}
