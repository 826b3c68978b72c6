#pragma once
// A row of dots, one per page, the current one brighter. A tap on the left half goes back a page, on the
// right half forward, and sends ControlEventValueChanged (with defersCurrentPageDisplay the dots keep
// showing the old page until updateCurrentPageDisplay).
//
// The dots are ImageView subviews, one per page in order; each time the page, the count or a colour
// changes they get round pictures in the dot colours. Screens that want pictures of their own set them on
// these image views after that (they keep their picture until the next change).
//
// Main thread only.

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/base/SequenceChecker.h"

#include <optional>

namespace ui {

class PageControl : public Control {
public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;
    static constexpr double kHeight = 36;

    static std::shared_ptr<PageControl> create(const gfx::Rect& frame = {});
    explicit PageControl(const gfx::Rect& frame = {});
    ~PageControl() override;

    int numberOfPages() const { return pages_; }
    // Negative counts as 0. The current page is kept within the new count. Subclasses that restyle the dots
    // override the two setters, call these and then set their pictures.
    virtual void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    // Kept within 0 .. pages - 1 (0 without pages). A tap turns the page through this setter.
    virtual void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    bool defersCurrentPageDisplay() const { return defers_; }
    void setDefersCurrentPageDisplay(bool defers) { defers_ = defers; }
    // Shows the current page now (after a deferred tap).
    void updateCurrentPageDisplay();

    // None: the platform's (white for the current page, white at a third for the others).
    const std::optional<gfx::Color>& pageIndicatorTintColor() const { return pageTint_; }
    void setPageIndicatorTintColor(std::optional<gfx::Color> color);
    const std::optional<gfx::Color>& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(std::optional<gfx::Color> color);

    // The room the dots of `pages` pages take (height kHeight).
    gfx::Size sizeForNumberOfPages(int pages) const;
    // The dot image views, in page order.
    std::vector<std::shared_ptr<ImageView>> dots() const;
    // The page the dots show as current (differs from currentPage while a tap is deferred).
    int displayedPage() const { return displayed_; }

    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;

protected:
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;

private:
    void rebuildDots();
    void paintDots();

    int pages_ = 0;
    int current_ = 0;
    int displayed_ = 0;
    bool hidesForSinglePage_ = false;
    bool defers_ = false;
    std::optional<gfx::Color> pageTint_;
    std::optional<gfx::Color> currentTint_;
    std::vector<std::shared_ptr<ImageView>> dots_;
    base::SequenceChecker sequence_;
};

using PageControlPtr = std::shared_ptr<PageControl>;

} // namespace ui
