#include "KNClasses/Chat/Dialogue/KSChatMucPhotoViewController.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "core/Picwell/PWImageCache.h"
#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

bool KSChatMucPhotoIsLocal(const std::optional<std::string>& path) {
    return path && !path->empty() && path->front() == '/';
}

gfx::ImagePtr KSChatMucPhotoPicture(const KSPhotoElement& photo) {
    const auto& large = photo.largeUrl();
    // The large picture's file, else the file the row showed (the member's own photo).
    for (const auto& path : {large, photo.imageUrl()}) {
        if (KSChatMucPhotoIsLocal(path) && std::filesystem::exists(*path)) {
            if (const auto bytes = base::AtomicFile::read(*path)) {
                return gfx::ImageDecoder::decode(*bytes);
            }
        }
    }
    const auto cache = PWImageCache::sharedImageCache();
    if (!cache) {
        return nullptr;
    }
    // The large picture once fetched, else the thumbnail the row showed.
    for (const auto& key : {large, photo.imageUrl(), photo.mainUrl()}) {
        if (key && !key->empty()) {
            if (auto image = cache->imageFromKey(*key)) {
                return image;
            }
        }
    }
    return nullptr;
}

} // namespace

void KSChatMucPhotoViewController::initWithChatPhotoElements(std::vector<std::shared_ptr<KSPhotoElement>> elements,
                                                             size_t initialPageIndex) {
    elements_ = std::move(elements);
    photoUrlStrings_.clear();
    for (const auto& photo : elements_) {
        const auto& large = photo->largeUrl();
        photoUrlStrings_.push_back(!large ? std::string() : KSChatMucPhotoIsLocal(large) ? "file://" + *large : *large);
    }
    currentPage_ = elements_.empty() ? 0 : std::min(initialPageIndex, elements_.size() - 1);
}

void KSChatMucPhotoViewController::loadView() {
    KNBaseViewController::loadView();
    view()->setBackgroundColor(gfx::Color::blackColor());
}

void KSChatMucPhotoViewController::viewDidLoad() {
    KNBaseViewController::viewDidLoad();
    const gfx::Rect bounds = view()->bounds();
    pagesView_ = ui::ScrollView::create(bounds);
    pagesView_->setPagingEnabled(true);
    pagesView_->setShowsHorizontalScrollIndicator(false);
    pagesView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    pagesView_->setContentSize({bounds.width() * static_cast<double>(elements_.size()), bounds.height()});
    pagesView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(sharedFromThis()));
    view()->addSubview(pagesView_);
    for (size_t i = 0; i < elements_.size(); ++i) {
        auto page = ui::ImageView::create({{bounds.width() * static_cast<double>(i), 0}, bounds.size});
        page->setContentMode(ui::ContentMode::ScaleAspectFit);
        page->setImage(KSChatMucPhotoPicture(*elements_[i]));
        pagesView_->addSubview(page);
        pageViews_.push_back(std::move(page));
    }

    pageLabel_ = ui::Label::create({{0, bounds.height() - 44}, {bounds.width(), 44}});
    pageLabel_->setTextColor(gfx::Color::whiteColor());
    pageLabel_->setBackgroundColor(gfx::Color::clearColor());
    pageLabel_->setFont(gfx::Font::boldSystemFont(16));
    pageLabel_->setTextAlignment(gfx::TextAlignment::Center);
    pageLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    view()->addSubview(pageLabel_);

    forwardButton_ = ui::Button::create({{bounds.width() - 70, bounds.height() - 40}, {60, 32}});
    forwardButton_->setTitle(std::string(kForwardTitle));
    forwardButton_->setTitleColor(gfx::Color::whiteColor());
    forwardButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(15));
    forwardButton_->setBackgroundColor(gfx::Color::white(1, 0.2));
    forwardButton_->layer()->setCornerRadius(4);
    forwardButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
    forwardButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { forwardCurrentPhoto(); });
    view()->addSubview(forwardButton_);

    auto tap = ui::TapGestureRecognizer::create();
    tap->addTarget(this, [this](ui::GestureRecognizer&) { close(); });
    pagesView_->addGestureRecognizer(tap);
    showPage(currentPage_);
}

void KSChatMucPhotoViewController::showPage(size_t index) {
    if (elements_.empty()) {
        return;
    }
    currentPage_ = std::min(index, elements_.size() - 1);
    if (pagesView_) {
        pagesView_->setContentOffset({pagesView_->bounds().width() * static_cast<double>(currentPage_), 0});
    }
    if (pageLabel_) {
        pageLabel_->setText(std::to_string(currentPage_ + 1) + "/" + std::to_string(elements_.size()));
    }
}

void KSChatMucPhotoViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const double width = scrollView.bounds().width();
    if (width > 0) {
        showPage(static_cast<size_t>(std::max(0.0, std::round(scrollView.contentOffset().x / width))));
    }
}

void KSChatMucPhotoViewController::forwardCurrentPhoto() {
    const auto delegate = delegate_.lock();
    if (delegate && currentPage_ < elements_.size()) {
        delegate->photoViewControllerForwardItem(*this, elements_[currentPage_]);
    }
}

void KSChatMucPhotoViewController::close() {
    const std::shared_ptr<ui::ViewController> presented = navigationController();
    if (const auto presenter = presented ? presented->presentingViewController() : presentingViewController()) {
        presenter->dismissModalViewControllerAnimated(true);
    }
}
