#include "KNClasses/NewsFeedCells/Kinds/KNNHotNewsFeedView.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"

namespace {

constexpr double kHotNewsFeedPageWidth = 280;
constexpr double kHotNewsFeedPageHeight = 110;
constexpr double kHotNewsFeedIconSide = 24;

ui::LabelPtr KNNHotNewsFeedViewLabel(const std::string& text, double fontSize, gfx::Size box, double grey,
                                     gfx::TextAlignment alignment) {
    auto label = ui::Label::create();
    label->setFont(gfx::Font::systemFont(fontSize));
    label->setText(text);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    label->setTextAlignment(alignment);
    label->setTextColor(gfx::Color::white(grey / 255));
    const gfx::Size size = gfx::TextMeasure::size(text, label->font(), box, gfx::LineBreakMode::TruncateTail);
    label->setFrame({0, 0, size.width, size.height});
    return label;
}

} // namespace

// --- Badge

KNNIconView::KNNIconView(const gfx::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

void KNNIconView::setBackgroundImage(gfx::ImagePtr image) {
    backgroundImage_ = std::move(image);
    setNeedsDisplay();
}

void KNNIconView::setImageIcon(gfx::ImagePtr icon) {
    imageIcon_ = std::move(icon);
    setNeedsDisplay();
}

void KNNIconView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    if (backgroundImage_) {
        context.drawImage(*backgroundImage_, rect);
    }
    if (imageIcon_) {
        context.drawImage(*imageIcon_, {rect.x() + 4, rect.y() + 4, rect.width() - 8, rect.height() - 8});
    }
}

// --- Page

std::shared_ptr<KNNHotNewsFeedView> KNNHotNewsFeedView::create(const std::shared_ptr<KNNSocialGraphicFeedItem>& item,
                                                               size_t index) {
    if (!item || !item->newsfeedrecords() || index >= item->newsfeedrecords()->size()) {
        return nullptr;
    }
    auto page = std::make_shared<KNNHotNewsFeedView>(item, index);
    page->build();
    return page;
}

KNNHotNewsFeedView::KNNHotNewsFeedView(std::shared_ptr<KNNSocialGraphicFeedItem> item, size_t index)
    : ui::View({static_cast<double>(index) * kPageStride, 0, kHotNewsFeedPageWidth, kHotNewsFeedPageHeight}),
      item_(std::move(item)), index_(index) {
    setBackgroundColor(gfx::Color::clearColor());
}

gfx::ImagePtr KNNHotNewsFeedView::getIconImage(int32_t sourceType) {
    static constexpr const char* kIcons[] = {"blog_icon", "video_icon", "albumn_icon", "audio_albumn_icon"};
    if (sourceType < 1 || sourceType > 4) {
        return nullptr;
    }
    return KCResManager::getInstance()->imageForKey(kIcons[sourceType - 1]);
}

void KNNHotNewsFeedView::build() {
    const base::Value& record = (*item_->newsfeedrecords())[index_];
    auto manager = KCResManager::getInstance();
    double x = 0;
    const std::string thumb = KNNNewsFeedItemBase::textForKey("img_thumb", record);
    if (!thumb.empty()) {
        imageView_ = ui::ImageView::create({0, 0, kHotNewsFeedPageHeight, kHotNewsFeedPageHeight});
        imageView_->setClipsToBounds(true);
        imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
        if (const auto colour = manager->colorForKey("_imageViewDefaultBgColor")) {
            imageView_->setBackgroundColor(*colour);
        }
        addSubview(imageView_);
        x = kHotNewsFeedPageHeight;
        UIImageViewWebCache::setImageWithURL(imageView_, thumb);
    }
    icon_ = std::make_shared<KNNIconView>(
        gfx::Rect{0, kHotNewsFeedPageHeight - kHotNewsFeedIconSide, kHotNewsFeedIconSide, kHotNewsFeedIconSide});
    icon_->setBackgroundImage(manager->imageForKey("icon_background"));
    icon_->setImageIcon(getIconImage(KNNNewsFeedItemBase::intForKey("source_type", record)));
    addSubview(icon_);
    x += 10;

    double titleHeight = 0;
    if (const std::string text = KNNNewsFeedItemBase::stringForKey("title", record); !text.empty()) {
        title_ = KNNHotNewsFeedViewLabel(text, 14, {150, 15}, 33, gfx::TextAlignment::Left);
        title_->setFrame({x, 8, title_->frame().width(), title_->frame().height()});
        titleHeight = title_->frame().height();
        addSubview(title_);
    }
    if (const std::string text = KNNNewsFeedItemBase::stringForKey("explain", record); !text.empty()) {
        content_ = KNNHotNewsFeedViewLabel(text, 11, {150, 60}, 80, gfx::TextAlignment::Left);
        content_->setNumberOfLines(0);
        content_->setFrame({x, 8 + titleHeight + 4, content_->frame().width(), content_->frame().height()});
        addSubview(content_);
    }
    if (const std::string text = KNNNewsFeedItemBase::stringForKey("user_name", record); !text.empty()) {
        nameLabel_ = KNNHotNewsFeedViewLabel(text, 11, {150, 11}, 33, gfx::TextAlignment::Right);
        const gfx::Size size = nameLabel_->frame().size;
        // Right edge 10 in from the page's, bottom edge 7 above its bottom.
        nameLabel_->setFrame({270 - size.width, 103 - size.height, size.width, size.height});
        addSubview(nameLabel_);
    }
}

void KNNHotNewsFeedView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    if (const auto colour = KCResManager::getInstance()->colorForKey("_newsFeedShareLeftLine")) {
        context.setStrokeColor(*colour);
        context.strokeRect(rect);
    }
}

void KNNHotNewsFeedView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    const auto delegate = delegate_.lock();
    if (!delegate || !item_->newsfeedrecords() || index_ >= item_->newsfeedrecords()->size()) {
        return;
    }
    const base::Value& record = (*item_->newsfeedrecords())[index_];
    auto single = std::make_shared<KNNSocialGraphicFeedItem>(0);
    single->setNewsfeedrecords(base::Array{record});
    delegate->newsFeedTableCellAction(kOpenHotFeedAction, single);
    if (const auto id = record.find("source_id").asInt64()) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("headline", base::Array{"1"}, std::to_string(*id),
                                                                     false);
    }
}
