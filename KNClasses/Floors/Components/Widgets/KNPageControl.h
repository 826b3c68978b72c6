#pragma once
// The row of page dots under the paged emoticon panels: one small dot per page in two colours. A tap on a dot
// chooses that page and tells the delegate (also when the page stays the same); without a delegate taps do
// nothing.
//
// Make it with KNView::make<KNPageControl>(frame) so that it follows skin changes.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/gfx/Color.h"

#include <cstdint>
#include <memory>

class KNPageControl;

class KNPageControlDelegate {
public:
    virtual ~KNPageControlDelegate() = default;
    virtual void pageControlPageDidChange(KNPageControl& pageControl) { (void)pageControl; }
};

class KNPageControl : public KNView {
public:
    static constexpr double kDotDiameter = 5;
    static constexpr double kDotSpacing = 10; // from the start of one dot to the next

    explicit KNPageControl(const gfx::Rect& frame = {});
    ~KNPageControl() override;

    // Between 0 and numberOfPages - 1; -1 without pages.
    int32_t currentPage() const { return currentPage_; }
    void setCurrentPage(int32_t page);
    int32_t numberOfPages() const { return numberOfPages_; }
    // Negative counts become 0; the current page is kept inside the new count.
    void setNumberOfPages(int32_t pages);
    // The colours show at the next drawing.
    const gfx::Color& dotColorCurrentPage() const { return dotColorCurrentPage_; }
    void setDotColorCurrentPage(const gfx::Color& color) { dotColorCurrentPage_ = color; }
    const gfx::Color& dotColorOtherPage() const { return dotColorOtherPage_; }
    void setDotColorOtherPage(const gfx::Color& color) { dotColorOtherPage_ = color; }
    std::shared_ptr<KNPageControlDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNPageControlDelegate> delegate) { delegate_ = std::move(delegate); }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    int32_t clamped(int32_t page) const;

    int32_t currentPage_ = -1;
    int32_t numberOfPages_ = 0;
    gfx::Color dotColorCurrentPage_ = gfx::Color::blackColor();
    gfx::Color dotColorOtherPage_ = gfx::Color::lightGrayColor();
    std::weak_ptr<KNPageControlDelegate> delegate_;
};
