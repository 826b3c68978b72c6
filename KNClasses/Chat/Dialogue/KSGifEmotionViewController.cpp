/*
 * Loads the emoticon file once, when the view loads, and centres it at its own size, so
 * initWithFile has to be called before that.
 */
#include "KNClasses/Chat/Dialogue/KSGifEmotionViewController.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"

#include "core/Skin/KCResManager.h"

void KSGifEmotionViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    if (const auto pattern = KCResManager::sharedInstance()->imageForKey("chat_background")) {
        view()->setBackgroundColor(gfx::Color::patternImage(pattern));
    }
    const auto image = KNGifImage::imageWithContentsOfFile(fileName_);
    // The picture's own points: its pixels over the scale it was made for.
    const gfx::Size size = image ? image->size() : gfx::Size{};
    // A file that gives no image leaves an empty view of zero size on the background.
    gifImageView_ = KNGifImageView::create({{0, 0}, size});
    gifImageView_->setCenter(view()->bounds().center());
    if (image) {
        gifImageView_->setImage(image);
    }
    view()->addSubview(gifImageView_);
}
