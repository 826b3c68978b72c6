/*
 * Draws a column of titles and reports to the table which one a finger is on. rectForTitle and
 * titleIndexAtPoint share titleHeight, so drawing and hit testing agree on where a title is. A
 * touch turns tracking on, which swaps the background; track() then tells the table when the
 * finger reaches another title, and the lift or a cancel turns tracking off.
 */
#include "platform/ui/TableIndexView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
const gfx::Font& indexFont() {
    static const gfx::Font font = gfx::Font::boldSystemFont(12);
    return font;
}
} // namespace

TableIndexView::TableIndexView(std::weak_ptr<TableView> table) : table_(std::move(table)) {}

TableIndexView::~TableIndexView() = default;

void TableIndexView::setTitles(std::vector<std::string> titles) {
    if (titles != titles_) {
        titles_ = std::move(titles);
        setNeedsDisplay();
    }
}

void TableIndexView::setColors(std::optional<gfx::Color> title, std::optional<gfx::Color> background,
                               std::optional<gfx::Color> tracking) {
    titleColor_ = std::move(title);
    background_ = std::move(background);
    trackingBackground_ = std::move(tracking);
    // Colours set while a finger is down show at once, in the tracking variant.
    setBackgroundColor(tracking_ ? trackingBackground_.value_or(gfx::Color::rgba(0, 0, 0, 0.2)) : background_);
    setNeedsDisplay();
}

gfx::Color TableIndexView::titleColor() const {
    return titleColor_.value_or(gfx::Color::white(0.3));
}

double TableIndexView::titleHeight() const {
    if (titles_.empty()) {
        return 0;
    }
    // Titles shrink to fit when there are too many: 50 in 200 points get at most 4 each.
    return std::min(TableView::kIndexTitleHeight, bounds().height() / double(titles_.size()));
}

gfx::Rect TableIndexView::rectForTitle(int index) const {
    const double h = titleHeight();
    // The block is centred: 5 titles of 10 in 100 points start at 25.
    const double top = (bounds().height() - h * double(titles_.size())) / 2;
    return {0, top + h * index, bounds().width(), h};
}

std::optional<int> TableIndexView::titleIndexAtPoint(gfx::Point point) const {
    const double h = titleHeight();
    if (titles_.empty() || h <= 0) {
        return std::nullopt;
    }
    const double top = rectForTitle(0).y();
    const int index = static_cast<int>(std::floor((point.y - top) / h));
    // A finger above or below the block counts as on the first or last title. With top 25 and
    // height 10, y 47 gives 2, and y 10 gives -2, clamped to 0.
    return std::clamp(index, 0, static_cast<int>(titles_.size()) - 1);
}

void TableIndexView::drawRect(gfx::Context& context, const gfx::Rect&) {
    context.setFillColor(titleColor());
    for (size_t i = 0; i < titles_.size(); ++i) {
        const gfx::Rect r = rectForTitle(static_cast<int>(i));
        const gfx::Size size = gfx::TextMeasure::sizeOfLine(titles_[i], indexFont());
        gfx::TextDrawing::drawAtPoint(context, titles_[i], {r.midX() - size.width / 2, r.midY() - size.height / 2},
                                      indexFont());
    }
}

void TableIndexView::setTracking(bool tracking) {
    tracking_ = tracking;
    setBackgroundColor(tracking_ ? trackingBackground_.value_or(gfx::Color::rgba(0, 0, 0, 0.2)) : background_);
    if (!tracking) {
        // Otherwise the next touch on the same title would be taken for a repeat and not reported.
        lastIndex_.reset();
    }
}

void TableIndexView::track(const TouchSet& touches) {
    if (touches.empty()) {
        return;
    }
    const auto index = titleIndexAtPoint(touches.front()->locationInView(this));
    // Moves within one title are reported once.
    if (!index || index == lastIndex_) {
        return;
    }
    lastIndex_ = index;
    // The table is held weakly and may be gone while a finger is still down.
    if (auto table = table_.lock()) {
        table->indexTouched(*index, titles_[size_t(*index)]);
    }
}

void TableIndexView::touchesBegan(const TouchSet& touches, const Event&) {
    setTracking(true);
    track(touches);
}

void TableIndexView::touchesMoved(const TouchSet& touches, const Event&) {
    track(touches);
}

void TableIndexView::touchesEnded(const TouchSet&, const Event&) {
    setTracking(false);
}

void TableIndexView::touchesCancelled(const TouchSet&, const Event&) {
    setTracking(false);
}

} // namespace ui
