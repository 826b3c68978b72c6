/*
 * Places a native header and footer inside the web view's scroll view, outside the page's own
 * area, and widens the content insets so that both can be scrolled to. The header sits at a
 * negative y, so the page still starts at 0; the footer sits at the content height and is placed
 * again at each layout. The background colour comes from the skin: create() registers the view for
 * changes and the destructor takes it off again.
 */
#include "KNClasses/Tessel/ComposeWebView.h"

#include "core/Skin/KCResManager.h"

namespace {

constexpr std::string_view kComposeBackgroundKey = "38aFriendListBackgroundColor";

} // namespace

ComposeWebView::ComposeWebView(const gfx::Rect& frame) : web::WebView(frame) {
    if (const auto colour = KCResManager::sharedInstance()->colorForKey(kComposeBackgroundKey)) {
        setBackgroundColor(*colour);
    }
}

ComposeWebView::~ComposeWebView() {
    KCResManager::sharedInstance()->removeChangeSkinObject(this);
}

std::shared_ptr<ComposeWebView> ComposeWebView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<ComposeWebView>(frame);
    // Registration takes a shared pointer, which does not exist yet while the constructor runs.
    KCResManager::sharedInstance()->addChangeSkinObject(view);
    return view;
}

void ComposeWebView::setHeaderView(std::shared_ptr<ui::View> header) {
    if (headerView_) {
        headerView_->removeFromSuperview();
    }
    headerView_ = std::move(header);
    if (!headerView_) {
        return;
    }
    const gfx::Rect frame = headerView_->frame();
    // A header 80 high goes to y -80; the top inset of 80 makes that area reachable and the offset
    // of -80 brings it into view.
    headerView_->setFrame({frame.x(), -frame.height(), frame.width(), frame.height()});
    scrollView()->addSubview(headerView_);
    gfx::EdgeInsets inset = scrollView()->contentInset();
    inset.top = frame.height();
    scrollView()->setContentInset(inset);
    scrollView()->setContentOffset({0, -frame.height()});
}

void ComposeWebView::setFooterView(std::shared_ptr<ui::View> footer) {
    if (footerView_) {
        footerView_->removeFromSuperview();
    }
    footerView_ = std::move(footer);
    if (!footerView_) {
        return;
    }
    const gfx::Rect frame = footerView_->frame();
    footerView_->setFrame({frame.x(), scrollView()->contentSize().height, frame.width(), frame.height()});
    scrollView()->addSubview(footerView_);
    gfx::EdgeInsets inset = scrollView()->contentInset();
    inset.bottom = frame.height();
    scrollView()->setContentInset(inset);
}

void ComposeWebView::headerViewHeightChange(double height, bool animated) {
    // Offset, inset and header frame must take the same height together. With 120 the header
    // covers y -120 to 0 and the page below it still begins at 0.
    const auto apply = [this, height] {
        const gfx::Point offset = scrollView()->contentOffset();
        scrollView()->setContentOffset({offset.x, -height});
        gfx::EdgeInsets inset = scrollView()->contentInset();
        inset.top = height;
        scrollView()->setContentInset(inset);
        if (headerView_) {
            const gfx::Rect frame = headerView_->frame();
            headerView_->setFrame({frame.x(), -height, frame.width(), height});
        }
    };
    // Both paths run the same changes, so they end in the same state.
    if (animated) {
        ui::View::animate(kHeaderAnimation, apply);
    } else {
        apply();
    }
}

void ComposeWebView::layoutSubviews() {
    web::WebView::layoutSubviews();
    // The page's height is known only after its layout: the footer follows it.
    if (footerView_) {
        const gfx::Rect frame = footerView_->frame();
        footerView_->setFrame({frame.x(), scrollView()->contentSize().height, frame.width(), frame.height()});
    }
}

void ComposeWebView::changeSkinAction(KCResManager& manager) {
    if (const auto colour = manager.colorForKey(kComposeBackgroundKey)) {
        setBackgroundColor(*colour);
    }
    if (headerView_) {
        headerView_->layoutIfNeeded();
    }
}
