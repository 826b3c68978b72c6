/*
 * Runs the emoticon keyboard: a tab press hides the built pages, then builds or reuses the page of
 * that tab and shows it. A page reports a tapped code to the keyboard, which passes it on to its
 * host. Pages are held both by tag, for lookup, and in a list, for hiding and for telling whether
 * a rebuild is due, so the two must be filled and cleared together. Building needs the view to be
 * owned by a shared pointer already, so it happens after construction.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionView.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Lifecycle.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

namespace {

// `chat` selects the 176 point page height instead of 188, and `preview` installs the long press.
struct PageKind {
    int32_t set;
    KNEmotionLayoutData (*layout)(int32_t count);
    bool chat;
    bool preview;
};

// What each tab shows.
std::optional<PageKind> kindOf(int tag) {
    // The bar has buttons for 101 to 103 only; the other tags are reached by asking buildPage()
    // for them.
    switch (tag) {
    case KNEmotionView::kDefaultTag:
        return PageKind{KNEmotion::kTypeDefault, &KNEmotionLayoutData::defaultLayoutData, false, false};
    case KNEmotionView::kAliTag:
        return PageKind{KNEmotion::kTypeAli, &KNEmotionLayoutData::buildBigEmotionLayoutData, false, false};
    case KNEmotionView::kJjTag:
        return PageKind{KNEmotion::kTypeJj, &KNEmotionLayoutData::buildBigEmotionLayoutData, false, false};
    case KNEmotionView::kAshmaTag:
        return PageKind{KNEmotion::kTypeAshma, &KNEmotionLayoutData::buildBigEmotionStaticLayoutData, true, true};
    case KNEmotionView::kLuoxiaoheiTag:
        return PageKind{KNEmotion::kTypeLuoxiaohei, &KNEmotionLayoutData::buildBigEmotionStaticLayoutData, true, true};
    case KNEmotionView::kXiangpujunTag:
        return PageKind{KNEmotion::kTypeXiangpujun, &KNEmotionLayoutData::buildBigEmotionStaticLayoutData, true, true};
    case KNEmotionView::kXiaoyaojiTag:
        return PageKind{KNEmotion::kTypeXiaoyaoji, &KNEmotionLayoutData::buildBigEmotionStaticLayoutData, true, true};
    case KNEmotionView::kChatDefaultTag:
        return PageKind{KNEmotion::kTypeDefault, &KNEmotionLayoutData::chatDefaultLayoutData, true, false};
    default:
        return std::nullopt;
    }
}

} // namespace

std::shared_ptr<KNEmotionView> KNEmotionView::sharedInstance() {
    bool made = false;
    auto keyboard = base::SharedInstance<KNEmotionView>::get([&made] {
        made = true;
        auto view = KNView::make<KNEmotionView>();
        // The weak binding keeps the observer from holding the keyboard alive.
        view->memoryWarning_ = base::NotificationCenter::defaultCenter().addObserver(
            base::kApplicationDidReceiveMemoryWarningNotification,
            base::bindWeak(std::weak_ptr(view),
                           [](KNEmotionView& self, const base::Notification&) { self.didReceiveMemoryWarning(); }));
        return view;
    });
    // Built outside the instance's lock; a page from before a memory warning is built again.
    if (made || keyboard->emotionViewArray_.empty()) {
        keyboard->buildEmotionView();
    }
    return keyboard;
}

void KNEmotionView::resetForTesting() {
    base::SharedInstance<KNEmotionView>::take();
}

KNEmotionView::KNEmotionView() : KNView({0, 0, gfx::Screen::bounds().size.width, kHeight}) {
    setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleHeight);
    setBackgroundColor(KCResManager::sharedInstance()->colorForKey("50bPublisherEmotionViewBG"));
}

// Runs on first use and again after a memory warning. The tab bar is made only while there are no
// buttons, so a second run does not double it.
void KNEmotionView::buildEmotionView() {
    // A page from before a memory warning is gone; the tabs stay.
    if (auto first = buildPage(kDefaultTag)) {
        first->setHidden(false);
    }
    if (emotionButtonArray_.empty()) {
        const double width = bounds().size.width;
        // The bar ends at 176 + 40 = 216, the keyboard's height. Its buttons start 12 points down,
        // at 188, just where the default page ends.
        auto bar = ui::View::create({0, 176, width, 40});
        bar->setClipsToBounds(false);
        auto inner = ui::View::create({1, 0, width - 2, 40});
        inner->layer()->setCornerRadius(8);
        inner->setClipsToBounds(true);
        bar->addSubview(inner);
        const char* titles[] = {"默认", "阿狸", "囧囧熊"};
        // Tags follow the order of the titles: 101, 102, 103. The three buttons take 318 points,
        // the inner width on a 320 point screen.
        for (int i = 0; i < 3; ++i) {
            inner->addSubview(buildButtonWithFrame({106.0 * i, 12, 106, 28}, titles[i], kDefaultTag + i));
        }
        addSubview(bar);
        const auto line = KCResManager::sharedInstance()->imageForKey("emotion_split_line");
        // Without the image the line is 1 point high.
        splitLine_ = ui::ImageView::create({0, 188, width, line ? line->size().height : 1});
        splitLine_->setImage(line);
        splitLine_->setHidden(true);
        addSubview(splitLine_);
    }
    // The default button exists by now, either made above or kept from an earlier run, so the
    // lookup does not give null.
    changeEmotions(*tab(kDefaultTag));
}

std::shared_ptr<ui::Button> KNEmotionView::buildButtonWithFrame(const gfx::Rect& frame, const std::string& title,
                                                                int tag) {
    auto button = ui::Button::create(frame);
    button->setTitle(title);
    button->setTag(tag);
    styleTabBackgrounds(*button);
    // The button's action holds the keyboard weakly, because the keyboard owns the button and a
    // strong hold would form a cycle.
    std::weak_ptr<KNEmotionView> weak = std::dynamic_pointer_cast<KNEmotionView>(shared_from_this());
    button->addTarget(this, ui::ControlEventTouchUpInside,
                      base::bindWeak(weak, [](KNEmotionView& self, ui::Control& sender) {
                          self.changeEmotions(static_cast<ui::Button&>(sender));
                      }));
    // Joining the list is what lets changeEmotions() deselect this button when another tab is
    // pressed.
    emotionButtonArray_.push_back(button);
    return button;
}

void KNEmotionView::styleTabBackgrounds(ui::Button& button) const {
    button.setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("publish_emotionsButton_bg"));
    const auto selected = UIImageKNAdditions::middleStretchableImageWithKey("publish_emotionsButton_bg_sel");
    button.setBackgroundImage(selected, ui::ControlStateHighlighted);
    button.setBackgroundImage(selected, ui::ControlStateSelected);
}

// Gives null for a tag that has a page but no button, such as 108.
std::shared_ptr<ui::Button> KNEmotionView::tab(int tag) const {
    for (const auto& button : emotionButtonArray_) {
        if (button->tag() == tag) {
            return button;
        }
    }
    return nullptr;
}

std::shared_ptr<KNEmotionContentView> KNEmotionView::page(int tag) const {
    const auto found = pages_.find(tag);
    return found == pages_.end() ? nullptr : found->second;
}

// The new page comes back hidden, and the caller shows it. It works on a copy of the set's records
// taken here, and later calls return the same page, so emoticons added to the set afterwards
// appear only once the page has been dropped and built again. Tag 108, for example, gives the
// default set with rows 40 points apart on a 176 point page.
std::shared_ptr<KNEmotionContentView> KNEmotionView::buildPage(int tag) {
    if (auto existing = page(tag)) {
        return existing;
    }
    const auto kind = kindOf(tag);
    if (!kind) {
        return nullptr;
    }
    auto records = KNEmotionCacheManager::sharedInstance()->emotionMap().emotions(kind->set);
    // The count is read before the records are moved into the page.
    const auto layout = kind->layout(static_cast<int32_t>(records.size()));
    auto built = buildEmotionContentViewWithData(layout, std::move(records), kind->chat);
    if (kind->preview) {
        built->addLongPressRecognizer();
    }
    pages_[tag] = built;
    addSubview(built);
    return built;
}

// Makes the page and lists it for hiding, but neither files it under a tag nor adds it to the
// view; buildPage() does both.
std::shared_ptr<KNEmotionContentView> KNEmotionView::buildEmotionContentViewWithData(const KNEmotionLayoutData& layout,
                                                                                     std::vector<KNEmotion> records,
                                                                                     bool chat) {
    auto built = KNEmotionContentView::create(layout, std::move(records), chat ? 176 : 188);
    built->setParentView(std::dynamic_pointer_cast<KNEmotionInputHost>(shared_from_this()));
    built->setHidden(true);
    emotionViewArray_.push_back(built);
    return built;
}

// With the host gone, the code is dropped.
void KNEmotionView::addEmotionInText(const std::string& code) {
    if (auto host = parentController_.lock()) {
        host->addEmotionInText(code);
    }
}

// Pressing the tab that is already selected runs the same steps, hiding its page and showing it
// again; judgeGifImageViewAnimation() relies on this.
void KNEmotionView::changeEmotions(ui::Button& pressed) {
    auto& skin = *KCResManager::sharedInstance();
    for (const auto& button : emotionButtonArray_) {
        if (button->isSelected()) {
            button->setSelected(false);
        }
        skin.setButton(button.get(), button.get() == &pressed ? "50PublisherEmotionHightLight" : "51PublisherEmotion",
                       false);
    }
    pressed.setSelected(true);
    for (const auto& built : emotionViewArray_) {
        built->setHidden(true);
    }
    // A tag of no known page gives null here, and then every listed page stays hidden.
    if (auto shown = buildPage(pressed.tag())) {
        if (pressed.tag() == kDefaultTag) {
            // The default page, 188 points high, overlaps the top 12 points of the bar, and this
            // puts it above the bar and the other pages.
            bringSubviewToFront(shown);
        }
        shown->setHidden(false);
    }
}

void KNEmotionView::judgeGifImageViewAnimation() {
    const auto buttons = emotionButtonArray_;
    for (const auto& button : buttons) {
        if (button->isSelected()) {
            // The pressed button ends up selected again and the others do not, so the rest of the
            // loop finds nothing more to do.
            changeEmotions(*button);
        }
    }
}

void KNEmotionView::changeSkinAction(KCResManager& manager) {
    setBackgroundColor(manager.colorForKey("50bPublisherEmotionViewBG"));
    for (const auto& button : emotionButtonArray_) {
        styleTabBackgrounds(*button);
    }
}

void KNEmotionView::didReceiveMemoryWarning() {
    // A keyboard on screen keeps its pages, as the user is looking at them.
    if (window()) {
        return;
    }
    for (const auto& built : emotionViewArray_) {
        // The view tree holds the pages too, so clearing the two containers alone would not free
        // them.
        built->removeFromSuperview();
    }
    // An empty list is what makes the next sharedInstance() rebuild. If the map kept its entries,
    // buildPage() would return a page that is no longer in the view.
    emotionViewArray_.clear();
    pages_.clear();
}
