/*
 * Builds the header of a feed record, with head picture, name, time, VIP icon, add button and
 * terminal text, and passes taps on to a delegate. create and resetWithFrame both end in build,
 * whose steps run in a fixed order because the time label and the VIP icon take their place from
 * the title control. A step makes its subview when first needed and updates it afterwards, so one
 * view can serve record after record. setTerminal comes after build, since it needs the time label
 * and build takes an earlier terminal label off the view.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGUserHeaderView.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHeadUrlRequest.h"

#include "core/Picwell/PWImageCache.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

#include <cmath>

namespace {

constexpr std::string_view kTimeKey = "_newsFeedTimeAndDeviceDescribe";
constexpr double kHeadSize = 35;

// Decides both whether the head is made and how far the name is indented, so the two stay in step.
bool showsHead(int32_t cellType) {
    return cellType == 2 || cellType == 3 || cellType == 4;
}

// Measures with the same bold 16 font that setTitleCtlProperty gives the name button. Change both
// together, or the title frame and the VIP icon's position no longer fit the name shown.
double boldNameWidth(const std::optional<std::string>& name) {
    return name ? gfx::TextMeasure::width(*name, gfx::Font::boldSystemFont(16)) : 0;
}

gfx::ImagePtr skinPicture(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

} // namespace

// The build steps call shared_from_this, which does not work inside a constructor, so the view is
// first owned by a shared_ptr and then built. A view made by the constructor alone has no
// subviews.
std::shared_ptr<MGUserHeaderView> MGUserHeaderView::create(const gfx::Rect& frame, std::shared_ptr<MNewsFeedItem> item,
                                                           int32_t cellType, int32_t operationType) {
    auto header = std::make_shared<MGUserHeaderView>(frame);
    header->newsFeedItem_ = std::move(item);
    header->feedCellType_ = cellType;
    header->build(operationType);
    header->setClipsToBounds(true);
    return header;
}

MGUserHeaderView::MGUserHeaderView(const gfx::Rect& frame) : ui::View(frame) {}

// The new frame goes in before build, because the title and add button are laid out from bounds().
// The loaded flag is cleared so that loadMyImage works for the new record, and the description
// text is emptied because build does not set it.
void MGUserHeaderView::resetWithFrame(const gfx::Rect& frame, std::shared_ptr<MNewsFeedItem> item, int32_t cellType,
                                      int32_t operationType) {
    setFrame(frame);
    feedCellType_ = cellType;
    isLoadHeadImage_ = false;
    newsFeedItem_ = std::move(item);
    if (titleCtl_) {
        titleCtl_->desLabel()->setText("");
    }
    build(operationType);
}

void MGUserHeaderView::build(int32_t operationType) {
    initHeadView();
    initTitleControl();
    initTimeLabel();
    initVipIcon();
    initPlusButton(operationType);
}

void MGUserHeaderView::initHeadView() {
    if (!showsHead(feedCellType_) || !newsFeedItem_) {
        return;
    }
    const auto self = std::static_pointer_cast<MGUserHeaderView>(shared_from_this());
    if (!headView_) {
        headView_ = KNUserHead::create({5, 6, kHeadSize, kHeadSize});
        headView_->setUserInteractionEnabled(true);
        headView_->setBackgroundColor(gfx::Color::clearColor());
        // The callback holds the header weakly, so it does not keep the header alive, and a tap
        // that comes after the header is gone does nothing.
        UIImageViewWebCache::addTargetForTouch(headView_, [weak = std::weak_ptr<MGUserHeaderView>(self)](auto&) {
            if (const auto header = weak.lock()) {
                header->headerClick();
            }
        });
        catalogView_ = std::make_shared<KNCatalogHeaderView>(gfx::Rect(0, 0, kHeadSize, kHeadSize));
        catalogView_->setBackgroundColor(gfx::Color::clearColor());
        catalogView_->setHeadDelegate(std::static_pointer_cast<KNCatalogHeaderViewDelegate>(self));
        headView_->addSubview(catalogView_);
    }
    // There are three cases: a cached picture is shown at once, a known but uncached URL shows the
    // placeholder until loadMyImage is called, and an unset URL starts a request for it.
    if (const auto& url = newsFeedItem_->headUrl()) {
        const std::string key = KNUserHead::getHeadUrl(*url);
        if (const auto cached = PWImageCache::sharedImageCache()->imageFromKey(key, false)) {
            headView_->setImage(cached);
            isLoadHeadImage_ = true;
        } else {
            headView_->setImage(skinPicture(kHeadPlaceholder));
        }
    } else {
        // Never filled: ask once for the member's head, and keep it in the record.
        headUrlRequest_ = KNNUserHeadUrlRequest::create();
        const std::weak_ptr<MGUserHeaderView> weak = self;
        const auto item = newsFeedItem_;
        // The record is held strongly, so the URL is stored even when the header is gone. The
        // comparison covers reuse: if the view moved from record A to record B before the reply, A
        // gets its URL and the view keeps B's picture.
        headUrlRequest_->setOnCompletion([weak, item](const base::Value& reply) {
            const auto header = weak.lock();
            // A reply without the field stores an empty text, which still counts as set, so later
            // builds do not ask again.
            item->setHeadUrl(std::string(reply["head_url"].asString().value_or("")));
            if (header && header->newsFeedItem_ == item) {
                header->headView_->setImageWithResetURL(*item->headUrl(), {kHeadSize, kHeadSize},
                                                        skinPicture(kHeadPlaceholder));
            }
        });
        // A failed request leaves the record's URL unset, so the next build for that record asks
        // again.
        headUrlRequest_->setOnError(base::bindWeak(weak, [](MGUserHeaderView& header, const KCError&) {
            header.headView_->setImage(skinPicture(kHeadPlaceholder));
        }));
        // Sent last, once both handlers are in place to take the outcome.
        headUrlRequest_->getHeadUrlByUserId(newsFeedItem_->userId());
    }
    addSubview(headView_);
}

void MGUserHeaderView::initTitleControl() {
    // Two cell types are in play: the record's own feedCellType() decides whether there is a title
    // and whether the name can be tapped, while the view's feedCellType_ decides on the head and
    // the indent.
    if (!newsFeedItem_ || newsFeedItem_->feedCellType() == 1) {
        return;
    }
    const double nameWidth = boldNameWidth(newsFeedItem_->userName());
    // With a head, which spans x 5 to 40, the name starts 6 points to its right at 46; without one
    // it starts at 11.
    const double x = showsHead(feedCellType_) ? 46 : 11;
    const gfx::Rect frame{x, 6, nameWidth, 16};
    if (!titleCtl_) {
        const auto self = std::static_pointer_cast<MGUserHeaderView>(shared_from_this());
        // The last argument is the width left beside the name: a view 320 wide with a head gives
        // 320 - 46 - 40 - 10 = 224.
        titleCtl_ = KNNTitleControl::create(frame, self, static_cast<int32_t>(bounds().width() - x - 40 - 10));
        if (newsFeedItem_->feedCellType() == 0) {
            titleCtl_->nameBtn()->setUserInteractionEnabled(false);
        }
        titleCtl_->nameBtn()->setContentMode(ui::ContentMode::Left);
        titleCtl_->setTitleControlDelegate(std::static_pointer_cast<KNNTitleControlDelegate>(self));
    } else {
        titleCtl_->setFrame(frame);
    }
    titleCtl_->setUserId(newsFeedItem_->userId());
    titleCtl_->setName(newsFeedItem_->userName().value_or(""), nameWidth, std::nullopt);
    setTitleCtlProperty();
}

// Kept apart from initTitleControl so that changeSkin can run it again. There may be no title
// control yet, as for a record of cell type 1, and then nothing happens.
void MGUserHeaderView::setTitleCtlProperty() {
    if (!titleCtl_) {
        return;
    }
    const auto skin = KCResManager::sharedInstance();
    const auto& button = titleCtl_->nameBtn();
    button->setBackgroundColor(gfx::Color::clearColor());
    button->setBackgroundImage(skin->imageForKey("news_feed_link_bg"), ui::ControlStateHighlighted);
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(16));
    // A skin without this colour leaves the label's present colour in place.
    if (const auto color = skin->colorForKey("_newsFeedPersonName")) {
        button->titleLabel()->setTextColor(*color);
    }
    // For a record of cell type 0 the name is plain text: the button is disabled and takes a
    // colour of its own.
    if (newsFeedItem_ && newsFeedItem_->feedCellType() == 0) {
        button->setEnabled(false);
        button->setTitleColor(skin->colorForKey("_newsFeedSelfStatus"));
    }
}

void MGUserHeaderView::initTimeLabel() {
    if (!timeLabel_) {
        timeLabel_ = std::make_shared<KNNTimeLabel>();
        setTimeLabelProperty();
    }
    if (!timeData_) {
        timeData_ = std::make_shared<KNNTimeData>();
    }
    // The time must be set before the frame is worked out, because the label's size comes from the
    // icon and time frames in timeData_.
    timeData_->setTime(newsFeedItem_ ? newsFeedItem_->time() : 0);
    const double x = titleCtl_ ? titleCtl_->frame().x() : 0;
    // Below a title at y 6 with height 16, the label starts at 6 + 16 + 6 = 28; without a title it
    // starts at x 0, y 6.
    const double y = titleCtl_ ? titleCtl_->frame().y() + titleCtl_->frame().height() + 6 : 6;
    timeLabel_->setFrame({x, y, timeData_->iconFrame().width() + KNNTimeData::kGap + timeData_->timeFrame().width(),
                          timeData_->timeFrame().height()});
    if (newsFeedItem_) {
        timeLabel_->setIcon(std::string(timeIconForType(newsFeedItem_->type())), timeData_);
    }
    addSubview(timeLabel_);
    // A terminal label still on the view belongs to the previous build. It is taken off but kept,
    // and setTerminal adds it again if the record has a terminal text.
    if (terminalButton_) {
        terminalButton_->removeFromSuperview();
    }
}

void MGUserHeaderView::setTimeLabelProperty() {
    const auto skin = KCResManager::sharedInstance();
    timeLabel_->setTextColor(skin->colorForKey(kTimeKey));
    timeLabel_->setFont(skin->fontForKey(kTimeKey));
}

// Ranges are tested first and single types after them; no type in the switch lies in a range, so
// the order does not change the result. For example, 2004 gets the share icon from the range, 2009
// gets it from the switch, and an unlisted type such as 2007 gets the plain time icon.
std::string_view MGUserHeaderView::timeIconForType(int32_t type) {
    if ((type >= 2003 && type <= 2006) || (type >= 3801 && type <= 3804)) {
        return "news_status_share_img";
    }
    if (type >= 8001 && type <= 8004) {
        return "news_feed_advertisement";
    }
    switch (type) {
    case 102:
    case 103:
    case 104:
    case 107:
    case 110:
    case 111:
    case 2009:
    case 8025:
    case 8027:
    case 8029:
    case 65531:
        return "news_status_share_img";
    case 701:
    case 709:
    case 710:
    case 2013:
    case 8024:
    case 8026:
    case 8028:
    case 65529:
        return "news_feed_type_photo";
    case 501:
    case 2015:
        return "news_feed_type_update_head";
    case 2002:
        return "news_feed_type_update_public";
    case 580:
        return "news_voice_status";
    case 601:
    case 2012:
        return "news_feed_blog_image";
    case 1101:
    case 1104:
    case 1105:
        return "news_status_location_img";
    default:
        return "news_status_time_img";
    }
}

void MGUserHeaderView::initVipIcon() {
    const std::optional<std::string> url = newsFeedItem_ ? newsFeedItem_->vipIconUrl() : std::nullopt;
    // Without a URL an existing icon is shrunk to an empty frame instead of being removed, and the
    // next record with a URL gives it its size back.
    if (!url || url->empty()) {
        if (vipIcon_) {
            vipIcon_->setFrame({});
        }
        return;
    }
    const auto title = titleCtl_ ? titleCtl_->nameBtn()->titleForState(ui::ControlStateNormal) : std::nullopt;
    // The width is measured from the title the button holds now, so initTitleControl must have run
    // for this record. A title at x 46 with a name 60 wide puts the icon at 46 + 60 + 4 = 110.
    const double x = (titleCtl_ ? titleCtl_->frame().x() : 0) + boldNameWidth(title) + 4;
    const double y = (titleCtl_ ? titleCtl_->frame().y() : 0) + 2;
    if (!vipIcon_) {
        vipIcon_ = std::make_shared<ui::ImageView>();
        vipIcon_->setClipsToBounds(true);
        vipIcon_->setUserInteractionEnabled(true);
        vipIcon_->setTag(KNNTitleControl::kVipIconTag);
        const std::weak_ptr<MGUserHeaderView> weak = std::static_pointer_cast<MGUserHeaderView>(shared_from_this());
        UIImageViewWebCache::addTargetForTouch(vipIcon_, base::bindWeak(weak, [](MGUserHeaderView& header, auto&) {
                                                   header.tell([](MGUserHeaderViewDelegate& d) { d.vipIconTap(); });
                                               }));
    }
    vipIcon_->setFrame({x, y, 35, 13});
    UIImageViewWebCache::setImageWithURL(vipIcon_, *url);
    addSubview(vipIcon_);
}

void MGUserHeaderView::initPlusButton(int32_t operationType) {
    // The button is only hidden here, so a later record that needs it finds it ready; the
    // setHidden(false) below undoes this.
    if (operationType == 0 || feedCellType_ == 3) {
        if (plusButton_) {
            plusButton_->setHidden(true);
        }
        return;
    }
    // In a view 320 wide the button spans x 277 to 317. The frame is worked out on each call
    // because a reset may have changed the width.
    const gfx::Rect frame{bounds().width() - 43, 1, 40, 40};
    if (!plusButton_) {
        plusButton_ = ui::Button::create(frame);
        plusButton_->setImage(skinPicture("news_feed_cell_title_add_icon"));
        plusButton_->setImageEdgeInsets({0, 0, -2, 0});
        plusButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
            tell([](MGUserHeaderViewDelegate& d) { d.plusButtonClicked(); });
        });
    }
    plusButton_->setFrame(frame);
    plusButton_->setHidden(false);
    addSubview(plusButton_);
}

// A null terminal changes nothing, and the label then stays off the view as initTimeLabel left it.
// Colours and fonts are set once when the label is made; delegate, text and frame are set on each
// call because they can differ between records.
void MGUserHeaderView::setTerminal(const std::shared_ptr<KNNCustomRichText>& terminal,
                                   const std::shared_ptr<KNNCustomRichLabelDelegate>& delegate) {
    if (!terminal) {
        return;
    }
    if (!terminalButton_) {
        const auto skin = KCResManager::sharedInstance();
        terminalButton_ = KNNCustomRichLabel::create();
        terminalButton_->setBackgroundColor(gfx::Color::clearColor());
        terminalButton_->setHighlightBgColor(skin->colorForKey("_customTextHighlightBgColor"));
        terminalButton_->setTextColor(skin->colorForKey(kTimeKey));
        terminalButton_->setFont(skin->fontForKey(kTimeKey));
        terminalButton_->setLineSpace(5);
        const std::weak_ptr<MGUserHeaderView> weak = std::static_pointer_cast<MGUserHeaderView>(shared_from_this());
        terminalButton_->addTarget(shared_from_this(), base::bindWeak(weak, [](MGUserHeaderView& header) {
                                       header.tell([](MGUserHeaderViewDelegate& d) { d.terminalClicked(); });
                                   }));
    }
    terminalButton_->setDelegate(delegate);
    terminalButton_->setRichData(terminal->richData());
    // The same rule as in initTimeLabel, so both labels start at the same height; change the two
    // together.
    const double y = titleCtl_ ? titleCtl_->frame().y() + titleCtl_->frame().height() + 6 : 6;
    terminalButton_->setFrame({timeLabel_->frame().x(), y, terminal->width(), terminal->height()});
    addSubview(terminalButton_);
}

// Loads the picture that initHeadView left as a placeholder. It does nothing when the cache
// already supplied the picture, or while the URL is unset, because the reply to the URL request
// then sets the picture itself.
void MGUserHeaderView::loadMyImage() {
    if (isLoadHeadImage_ || !headView_ || !newsFeedItem_ || !newsFeedItem_->headUrl()) {
        return;
    }
    headView_->setImageWithResetURL(*newsFeedItem_->headUrl(), {kHeadSize, kHeadSize}, skinPicture(kHeadPlaceholder));
}

// Subviews hold the colours, fonts and pictures they were given, so a new skin shows only after
// these are fetched again. Call it on a built view, since build makes the time label used here.
void MGUserHeaderView::changeSkin() {
    setTitleCtlProperty();
    setTimeLabelProperty();
    if (newsFeedItem_) {
        timeLabel_->setIcon(std::string(timeIconForType(newsFeedItem_->type())), timeData_);
    }
}

// Shades the head with 40 percent black while it is pressed. The tag lets
// touchCancelWithHeaderView find the shade again, and switching off its interaction keeps it from
// taking the touches meant for the view below.
void MGUserHeaderView::touchBeginWithHeaderView(KNCatalogHeaderView& view) {
    auto pressed = ui::View::create(view.bounds());
    pressed->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.4));
    pressed->setTag(kPressedTag);
    pressed->setUserInteractionEnabled(false);
    view.addSubview(pressed);
}

// Only clears the shade, however the touch ended; the tap itself is reported by the touch target
// set on the head picture, through headerClick.
void MGUserHeaderView::touchEndWithHeaderView(KNCatalogHeaderView& view, bool) {
    touchCancelWithHeaderView(view);
}

void MGUserHeaderView::touchCancelWithHeaderView(KNCatalogHeaderView& view) {
    if (const auto pressed = view.viewWithTag(kPressedTag)) {
        pressed->removeFromSuperview();
    }
}

// Called by the title control, whose delegate is this header; the user id it gives is passed on
// unchanged.
void MGUserHeaderView::nameButtonAction(int64_t userId) {
    tell([userId](MGUserHeaderViewDelegate& d) { d.nameClicked(userId); });
}

void MGUserHeaderView::headerClick() {
    tell([](MGUserHeaderViewDelegate& d) { d.headClicked(); });
}
