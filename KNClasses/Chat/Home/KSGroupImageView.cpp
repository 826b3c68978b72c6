#include "KNClasses/Chat/Home/KSGroupImageView.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

std::shared_ptr<KSGroupImageView> KSGroupImageView::create(const gfx::Rect& frame) {
    return std::make_shared<KSGroupImageView>(frame);
}

KSGroupImageView::KSGroupImageView(const gfx::Rect& frame) : ui::ImageView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

void KSGroupImageView::clearHeads(const gfx::Rect& frame) {
    const auto old = subviews();
    for (const auto& view : old) {
        view->removeFromSuperview();
    }
    setFrame(frame);
}

std::shared_ptr<ui::ImageView> KSGroupImageView::makeHead(const gfx::Rect& frame, const std::string& url) {
    auto head = ui::ImageView::create(frame);
    head->setContentMode(ui::ContentMode::ScaleAspectFill);
    head->setClipsToBounds(true);
    UIImageViewWebCache::setImageWithURL(head, url, KCResManager::sharedInstance()->imageForKey("room_default_head"));
    return head;
}

void KSGroupImageView::setHeadUrls(const std::vector<std::string>& urls, const gfx::Rect& frame) {
    clearHeads(frame);
    if (urls.size() < 2) {
        setImage(KCResManager::sharedInstance()->imageForKey("room_default_pic"));
        return;
    }
    setImage(nullptr);
    const size_t count = std::min(urls.size(), kMaxHeads);
    const double w = frame.width();
    const double h = frame.height();
    const double s = w / 2;
    std::vector<gfx::Point> origins;
    if (count == 2) {
        const double gap = (h - s) / 2;
        origins = {{0, gap}, {s, gap}};
    } else if (count == 3) {
        origins = {{(w - s) / 2, 0}, {0, s}, {s, s}};
    } else {
        origins = {{0, 0}, {s, 0}, {0, s}, {s, s}};
    }
    const auto frameImage = KCResManager::sharedInstance()->imageForKey("room_headerView_background");
    for (size_t i = 0; i < count; ++i) {
        auto back = ui::ImageView::create(gfx::Rect(origins[i].x, origins[i].y, s, s));
        back->setImage(frameImage);
        addSubview(back);
        addSubview(makeHead(gfx::Rect(origins[i].x + 1, origins[i].y + 1, s - 2, s - 2), urls[i]));
    }
}

void KSGroupImageView::setLbsHeadUrl(const std::string& url, const gfx::Rect& frame) {
    clearHeads(frame);
    if (url.empty()) {
        setImage(KCResManager::sharedInstance()->imageForKey("room_default_pic"));
        return;
    }
    setImage(nullptr);
    const double w = frame.width() * 0.42;
    const double h = frame.height() * 0.42;
    addSubview(makeHead(gfx::Rect((frame.width() - w) / 2, (frame.height() - h) / 2, w, h), url));
}
