/*
 * Shows the last of a stack of navigation items as a title with a part on either side. Changes to
 * the stack only store the items and ask for layout; layoutSubviews then calls syncParts to match
 * the views to the top item, and places them. hitTest runs the same sync before a touch is
 * resolved. Each side part remembers the item its view was made for, so the view is reused until
 * the item or the back role changes.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/gfx/Context.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Used at the bar's ends and again as the gap between a side part and the title.
constexpr double kBarSideMargin = 5;
constexpr double kBarButtonHeight = 30;
constexpr double kMaxButtonWidth = 100;

std::string systemTitle(BarButtonItem::SystemItem item) {
    switch (item) {
    case BarButtonItem::SystemItem::Done:
        return "完成";
    case BarButtonItem::SystemItem::Cancel:
        return "取消";
    case BarButtonItem::SystemItem::Edit:
        return "编辑";
    case BarButtonItem::SystemItem::Save:
        return "保存";
    case BarButtonItem::SystemItem::Add:
        return "+";
    case BarButtonItem::SystemItem::None:
        break;
    }
    return {};
}

// A system kind wins over a title set on the same item.
std::string titleOf(const BarButtonItem& item) {
    return item.systemItem() == BarButtonItem::SystemItem::None ? item.title() : systemTitle(item.systemItem());
}

} // namespace

std::shared_ptr<NavigationBar> NavigationBar::create(const gfx::Rect& frame) {
    return std::make_shared<NavigationBar>(frame);
}

NavigationBar::NavigationBar(const gfx::Rect& frame) : View(frame) {
    titleLabel_ = Label::create();
    titleLabel_->setFont(gfx::Font::boldSystemFont(20));
    titleLabel_->setTextColor(gfx::Color::whiteColor());
    titleLabel_->setShadowColor(gfx::Color::white(0, 0.5));
    titleLabel_->setBackgroundColor(std::nullopt);
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(titleLabel_);
}

NavigationBar::~NavigationBar() = default;

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return items_.empty() ? nullptr : items_.back();
}

// The size is checked first because the unsigned subtraction would wrap on an empty stack.
std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated) {
    (void)animated;
    // With nulls dropped here and refused in pushNavigationItem, a null topItem() means that the
    // stack is empty.
    std::erase(items, nullptr);
    items_ = std::move(items);
    setNeedsLayout();
}

void NavigationBar::pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated) {
    (void)animated;
    // An item already anywhere in the stack is not pushed again.
    if (!item || std::find(items_.begin(), items_.end(), item) != items_.end()) {
        return;
    }
    items_.push_back(std::move(item));
    setNeedsLayout();
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool animated) {
    (void)animated;
    if (items_.empty()) {
        return nullptr;
    }
    auto top = items_.back();
    items_.pop_back();
    setNeedsLayout();
    return top;
}

void NavigationBar::tappedBack() {
    if (backAction_) {
        // Called through a copy, so that the running function survives if it sets another back
        // action.
        auto action = backAction_;
        action();
    } else if (items_.size() > 1) {
        popNavigationItemAnimated(true);
    }
}

void NavigationBar::syncPart(Part& part, const BarButtonItemPtr& item, bool isBack, const std::string& backTitle) {
    // A part without a view never counts as the same. It takes the path below on each sync, which
    // adds nothing when there is neither an item nor a back role.
    const bool same = part.view && part.item == item && part.isBack == isBack;
    if (!same) {
        if (part.view) {
            part.view->removeFromSuperview();
        }
        part = Part{item, nullptr, isBack};
        if (item && item->customView()) {
            part.view = item->customView();
        } else if (item || isBack) {
            auto button = Button::create();
            button->titleLabel()->setFont(gfx::Font::boldSystemFont(12));
            button->setBackgroundColor(gfx::Color::white(1, 0.2));
            button->layer()->setCornerRadius(5);
            std::weak_ptr<BarButtonItem> weakItem = item;
            // The bar owns the button through its part, so a strong pointer to the bar in the
            // button's handler would keep both alive for good.
            std::weak_ptr<Responder> weakBar = weak_from_this();
            button->addTarget(this, ControlEventTouchUpInside, [weakItem, weakBar, isBack](Control&) {
                if (isBack) {
                    if (auto bar = std::static_pointer_cast<NavigationBar>(weakBar.lock())) {
                        bar->tappedBack();
                    }
                } else if (auto target = weakItem.lock()) {
                    target->perform();
                }
            });
            part.view = button;
        }
        if (part.view) {
            addSubview(part.view);
        }
    }
    // A custom view that happens to be a Button keeps its own title, image and state. Past this
    // check `item` is null only for the back button, which is why each line tests isBack before
    // reading it.
    if (auto button = std::dynamic_pointer_cast<Button>(part.view); button && (!item || !item->customView())) {
        button->setTitle(isBack ? backTitle : titleOf(*item));
        button->setImage(isBack ? nullptr : item->image());
        button->setEnabled(isBack || item->isEnabled());
        button->setAlpha(button->isEnabled() ? 1 : 0.5);
    }
}

void NavigationBar::syncParts() {
    const auto top = topItem();
    const auto back = backItem();
    BarButtonItemPtr leftItem = top ? top->leftBarButtonItem() : nullptr;
    // The back button needs an item below and a top item that neither has a left item nor hides
    // it.
    const bool isBack = !leftItem && back && top && !top->hidesBackButton();
    std::string backTitle;
    if (isBack) {
        // The lower item's back item comes first, then its title. A back item with an empty title
        // leads straight to the default, not to the lower item's title.
        backTitle = back->backBarButtonItem() ? titleOf(*back->backBarButtonItem()) : back->title();
        if (backTitle.empty()) {
            backTitle = kDefaultBackTitle;
        }
    }
    syncPart(left_, leftItem, isBack, backTitle);
    syncPart(right_, top ? top->rightBarButtonItem() : nullptr, false, {});

    const ViewPtr wantedTitleView = top ? top->titleView() : nullptr;
    if (titleView_ != wantedTitleView) {
        if (titleView_) {
            titleView_->removeFromSuperview();
        }
        titleView_ = wantedTitleView;
        if (titleView_) {
            addSubview(titleView_);
        }
    }
    titleLabel_->setText(top ? top->title() : std::string());
    titleLabel_->setHidden(titleView_ != nullptr);
}

void NavigationBar::layoutSubviews() {
    // First, because the placing below works on the views this call may replace.
    syncParts();
    const gfx::Rect b = bounds();
    double leftEdge = kBarSideMargin;
    double rightEdge = b.width() - kBarSideMargin;
    const auto place = [&](const ViewPtr& view, bool onLeft) {
        if (!view) {
            return;
        }
        gfx::Size size = view->bounds().size;
        // Buttons are fitted to their text, including one given as a custom view. Other custom
        // views keep the size they came with.
        if (std::dynamic_pointer_cast<Button>(view) && view != titleView_) {
            const gfx::Size fitted = view->sizeThatFits({kMaxButtonWidth, kBarButtonHeight});
            // A fitted width of 30.4 becomes 31 + 16 = 47; 20 would give 36 and is raised to 44;
            // 90 would give 106 and is cut to 100.
            size = {std::clamp(std::ceil(fitted.width) + 16, 44.0, kMaxButtonWidth), kBarButtonHeight};
        }
        const double y = std::floor((b.height() - size.height) / 2);
        if (onLeft) {
            view->setFrame({leftEdge, y, size.width, size.height});
            leftEdge += size.width + kBarSideMargin;
        } else {
            view->setFrame({rightEdge - size.width, y, size.width, size.height});
            rightEdge -= size.width + kBarSideMargin;
        }
    };
    place(left_.view, true);
    place(right_.view, false);
    // The title is centred on the bar, as far as the side parts leave room.
    const double half = std::max(0.0, std::min(b.width() / 2 - leftEdge, rightEdge - b.width() / 2));
    const gfx::Rect titleArea{b.width() / 2 - half, 0, 2 * half, b.height()};
    if (titleView_) {
        const gfx::Size s = titleView_->bounds().size;
        // The title view is centred in that area at its own size, so one wider than the area
        // reaches over the side parts.
        titleView_->setFrame({std::floor(titleArea.x() + (titleArea.width() - s.width) / 2),
                              std::floor((b.height() - s.height) / 2), s.width, s.height});
    }
    titleLabel_->setFrame(titleArea);
}

ViewPtr NavigationBar::hitTest(gfx::Point point, const Event* event) {
    // An item may have been switched off since the last layout.
    syncParts();
    return View::hitTest(point, event);
}

void NavigationBar::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    const gfx::Rect b = bounds();
    // The colours run from the top edge to the bottom edge, and the one-point dark line is painted
    // afterwards so that it lies over the gradient.
    context.drawLinearGradient({{gfx::Color::rgba(0.45, 0.56, 0.7), gfx::Color::rgba(0.2, 0.3, 0.45)}, {}}, b.origin,
                               {b.x(), b.maxY()});
    context.setFillColor(gfx::Color::white(0, 0.3));
    context.fillRect({b.x(), b.maxY() - 1, b.width(), 1});
}

} // namespace ui
