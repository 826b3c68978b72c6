/*
 * Puts one draggable picture on a watermark page. Both create functions end in setPanImage, which
 * builds the picture view and its pan recognizer; each pan step then goes to dragSeal, which alone
 * keeps the picture inside the page.
 */
#include "KNClasses/ImageEditing/KNWaterMarkSealPageView.h"

#include "core/Skin/KCResManager.h"

#include <algorithm>

std::shared_ptr<KNWaterMarkSealPageView> KNWaterMarkSealPageView::create(const gfx::Rect& frame,
                                                                         std::string_view panImageName) {
    return create(frame, KCResManager::getInstance()->imageForKey(panImageName));
}

std::shared_ptr<KNWaterMarkSealPageView> KNWaterMarkSealPageView::create(const gfx::Rect& frame,
                                                                         gfx::ImagePtr panImage) {
    // The page must already be owned by a shared pointer, since setPanImage calls
    // shared_from_this; that is why this is not done in a constructor.
    auto page = make<KNWaterMarkSealPageView>(frame);
    page->setPanImage(std::move(panImage));
    return page;
}

void KNWaterMarkSealPageView::setPanImage(gfx::ImagePtr image) {
    // Read before the image is moved away; no image gives a view of zero size.
    const gfx::Size size = image ? image->size() : gfx::Size();
    panImageView_ = ui::ImageView::create(std::move(image));
    panImageView_->setFrame({0, 0, size.width, size.height});
    panImageView_->setUserInteractionEnabled(true);
    // Weak, because the page owns the picture and a strong capture in its recognizer would keep
    // the page alive for good.
    std::weak_ptr<KNWaterMarkSealPageView> weak =
        std::static_pointer_cast<KNWaterMarkSealPageView>(std::static_pointer_cast<KNView>(shared_from_this()));
    panImageView_->addGestureRecognizer(ui::PanGestureRecognizer::create([weak](ui::PanGestureRecognizer& pan) {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        page->dragSeal(pan.translationInView(page.get()));
        // The translation adds up over the gesture. Without the reset, two steps of 5 would read
        // as 5 and 10 and move the seal 15.
        pan.setTranslation({0, 0}, page.get());
    }));
    addSubview(panImageView_);
}

void KNWaterMarkSealPageView::setPanImageViewSize(gfx::Size size) {
    if (panImageView_) {
        panImageView_->setFrame({kSealLeft, bounds().height() - kSealBottom - size.height, size.width, size.height});
    }
}

void KNWaterMarkSealPageView::dragSeal(gfx::Point translation) {
    if (!panImageView_) {
        return;
    }
    gfx::Rect frame = panImageView_->frame();
    // A seal wider than the page would give a negative limit, and std::clamp needs its upper bound
    // not below the lower; at 0 such a seal stays at the left edge.
    const double maxX = std::max(0.0, bounds().width() - frame.width());
    const double maxY = std::max(0.0, bounds().height() - frame.height());
    // On a page 320 wide a seal 100 wide stops at x 220, so 200 plus a move of 50 gives 220.
    frame.origin = {std::clamp(frame.x() + translation.x, 0.0, maxX), std::clamp(frame.y() + translation.y, 0.0, maxY)};
    panImageView_->setFrame(frame);
}
