/*
 * Lays out the top of a feed cell (head picture, name, time line, VIP badge and client line) and
 * passes taps on it to a weakly held delegate. Subviews are made on first need and then reused:
 * resetWitnFrame takes the new item and build() fits everything to it, name before time and badge,
 * because those two are placed from the name's frame. setTerminal has to follow a reset, which
 * takes the old client line off. Building shows a head picture only if it is cached; loadMyImage
 * starts the download.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCellTitleControl.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHeadUrlRequest.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The name's left edge follows from this frame: 5 + 35 + 6 = 46, written out as a number in
// initTitleControl.
constexpr gfx::Rect kHeadFrame{5.0, 6.0, 35.0, 35.0};
constexpr double kNameHeight = 16.0;
constexpr double kVipAllowance = 37.5;
constexpr double kVipWidth = 35.0;
constexpr double kVipHeight = 13.0;

gfx::ImagePtr placeholder() {
    return KCResManager::sharedInstance()->imageForKey(KNNNewsFeedCellTitleControl::kPlaceholderKey);
}

// These types use the head address as it stands; for others KNUserHead derives the cache key from
// it. initHeadView and loadMyImage both ask here, so that lookup and download treat a type alike.
bool usesPlainHeadUrl(int32_t type) {
    return type == 8905 || type == 8906;
}

bool listed(std::initializer_list<int32_t> types, int32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

// Building is kept out of the constructor because it hands out self() and weak callbacks, which
// need an object that a shared pointer already owns.
std::shared_ptr<KNNNewsFeedCellTitleControl>
KNNNewsFeedCellTitleControl::create(const gfx::Rect& frame, const std::shared_ptr<KNNNewsFeedItemBase>& item,
                                    int32_t cellType) {
    auto header = std::make_shared<KNNNewsFeedCellTitleControl>(frame);
    header->resetWitnFrame(frame, item, cellType);
    return header;
}

// No clipping: the time and client lines under the name run past the header's 41 points with the fonts here.
KNNNewsFeedCellTitleControl::KNNNewsFeedCellTitleControl(const gfx::Rect& frame) : ui::View(frame) {}

void KNNNewsFeedCellTitleControl::resetWitnFrame(const gfx::Rect& frame,
                                                 const std::shared_ptr<KNNNewsFeedItemBase>& item, int32_t cellType) {
    setFrame(frame);
    newsFeedCellType_ = cellType;
    // Cleared before build(), which sets it again when the new item's picture is in the cache.
    // Clearing it afterwards would make loadMyImage fetch a picture already shown.
    isLoadHeadImage_ = false;
    newsFeedItem_ = item;
    if (titleCtl_) {
        titleCtl_->setAction(std::nullopt);
    }
    build();
}

// The order matters: the time line and the badge read the frame that initTitleControl has just
// set. Without an item nothing is laid out and existing subviews stay as they are.
void KNNNewsFeedCellTitleControl::build() {
    if (!newsFeedItem_) {
        return;
    }
    initHeadView();
    initTitleControl();
    initTimeLabel();
    initVipIcon();
}

void KNNNewsFeedCellTitleControl::initHeadView() {
    // The head view is only taken off, not dropped, so a later item that shows a head gets it back
    // through the addSubview at the end.
    if (!showsHead()) {
        if (headView_) {
            headView_->removeFromSuperview();
        }
        return;
    }
    // The tap target is attached only on creation, so reuse does not add a second one. It holds
    // the header weakly, since the header itself owns the head view.
    if (!headView_) {
        headView_ = KNUserHead::create(kHeadFrame);
        headView_->setUserInteractionEnabled(true);
        UIImageViewWebCache::addTargetForTouch(
            headView_, base::bindWeak(this, [](KNNNewsFeedCellTitleControl& self, ui::TapGestureRecognizer&) {
                self.headerClick();
            }));
        headView_->setBackgroundColor(gfx::Color::clearColor());
        // Lies over the whole picture to report touch down, end and cancel, which drive the dark
        // press overlay. Its origin is 0, 0 because it sits inside the head view.
        pressView_ = KNView::make<KNCatalogHeaderView>(gfx::Rect(0, 0, kHeadFrame.width(), kHeadFrame.height()));
        pressView_->setHeadDelegate(self());
        pressView_->setBackgroundColor(gfx::Color::clearColor());
        headView_->addSubview(pressView_);
    }
    const std::string& headUrl = newsFeedItem_->headUrl();
    if (!headUrl.empty()) {
        const std::string key = usesPlainHeadUrl(newsFeedItem_->type()) ? headUrl : KNUserHead::getHeadUrl(headUrl);
        auto cache = PWImageCache::sharedImageCache();
        if (const auto cached = cache->imageFromKey(key, false)) {
            const auto square = KNUserHead::squareImage(cached);
            headView_->setImage(square);
            // The cut is done once per key: the square goes back under the same key.
            if (square && square->size() != cached->size()) {
                cache->storeImage(square, key, false);
            }
            // The final picture is already on screen, so loadMyImage has nothing left to do for
            // this item.
            isLoadHeadImage_ = true;
        } else {
            // Only the placeholder is set here; the flag stays false and loadMyImage fetches the
            // picture later.
            headView_->setImage(placeholder());
        }
    } else {
        headView_->setImage(placeholder());
        // Rows of the same member, and a row scrolled back into view, share one question to the server.
        std::weak_ptr<KNNNewsFeedItemBase> weakItem = newsFeedItem_;
        KNNUserHeadUrlRequest::headUrlOfUser(
            newsFeedItem_->userId(), base::bindWeak(this, [weakItem](KNNNewsFeedCellTitleControl& self,
                                                                      const std::string& url) {
                const auto item = weakItem.lock();
                if (!item || url.empty()) {
                    return;
                }
                item->setHeadUrl(url);
                // The answer may arrive after the header was reused. If row A asked and the header
                // now shows row B, A's item still keeps its address for next time, but B's picture
                // is left alone.
                if (item == self.newsFeedItem_) {
                    self.headView_->setNewsFeedHeadImageWithResetURL(url, {}, placeholder());
                }
            }));
    }
    addSubview(headView_);
}

void KNNNewsFeedCellTitleControl::initTitleControl() {
    // The kind tested is the item's own newsFeedCellType(), not the cellType given to
    // resetWitnFrame. Kind 1 shows no name. The title control outlives this with its old frame, so
    // initTimeLabel and initVipIcon test the kind as well as the pointer.
    if (newsFeedItem_->newsFeedCellType() == 1) {
        if (titleCtl_) {
            titleCtl_->nameBtn()->removeFromSuperview();
            titleCtl_->desLabel()->removeFromSuperview();
        }
        return;
    }
    const bool vip = newsFeedItem_->vip_icon_url().has_value() && !newsFeedItem_->vip_icon_url()->empty();
    // In a header 320 wide the name may take 320 - (35 + 5 + 6 + 40) = 234 points, or 196.5 with a
    // badge, which the title control receives cut to 196.
    const double maxWidth = bounds().width() - (kHeadFrame.width() + 5 + 6 + (vip ? kVipAllowance : 0.0) + 40);
    // Measured in the same bold 16 font that setTitleCtlProperty gives the button; change both
    // together, or the frame no longer fits the text and the badge behind it moves.
    const double nameWidth =
        gfx::TextMeasure::size(newsFeedItem_->userName(), gfx::Font::boldSystemFont(16), {maxWidth, kNameHeight}).width;
    const gfx::Rect frame(showsHead() ? 46.0 : 11.0, 6.0, nameWidth, kNameHeight);
    if (titleCtl_) {
        // A reused header drops the last item's action words ("说了一段话"); the cell adds the new item's own.
        titleCtl_->desLabel()->removeFromSuperview();
        titleCtl_->setFrame(frame);
        titleCtl_->setTitleMaxWidth(static_cast<int32_t>(maxWidth));
    } else {
        titleCtl_ = KNNTitleControl::create(frame, self(), static_cast<int32_t>(maxWidth));
        titleCtl_->nameBtn()->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        titleCtl_->nameBtn()->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
        titleCtl_->setTitleControlDelegate(self());
    }
    titleCtl_->nameBtn()->setUserInteractionEnabled(newsFeedItem_->newsFeedCellType() != 0);
    titleCtl_->setUserId(newsFeedItem_->userId());
    titleCtl_->setName(newsFeedItem_->userName(), nameWidth, std::nullopt);
    setTitleCtlProperty();
}

// Runs on every build and again from changeSkin, which can come before there is a title control or
// an item; hence both null checks.
void KNNNewsFeedCellTitleControl::setTitleCtlProperty() {
    if (!titleCtl_) {
        return;
    }
    auto manager = KCResManager::sharedInstance();
    const auto& name = titleCtl_->nameBtn();
    name->setBackgroundColor(gfx::Color::clearColor());
    name->setBackgroundImage(manager->imageForKey("news_feed_link_bg"), ui::ControlStateHighlighted);
    name->titleLabel()->setFont(gfx::Font::boldSystemFont(16));
    name->setTitleColor(manager->colorForKey("_newsFeedPersonName"), ui::ControlStateNormal);
    const bool pageHome = newsFeedItem_ && newsFeedItem_->newsFeedCellType() == 0;
    name->setEnabled(!pageHome);
    // The name cannot be tapped here, so its button is disabled and needs the colour for the
    // disabled state too. If the skin has no such colour, the label keeps its own.
    if (pageHome) {
        const auto colour = manager->colorForKey("_newsFeedSelfStatus");
        name->setTitleColor(colour, ui::ControlStateNormal);
        name->setTitleColor(colour, ui::ControlStateDisabled);
        if (colour) {
            name->titleLabel()->setTextColor(*colour);
        }
    }
}

void KNNNewsFeedCellTitleControl::initTimeLabel() {
    auto manager = KCResManager::sharedInstance();
    // Colour and font are read from the skin once, at creation; changeSkin refreshes them
    // afterwards.
    if (!timeLabel_) {
        timeLabel_ = std::make_shared<KNNTimeLabel>();
        timeLabel_->setTextColor(manager->colorForKey(kTimeStyleKey));
        timeLabel_->setFont(manager->fontForKey(kTimeStyleKey));
    }
    const auto& time = newsFeedItem_->time();
    const double iconWidth = time ? time->iconFrame().width() : 0;
    const double timeWidth = time ? time->timeFrame().width() : 0;
    const double timeHeight = time ? time->timeFrame().height() : 0;
    // With a name, the line starts at the name's left edge, 6 below it: 6 + 16 + 6 = 28. Without
    // one it starts at 0, 6.
    const bool named = titleCtl_ && newsFeedItem_->newsFeedCellType() != 1;
    const double x = named ? titleCtl_->frame().x() : 0;
    const double y = named ? titleCtl_->frame().maxY() + 6 : 6;
    // Icon, a gap of 3, then the text: an icon 12 wide and a text 60 wide make 75. An item without
    // a time gives a width of 3 and no height.
    timeLabel_->setFrame({x, y, iconWidth + 3 + timeWidth, timeHeight});
    timeLabel_->setIcon(std::string(timeIconForType(newsFeedItem_->type())), time);
    timeLabel_->setNeedsDisplay();
    addSubview(timeLabel_);
    // A reused header must not show the last item's client; setTerminal adds the line again when
    // the new item has one.
    if (terminalButton_) {
        terminalButton_->removeFromSuperview();
    }
}

void KNNNewsFeedCellTitleControl::initVipIcon() {
    const auto& url = newsFeedItem_->vip_icon_url();
    if (!url || url->empty()) {
        if (vipIcon_) {
            // The badge stays in the view tree. An empty frame hides it because the view clips to
            // its bounds, as set on creation.
            vipIcon_->setFrame({});
        }
        return;
    }
    const bool named = titleCtl_ && newsFeedItem_->newsFeedCellType() != 1;
    double x = 4.0;
    double y = 2.0;
    // The badge follows the name, with its lower edge 1 above the name's. A name at 46, 6 that is
    // 80 wide puts it at x = 80 + 46 + 4 = 130 and y = 6 + 16 - 13 - 1 = 8, ending at 21 against
    // the name's 22.
    if (named) {
        const bool titled = titleCtl_->nameBtn()->currentTitle().has_value();
        x = (titled ? titleCtl_->frame().width() : 0) + titleCtl_->frame().x() + 2.5 + 1.5;
        y = titleCtl_->frame().y() + kNameHeight - kVipHeight - 1;
    }
    const gfx::Rect frame(x, y, kVipWidth, kVipHeight);
    if (!vipIcon_) {
        vipIcon_ = ui::ImageView::create(frame);
        vipIcon_->setClipsToBounds(true);
        vipIcon_->setUserInteractionEnabled(true);
        vipIcon_->setTag(kVipIconTag);
        UIImageViewWebCache::addTargetForTouch(
            vipIcon_, base::bindWeak(this, [](KNNNewsFeedCellTitleControl& self, ui::TapGestureRecognizer&) {
                self.vipTapAction();
            }));
    } else {
        vipIcon_->setFrame(frame);
    }
    UIImageViewWebCache::setImageWithURL(vipIcon_, *url);
    addSubview(vipIcon_);
}

void KNNNewsFeedCellTitleControl::setTerminal(const std::shared_ptr<KNNCustomRichText>& terminal,
                                              const std::weak_ptr<KNNCustomRichLabelDelegate>& richLabelDelegate) {
    // Nothing needs hiding here, since initTimeLabel has already removed the previous item's line.
    if (!terminal) {
        return;
    }
    if (!terminalButton_) {
        terminalButton_ = KNNCustomRichLabel::create();
        auto manager = KCResManager::sharedInstance();
        terminalButton_->setBackgroundColor(gfx::Color::clearColor());
        terminalButton_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        terminalButton_->setTextColor(manager->colorForKey(kTimeStyleKey));
        terminalButton_->setFont(manager->fontForKey(kTimeStyleKey));
        terminalButton_->setLineSpace(5.0);
    }
    // Set on every call, not just on creation, because clearOldData drops the target between
    // items. A tap through this target reaches the header's delegate as terminalClicked, while the
    // label's own delegate is the one passed in.
    terminalButton_->addTarget(
        self(), base::bindWeak(this, [](KNNNewsFeedCellTitleControl& self) { self.terminalButtonAction(); }));
    terminalButton_->setDelegate(richLabelDelegate.lock());
    terminalButton_->setRichData(terminal->richData());
    // In a header with a name this is the same starting point as the time label's, so moving one
    // means moving the other.
    const double x = timeLabel_ ? timeLabel_->frame().x() : 0;
    const double y = titleCtl_ ? titleCtl_->frame().maxY() + 6 : 6;
    // One line: a client name that wraps past the time would run into the body under the header.
    const auto font = KCResManager::sharedInstance()->fontForKey(kTimeStyleKey);
    // A text 34 high in a font with a line height of 14 gets 14, and clipping cuts off the rest.
    // Without a font the full height is used.
    const double height = font ? std::min(terminal->height(), font->lineHeight()) : terminal->height();
    terminalButton_->setClipsToBounds(true);
    terminalButton_->setFrame({x, y, terminal->width(), height});
    addSubview(terminalButton_);
}

void KNNNewsFeedCellTitleControl::loadMyImage() {
    // An empty address is left out because initHeadView has already asked the server for it, and
    // that answer sets the picture itself.
    if (isLoadHeadImage_ || !headView_ || !newsFeedItem_ || newsFeedItem_->headUrl().empty()) {
        return;
    }
    if (usesPlainHeadUrl(newsFeedItem_->type())) {
        UIImageViewWebCache::setImageWithURL(headView_, newsFeedItem_->headUrl(), placeholder());
    } else {
        headView_->setNewsFeedHeadImageWithResetURL(newsFeedItem_->headUrl(), {}, placeholder(), nullptr, nullptr);
    }
}

// Stops only the picture download. A pending question for a missing address goes on and can still
// fill in the item. The loaded flag is untouched, so loadMyImage can start again.
void KNNNewsFeedCellTitleControl::cancelLoadMyImage() {
    if (headView_) {
        UIImageViewWebCache::cancelCurrentImageLoad(*headView_);
    }
}

// Reads again the colours and fonts that the subviews took on creation, and sets the time icon
// anew. Frames and the head picture are left until the next build.
void KNNNewsFeedCellTitleControl::changeSkin() {
    setTitleCtlProperty();
    if (timeLabel_) {
        auto manager = KCResManager::sharedInstance();
        timeLabel_->setTextColor(manager->colorForKey(kTimeStyleKey));
        timeLabel_->setFont(manager->fontForKey(kTimeStyleKey));
        if (newsFeedItem_) {
            timeLabel_->setIcon(std::string(timeIconForType(newsFeedItem_->type())), newsFeedItem_->time());
        }
    }
    if (terminalButton_) {
        auto manager = KCResManager::sharedInstance();
        terminalButton_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
        terminalButton_->setTextColor(manager->colorForKey(kTimeStyleKey));
        terminalButton_->setFont(manager->fontForKey(kTimeStyleKey));
    }
}

// The argument is ignored on purpose of effect: whether the row lights up or goes dark, head and
// name end up unhighlighted.
void KNNNewsFeedCellTitleControl::setHighted(bool highlighted) {
    (void)highlighted;
    if (headView_) {
        headView_->setHighlighted(false);
    }
    if (titleCtl_) {
        titleCtl_->nameBtn()->setHighlighted(false);
    }
}

// Cuts the client line off from taps until setTerminal attaches the target again.
void KNNNewsFeedCellTitleControl::clearOldData() {
    if (terminalButton_) {
        terminalButton_->clearTarget();
    }
}

// These lists are separate from the cell table, so a new type code may need an entry in both. The
// two also group codes differently: 8001 is drawn by the share link cell there but gets the
// advertisement icon here. A code listed nowhere, such as 504, gets the plain time icon.
std::string_view KNNNewsFeedCellTitleControl::timeIconForType(int32_t type) {
    if (listed({102,  103,  104,  107,  110,  111,  2003, 2004, 2005, 2006, 2009,
                3801, 3802, 3803, 3804, 8020, 8022, 8025, 8027, 8029, 65531},
               type)) {
        return "news_status_share_img";
    }
    if (listed({501, 2015}, type)) {
        return "news_feed_type_update_head";
    }
    if (type == 580) {
        return "news_voice_status";
    }
    if (listed({601, 2012}, type)) {
        return "news_feed_blog_image";
    }
    if (listed({701, 709, 710, 2013, 8024, 8026, 8028, 65529}, type)) {
        return "news_feed_type_photo";
    }
    if (listed({1101, 1104, 1105}, type)) {
        return "news_status_location_img";
    }
    if (type == 2002) {
        return "news_feed_type_update_public";
    }
    if (type >= 8001 && type <= 8004) {
        return "news_feed_advertisement";
    }
    if (listed({8197, 8201}, type)) {
        return "news_application_time_img";
    }
    return "news_status_time_img";
}

// The delegate is held weakly, so a tap that arrives after it has gone is dropped. The three
// methods below follow the same rule.
void KNNNewsFeedCellTitleControl::headerClick() {
    if (auto delegate = delegate_.lock()) {
        delegate->headClicked();
    }
}

void KNNNewsFeedCellTitleControl::vipTapAction() {
    if (auto delegate = delegate_.lock()) {
        delegate->vipIconTap();
    }
}

void KNNNewsFeedCellTitleControl::terminalButtonAction() {
    if (auto delegate = delegate_.lock()) {
        delegate->terminalClicked();
    }
}

void KNNNewsFeedCellTitleControl::nameButtonAction(int64_t userId) {
    if (auto delegate = delegate_.lock()) {
        delegate->nameClicked(userId);
    }
}

// Darkens the picture while a finger is down. The overlay is not kept in a field; its tag is how
// removePress finds it.
void KNNNewsFeedCellTitleControl::touchBeginWithHeaderView(KNCatalogHeaderView& view) {
    auto press = ui::View::create(view.bounds());
    press->setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
    press->setTag(kPressTag);
    view.addSubview(press);
}

// Lifting the finger outside the head clears the overlay just the same. The click is not decided
// here but by the tap target on the head view.
void KNNNewsFeedCellTitleControl::touchEndWithHeaderView(KNCatalogHeaderView& view, bool isInside) {
    (void)isInside;
    (void)view;
    removePress();
}

void KNNNewsFeedCellTitleControl::touchCancelWithHeaderView(KNCatalogHeaderView& view) {
    (void)view;
    removePress();
}

void KNNNewsFeedCellTitleControl::removePress() {
    // There is no press view until an item with a head has been built.
    if (!pressView_) {
        return;
    }
    for (const auto& subview : pressView_->subviews()) {
        if (subview->tag() == kPressTag) {
            subview->removeFromSuperview();
        }
    }
}
