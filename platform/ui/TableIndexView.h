#pragma once
// The section index of a table: a column of short titles ("$", "@", "A" ... "公") at the table's right edge.
// Touching or sliding over a title scrolls the table to its section; while a finger is on it the column
// shows its tracking background. The table owns and places it; screens reach it through
// TableView::sectionIndexView() to look at it.
//
// Titles are spread evenly over the column at most TableView::kIndexTitleHeight points apart, as a block
// centred vertically.
//
// Main thread only.

#include "platform/ui/View.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

class TableView;

class TableIndexView : public View {
public:
    explicit TableIndexView(std::weak_ptr<TableView> table);
    ~TableIndexView() override;

    const std::vector<std::string>& titles() const { return titles_; }
    void setTitles(std::vector<std::string> titles);
    // Defaults: dark grey titles, no background, a light grey background while tracking.
    void setColors(std::optional<gfx::Color> title, std::optional<gfx::Color> background,
                   std::optional<gfx::Color> tracking);
    gfx::Color titleColor() const;
    bool isTracking() const { return tracking_; }

    // The title under a point of this view (nearest one along the column), or nothing without titles.
    std::optional<int> titleIndexAtPoint(gfx::Point point) const;
    // Where a title is drawn (this view's coordinates).
    gfx::Rect rectForTitle(int index) const;

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    double titleHeight() const;
    void track(const TouchSet& touches);
    void setTracking(bool tracking);

    std::weak_ptr<TableView> table_;
    std::vector<std::string> titles_;
    std::optional<gfx::Color> titleColor_;
    std::optional<gfx::Color> background_;
    std::optional<gfx::Color> trackingBackground_;
    bool tracking_ = false;
    std::optional<int> lastIndex_;
};

} // namespace ui
