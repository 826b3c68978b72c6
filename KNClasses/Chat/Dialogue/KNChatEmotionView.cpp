/*
 * Builds the emoticon panel, fills its tabs on demand and sends taps on to the delegate.
 * sharedInstance makes the panel and, while it has no pages, calls buildContents, which lays out
 * the tab row and selects the default tab. changeEmotions hides all pages and shows those of one
 * tab, which pagesForTab builds once and keeps in pages_. That map also serves as the sign that
 * the contents exist: a memory warning empties it while the panel is off screen, and the next
 * sharedInstance call builds anew.
 */
#include "KNClasses/Chat/Dialogue/KNChatEmotionView.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "KNClasses/Floors/Components/Widgets/KNPageControl.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionMap.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <cmath>

namespace {

// Bundled emoticons store a path relative to the bundle's emoticon folder, others a path that is
// used as it stands. A bundled file that cannot be found gives an empty path.
std::string KNChatEmotionViewPicture(const KNEmotion& record) {
    if (record.emotionPosition() != KNEmotion::kPositionBundle) {
        return record.emotionPath();
    }
    const auto path =
        KLBundle::pathForResource(std::string(KNEmotionCacheManager::kBundleFolder) + "/" + record.emotionPath());
    return path ? path->string() : std::string();
}

struct KNChatEmotionViewTab {
    int tag;
    // Left edge of the tab button. The steps are 53 while the buttons are 54 wide, so neighbours
    // overlap by one point.
    double x;
    // Stem of the picture's name; the selected state uses the same name with "_highlighted" added.
    std::string_view image;
    int32_t set;
};

// In the order of the tab row.
constexpr KNChatEmotionViewTab kKNChatEmotionViewTabs[] = {
    {KNChatEmotionView::kDefault, 0, "chat_emotion_button_default", KNEmotion::kTypeDefault},
    {KNChatEmotionView::kAshma, 53, "chat_emotion_button_ashma", KNEmotion::kTypeAshma},
    {KNChatEmotionView::kXiaoyaoji, 106, "chat_emotion_button_xiaoyaoji", KNEmotion::kTypeXiaoyaoji},
    {KNChatEmotionView::kXiangpujun, 159, "chat_emotion_button_xiangpujun", KNEmotion::kTypeXiangpujun},
    {KNChatEmotionView::kLuoxiaohei, 212, "chat_emotion_button_luoxiaohei", KNEmotion::kTypeLuoxiaohei},
};

} // namespace

// --- One set's pages

std::shared_ptr<KNChatEmotionContentView> KNChatEmotionContentView::create(const KNEmotionLayoutData& layout,
                                                                           std::vector<KNEmotion> dataSource,
                                                                           double height, bool useDeleteButton) {
    auto pages = KNView::make<KNChatEmotionContentView>(layout, std::move(dataSource), height, useDeleteButton);
    // The order matters: initSubviews works out the page numbers that loadScrollView loops over.
    // Neither can move into the constructor, because loadScrollView calls shared_from_this, which
    // needs a shared_ptr that already owns the view.
    pages->initSubviews();
    pages->loadScrollView();
    pages->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    return pages;
}

KNChatEmotionContentView::KNChatEmotionContentView(const KNEmotionLayoutData& layout, std::vector<KNEmotion> dataSource,
                                                   double height, bool useDeleteButton)
    : KNEmotionContentView(layout, std::move(dataSource), height), useDeleteButton_(useDeleteButton) {}

void KNChatEmotionContentView::initSubviews() {
    KNEmotionContentView::initSubviews();
    const auto& layout = emotionLayoutData_;
    const uint32_t cells = static_cast<uint32_t>(layout.columns(kPageWidth) * layout.rows(kPageHeight));
    // The delete key takes one cell from the emoticons, unless the page has just one cell. With 7
    // columns and 3 rows, 21 cells leave 20 for emoticons.
    itemCountPerPage_ = useDeleteButton_ && cells > 1 ? cells - 1 : cells;
    const auto count = static_cast<uint32_t>(std::max(layout.emotionCount, 0));
    // Rounds up so that a partly filled last page counts: 45 emoticons at 20 a page give (45 + 19)
    // / 20 = 3. A layout without cells gives 0 pages instead of a division by zero.
    numberOfPages_ = itemCountPerPage_ ? (count + itemCountPerPage_ - 1) / itemCountPerPage_ : 0;
    scrollView_->setContentSize({numberOfPages_ * kPageWidth, scrollView_->bounds().size.height});
    pageControl_->setNumberOfPages(static_cast<int32_t>(numberOfPages_));
    pageControl_->setCurrentPage(0);
}

void KNChatEmotionContentView::loadScrollView() {
    const auto& layout = emotionLayoutData_;
    const int32_t columns = layout.columns(kPageWidth);
    const int32_t rows = layout.rows(kPageHeight);
    // The page count follows the layout's emotionCount, so the loop is also bounded by the data; a
    // shorter data set leaves cells empty instead of reading past its end.
    const size_t count = std::min(dataSource_.size(), static_cast<size_t>(std::max(layout.emotionCount, 0)));
    const auto highlighted = UIImageKNAdditions::middleStretchableImageWithKey("emotion_big_sel");
    // The view owns the buttons that hold these handlers, so a strong pointer in them would keep
    // the view alive in a cycle.
    std::weak_ptr<KNChatEmotionContentView> weak =
        std::dynamic_pointer_cast<KNChatEmotionContentView>(shared_from_this());
    size_t k = 0;
    for (uint32_t page = 0; page < numberOfPages_; ++page) {
        const double x = kPageWidth * page;
        // Tap area and picture are separate views with their own origins and steps, so two
        // positions move along side by side.
        gfx::Point button{x + layout.buttonOriginalX, static_cast<double>(layout.buttonOriginalY)};
        gfx::Point picture{x + layout.emotionOriginalX, static_cast<double>(layout.emotionOriginalY)};
        for (uint32_t cell = 0; cell < itemCountPerPage_ && k < count; ++cell, ++k) {
            const KNEmotion& record = dataSource_[k];
            // The first frame only: animated emoticons play in the long-press preview.
            auto image = ui::ImageView::create({picture, layout.emotionSize});
            image->setBackgroundColor(gfx::Color::clearColor());
            // If no frame can be loaded the picture stays blank, but its button is still added, so
            // emotionButtons_ keeps matching the data by index.
            if (const auto gif = KNGifImage::imageWithContentsOfFile(KNChatEmotionViewPicture(record));
                gif && !gif->images().empty()) {
                image->setImage(gif->images().front());
            }
            scrollView_->addSubview(image);
            auto tap = ui::Button::create({button, layout.buttonSize});
            // As the title of the disabled state, the code travels with the button without being
            // drawn while the button is enabled.
            tap->setTitle(record.escapeCode(), ui::ControlStateDisabled);
            tap->setBackgroundImage(highlighted, ui::ControlStateHighlighted);
            tap->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control& sender) {
                if (auto self = weak.lock()) {
                    self->sendTextToParentView(static_cast<ui::Button&>(sender));
                }
            });
            scrollView_->addSubview(tap);
            emotionButtons_.push_back(tap);
            // After the last column both positions return to the page's left edge and go down one
            // row: with 7 columns, cell 6 gives 7 % 7 = 0. Zero columns cannot reach this
            // division, as they make zero pages.
            if ((cell + 1) % static_cast<uint32_t>(columns) != 0) {
                button.x += layout.buttonXvalueIncrement;
                picture.x += layout.emotionXvalueIncrement;
            } else {
                button = {x + layout.buttonOriginalX, button.y + layout.buttonYvalueIncrement};
                picture = {x + layout.emotionOriginalX, picture.y + layout.emotionYvalueIncrement};
            }
        }
        if (useDeleteButton_) {
            const auto manager = KCResManager::sharedInstance();
            auto key = ui::Button::create();
            key->setImage(manager->imageForKey("chat_emotion_button_delete"));
            key->setImage(manager->imageForKey("chat_emotion_button_delete_highlighted"), ui::ControlStateHighlighted);
            key->sizeToFit();
            const gfx::Size size = key->frame().size;
            // Widens the key beyond its picture for easier tapping. The size has to be set before
            // the centre, since setting the frame also moves the key.
            key->setFrame({{0, 0}, {size.width + 20, size.height + 10}});
            // Centre of the last column in the last row, which the emoticons leave free. With 7
            // columns and 3 rows that is six steps right and two down from the first button, plus
            // half a button; a partly filled page has its key in the same place.
            key->setCenter(
                {x + layout.buttonOriginalX + layout.buttonXvalueIncrement * (columns - 1) +
                     layout.buttonSize.width / 2,
                 layout.buttonOriginalY + layout.buttonYvalueIncrement * (rows - 1) + layout.buttonSize.height / 2});
            key->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
                // onDelete_ is read at the tap, because pagesForTab sets it after create has
                // already built the keys.
                if (auto self = weak.lock(); self && self->onDelete_) {
                    self->onDelete_();
                }
            });
            scrollView_->addSubview(key);
            deleteButtons_.push_back(key);
        }
    }
}

// --- The panel

std::shared_ptr<KNChatEmotionView> KNChatEmotionView::sharedInstance() {
    // Its pages hold the emoticon sets of the moment it was built; a test's reset drops it.
    auto panel = base::SharedInstance<KNChatEmotionView>::get([] {
        auto made = KNView::make<KNChatEmotionView>(gfx::Rect{0, 0, gfx::Screen::bounds().size.width, kHeight});
        // The panel keeps the token, and the handler holds the panel weakly, so observing does not
        // keep a dropped panel alive.
        made->memoryWarning_ = base::NotificationCenter::defaultCenter().addObserver(
            base::kApplicationDidReceiveMemoryWarningNotification,
            base::bindWeak(std::weak_ptr(made),
                           [](KNChatEmotionView& self, const base::Notification&) { self.memoryWarning(); }));
        return made;
    });
    // True for a new panel and for one that memoryWarning has emptied; either way the panel comes
    // back on the default tab.
    if (panel->pages_.empty()) {
        panel->buildContents();
    }
    return panel;
}

void KNChatEmotionView::resetForTesting() {
    base::SharedInstance<KNChatEmotionView>::take();
}

KNChatEmotionView::KNChatEmotionView(const gfx::Rect& frame) : KNView(frame) {
    setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleTopMargin);
    if (const auto color = KCResManager::sharedInstance()->colorForKey("50bPublisherEmotionViewBG")) {
        setBackgroundColor(*color);
    }
}

void KNChatEmotionView::buildContents() {
    // This also runs on a panel that was emptied, where the old tab row is still in place. Without
    // removing it and clearing the array, tabs would pile up.
    if (tabRow_) {
        tabRow_->removeFromSuperview();
    }
    emotionButtonArray_.clear();
    const double width = bounds().size.width;
    // The row lies below the pages: 176 + 40 makes the panel's height of 216.
    tabRow_ = ui::View::create({0, kPagesHeight, width, kTabRowHeight});
    const auto manager = KCResManager::sharedInstance();
    for (const auto& tab : kKNChatEmotionViewTabs) {
        auto button = ui::Button::create({tab.x, 0, 54, kTabRowHeight});
        button->setAdjustsImageWhenHighlighted(false);
        button->setImage(KCResManager::bundleImageNamed(tab.image));
        button->setImage(KCResManager::bundleImageNamed(std::string(tab.image) + "_highlighted"),
                         ui::ControlStateSelected);
        button->setBackgroundImage(manager->imageForKey("chat_emotion_button_bg"));
        button->setBackgroundImage(manager->imageForKey("chat_emotion_button_bg_highlighted"),
                                   ui::ControlStateSelected);
        button->setTag(tab.tag);
        const int tag = tab.tag;
        button->addTarget(this, ui::ControlEventTouchUpInside, [this, tag](ui::Control&) { changeEmotions(tag); });
        tabRow_->addSubview(button);
        emotionButtonArray_.push_back(button);
    }
    // Takes the rest of the row up to one point before the right edge: on a width of 320 it is 55
    // wide and ends at 319.
    sendButton_ = ui::Button::create({264, 0, width - 265, kTabRowHeight});
    sendButton_->setBackgroundImage(KCResManager::bundleImageNamed("chat_button_send"));
    sendButton_->setBackgroundImage(KCResManager::bundleImageNamed("chat_button_send_hl"), ui::ControlStateHighlighted);
    sendButton_->setTitle(std::string("发送"));
    sendButton_->setTitleColor(gfx::Color::whiteColor());
    sendButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
    sendButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate()) {
            d->sendButtonTouchUp();
        }
    });
    tabRow_->addSubview(sendButton_);
    addSubview(tabRow_);
    // Comes last because it marks the buttons just added and puts the first entry into pages_,
    // which stops sharedInstance from building again.
    changeEmotions(kDefault);
}

void KNChatEmotionView::setSendingEnabled(bool enabled) {
    if (sendButton_) {
        sendButton_->setEnabled(enabled);
    }
}

std::shared_ptr<KNChatEmotionContentView> KNChatEmotionView::pagesForTab(int tag) {
    if (const auto found = pages_.find(tag); found != pages_.end()) {
        return found->second;
    }
    const KNChatEmotionViewTab* tab = nullptr;
    for (const auto& each : kKNChatEmotionViewTabs) {
        if (each.tag == tag) {
            tab = &each;
        }
    }
    if (!tab) {
        return nullptr;
    }
    auto entries = KNEmotionMap::sharedInstance().emotions(tab->set);
    // Counted before the entries are moved into create, since the layout needs the number in that
    // same call.
    const auto count = static_cast<int32_t>(entries.size());
    // The default set gets the small layout with a delete key; the other sets get the big layout
    // and the long-press preview instead.
    const bool isDefault = tab->set == KNEmotion::kTypeDefault;
    auto pages =
        KNChatEmotionContentView::create(isDefault ? KNEmotionLayoutData::chatDefaultLayoutData(count)
                                                   : KNEmotionLayoutData::buildBigEmotionStaticLayoutData(count),
                                         std::move(entries), kPagesHeight, isDefault);
    pages->setParentView(std::static_pointer_cast<KNChatEmotionView>(shared_from_this()));
    // The panel owns the pages and the pages own this callback, so it holds the panel weakly.
    std::weak_ptr<KNChatEmotionView> weak = std::static_pointer_cast<KNChatEmotionView>(shared_from_this());
    pages->setDelete(base::bindWeak(weak, [](KNChatEmotionView& self) {
        if (const auto d = self.delegate()) {
            d->deleteButtonTouchUp();
        }
    }));
    if (!isDefault) {
        pages->addLongPressRecognizer();
    }
    // New pages start hidden, so building a tab's pages does not show them; changeEmotions decides
    // what is visible.
    pages->setHidden(true);
    addSubview(pages);
    pages_[tag] = pages;
    return pages;
}

std::shared_ptr<KNChatEmotionContentView> KNChatEmotionView::visiblePages() const {
    // Relies on changeEmotions leaving at most one set of pages visible.
    for (const auto& [tag, pages] : pages_) {
        if (!pages->isHidden()) {
            return pages;
        }
    }
    return nullptr;
}

// A tag that names no set deselects all tabs and leaves the panel without visible pages.
void KNChatEmotionView::changeEmotions(int tag) {
    const auto manager = KCResManager::sharedInstance();
    for (const auto& button : emotionButtonArray_) {
        button->setSelected(button->tag() == tag);
        manager->setButton(button.get(), button->tag() == tag ? "50PublisherEmotionHightLight" : "51PublisherEmotion",
                           false);
    }
    // Hides before pagesForTab is called, as that may add an entry to the map this loop walks.
    for (const auto& [shown, pages] : pages_) {
        pages->setHidden(true);
    }
    if (const auto pages = pagesForTab(tag)) {
        pages->setHidden(false);
    }
}

// Selecting the selected tab again also rebuilds its pages if a memory warning has dropped them.
// The same tab stays selected, so changeEmotions runs at most once here.
void KNChatEmotionView::judgeGifImageViewAnimation() {
    for (const auto& button : emotionButtonArray_) {
        if (button->isSelected()) {
            changeEmotions(button->tag());
        }
    }
}

void KNChatEmotionView::changeSkin() {
    // A skin without this colour leaves the earlier background in place.
    if (const auto color = KCResManager::sharedInstance()->colorForKey("50bPublisherEmotionViewBG")) {
        setBackgroundColor(*color);
    }
    setNeedsLayout();
}

// The pages have this panel as their parent view, and the code is passed on from here; without a
// living delegate it is dropped.
void KNChatEmotionView::addEmotionInText(const std::string& code) {
    if (auto d = delegate()) {
        d->addEmotionInText(code);
    }
}

void KNChatEmotionView::memoryWarning() {
    // A panel in a window keeps its pages, since the user may be looking at them.
    if (window()) {
        return;
    }
    for (const auto& [tag, pages] : pages_) {
        // The panel's view tree holds the pages too, so clearing the map alone would not release
        // them.
        pages->removeFromSuperview();
    }
    pages_.clear();
}
