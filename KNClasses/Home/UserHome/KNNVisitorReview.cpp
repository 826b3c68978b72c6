/*
 * Builds the short visitor strip with its cells and passes taps on. Creating a strip gives the
 * visitor source to the inherited strip code and then lays the "更多" button over the result. Each
 * item travels as a std::any that must hold a KNNVisitorItemPtr, both when a cell is made from it
 * and when a tap on it is reported. Callbacks that can outlive a view hold it weakly.
 */
#include "KNClasses/Home/UserHome/KNNVisitorReview.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Home/UserHome/KNNUserHomeVistorMoreViewController.h"

#include "core/Picwell/UIImageViewWebCache.h"

#include "platform/base/WeakCallback.h"

namespace {

std::shared_ptr<ui::Label> reviewLabel(const gfx::Rect& frame, gfx::Color colour, double size) {
    auto label = ui::Label::create(frame);
    label->setTextColor(colour);
    label->setFont(gfx::Font::systemFont(size));
    label->setBackgroundColor(gfx::Color::clearColor());
    return label;
}

} // namespace

std::shared_ptr<KNNVisitorReviewCell> KNNVisitorReviewCell::create(const gfx::Rect& frame, std::string_view headUrl) {
    auto cell = KNView::make<KNNVisitorReviewCell>(frame);
    cell->head_ = ui::ImageView::create();
    cell->name_ = reviewLabel(gfx::Rect(0, 37, 37, 15), gfx::Color::blackColor(), 11);
    cell->name_->setTextAlignment(gfx::TextAlignment::Center);
    cell->addSubview(cell->name_);
    cell->time_ = reviewLabel(gfx::Rect(0, 52, 37, 15), gfx::Color::white(0.4), 10);
    cell->time_->setTextAlignment(gfx::TextAlignment::Center);
    cell->addSubview(cell->time_);
    // The picture may arrive after the strip has dropped this cell. The weak pointer keeps a slow
    // download from holding the cell alive, and the callback then simply ends.
    std::weak_ptr<KNNVisitorReviewCell> weak = cell;
    UIImageViewWebCache::setImageWithURL(
        cell->head_, headUrl, nullptr,
        [weak](const gfx::ImagePtr& image) {
            const auto alive = weak.lock();
            // Without an image the head view is never added, so the cell stays with its name and
            // time only.
            if (!alive || !image) {
                return;
            }
            alive->head_->setClipsToBounds(true);
            alive->head_->setContentMode(ui::ContentMode::Center);
            alive->head_->setImage(image);
            // The view was made without a frame and gets one here. A side of 37 ends exactly where
            // the name label starts (y 37), and the name ends where the time starts (37 + 15 =
            // 52).
            alive->head_->setFrame(gfx::Rect(0, 0, kHeadSide, kHeadSide));
            alive->addSubview(alive->head_);
        },
        nullptr);
    return cell;
}

std::shared_ptr<KNNVisitorReview> KNNVisitorReview::create(const gfx::Rect& frame,
                                                           const std::shared_ptr<KNNVisitorDataSource>& model) {
    auto strip = KNView::make<KNNVisitorReview>(frame);
    strip->buildStrip({72, 6, 6, 14, 60}, model.get(), kShownVisitors);
    strip->more_ = ui::Button::create(gfx::Rect(280, 2, 50, 25));
    strip->more_->setTitle("更多", ui::ControlStateNormal);
    strip->more_->setTitleColor(gfx::Color(0, 0, 1), ui::ControlStateNormal);
    strip->more_->titleLabel()->setFont(gfx::Font::systemFont(11));
    strip->more_->titleLabel()->setTextAlignment(gfx::TextAlignment::Left);
    // The strip owns the button, so a strong reference in the button's handler would make a cycle
    // and neither would be freed.
    std::weak_ptr<KNNVisitorReview> weak = strip;
    strip->more_->addTarget(strip.get(), ui::ControlEventTouchUpInside,
                            base::bindWeak(weak, [](KNNVisitorReview& self, ui::Control&) { self.moreButtonClick(); }));
    strip->addSubview(strip->more_);
    return strip;
}

ui::ViewPtr KNNVisitorReview::instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) {
    sequence_.check();
    const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data);
    // The first test catches an item of another type, the second an empty visitor pointer; both
    // give no cell, and the dereferences below rely on that.
    if (!visitor || !*visitor) {
        return nullptr;
    }
    auto cell = KNNVisitorReviewCell::create(frame, (*visitor)->headUrl);
    cell->name()->setText((*visitor)->name);
    cell->time()->setText(KNNUserHomeVistorMoreViewController::visitDay(**visitor));
    return cell;
}

void KNNVisitorReview::gridViewItemSelected(int32_t index, const std::any& data) {
    sequence_.check();
    const auto* visitor = std::any_cast<KNNVisitorItemPtr>(&data);
    // Locking keeps the delegate alive for the length of the call; with no delegate left the tap
    // is dropped.
    if (const auto delegate = delegate_.lock(); delegate && visitor) {
        delegate->visitorReviewItemSelected(index, *visitor);
    }
}

void KNNVisitorReview::moreButtonClick() {
    sequence_.check();
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(KNBaseViewController::make<KNNUserHomeVistorMoreViewController>(), 1);
    }
}
