/*
 * Draws one row of the notice lists and handles its left swipe to delete. setData discards the
 * previous detail view and builds a new one for the item's type; the parts that later code needs
 * are tagged and looked up by tag, because they are rebuilt with each item. A pan past the swipe
 * width narrows the detail view and slides in the delete button, and isEditing_ records that open
 * state for the pan, dismissal and delete paths. Button taps, deletion and swipe progress are
 * passed to the delegate. Cells come from create, since the constructor builds no subviews.
 */
#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ActivityIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kHeadSide = 35;
constexpr double kRedDotSide = 15;

gfx::ImagePtr skinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

std::shared_ptr<ui::Label> makeLabel(const gfx::Rect& frame, std::string_view skinKey, const std::string& text) {
    auto label = ui::Label::create(frame);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(gfx::TextAlignment::Left);
    KCResManager::sharedInstance()->setLabel(label.get(), skinKey);
    label->setText(text);
    return label;
}

// isLongMessage measures with this font for both the row height and the notice label's height, so
// the two agree. Without a skin font, the 15 point system font stands in.
gfx::Font mainFont() {
    return KCResManager::sharedInstance()->fontForKey("4ListMainLabel").value_or(gfx::Font::systemFont(15));
}

} // namespace

std::shared_ptr<KNMessageNotifyTableItemCell> KNMessageNotifyTableItemCell::create(std::string reuseIdentifier) {
    // build runs after make_shared because setDirection calls shared_from_this, which needs an
    // owning pointer that does not exist inside the constructor.
    auto cell =
        std::make_shared<KNMessageNotifyTableItemCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->build();
    return cell;
}

KNMessageNotifyTableItemCell::KNMessageNotifyTableItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void KNMessageNotifyTableItemCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::rgb255(240, 240, 240));
    headImageView_ = KNUserHead::create({10, 10, kHeadSide, kHeadSide});
    headImageView_->setUserInteractionEnabled(true);
    contentView()->addSubview(headImageView_);
    detailView_ = ui::View::create({kDetailX, 0, kDetailWidth, frame().height()});
    contentView()->addSubview(detailView_);

    deleteButton_ = ui::Button::create();
    deleteButton_->setImage(skinImage("system_del_button"));
    deleteButton_->setImage(skinImage("system_del_button_hl"), ui::ControlStateHighlighted);
    deleteButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNMessageNotifyTableItemCell& self, ui::Control&) { self.computeDelete(); }));
    setDirection(0);
}

void KNMessageNotifyTableItemCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    headImageView_->setBackgroundColor(gfx::Color::clearColor());
    // The present width is kept, so a layout pass during a swipe does not undo the narrowing; the
    // height follows the cell.
    detailView_->setFrame({kDetailX, 0, detailView_->frame().width(), frame().height()});
}

// Any value but kNoSwipe arms the same one-finger pan, and a repeated call keeps the recognizer
// already there, so the cell never carries two.
void KNMessageNotifyTableItemCell::setDirection(int direction) {
    direction_ = direction;
    if (direction == kNoSwipe) {
        if (panGesture_) {
            removeGestureRecognizer(panGesture_);
            panGesture_.reset();
        }
        return;
    }
    if (panGesture_) {
        return;
    }
    panGesture_ = ui::PanGestureRecognizer::create();
    panGesture_->setMinimumNumberOfTouches(1);
    panGesture_->setMaximumNumberOfTouches(1);
    panGesture_->addTarget(this,
                           base::bindWeak(this, [](KNMessageNotifyTableItemCell& self, ui::GestureRecognizer& pan) {
                               self.handlePan(static_cast<ui::PanGestureRecognizer&>(pan));
                           }));
    panGesture_->setDelegate(std::static_pointer_cast<KNMessageNotifyTableItemCell>(shared_from_this()));
    addGestureRecognizer(panGesture_);
}

// --- Rows

std::shared_ptr<ui::Label> KNMessageNotifyTableItemCell::messageLabel() const {
    return std::dynamic_pointer_cast<ui::Label>(detailView_->viewWithTag(kFirstLineTag));
}

// buildRequest tags its button as either action or state, so on a request row one of these two
// lookups gives null; notice and birthday rows give null for both.
std::shared_ptr<ui::Button> KNMessageNotifyTableItemCell::actionButton() const {
    return std::dynamic_pointer_cast<ui::Button>(detailView_->viewWithTag(kActionButtonTag));
}

std::shared_ptr<ui::Button> KNMessageNotifyTableItemCell::stateButton() const {
    return std::dynamic_pointer_cast<ui::Button>(detailView_->viewWithTag(kStateButtonTag));
}

bool KNMessageNotifyTableItemCell::isLongMessage(const std::string& message) {
    return gfx::TextMeasure::sizeOfLine(message, mainFont()).width > kDetailWidth;
}

// These heights must leave room for what the build methods place: a short notice ends at 47 in a
// row of 59, a long one at 65 in 73, and a request with its usermessage line at 66 in 73.
double KNMessageNotifyTableItemCell::heightForItem(const KNMessageNotifyTableItem& item) {
    const bool longMessage = isLongMessage(item.message);
    switch (item.type) {
    case KNMessageNotifyTableItem::kFriendRequest:
    case KNMessageNotifyTableItem::kSuggestion:
        return longMessage ? 92 : 73;
    case KNMessageNotifyTableItem::kBirthday:
        return 59;
    default:
        return longMessage ? 73 : 59;
    }
}

void KNMessageNotifyTableItemCell::setData(const KNMessageNotifyTableItemPtr& item) {
    if (!item) {
        return;
    }
    // A reused cell may still show its delete button. Closing it comes before the detail view is
    // replaced, since it unhides parts and restores widths on the old view, and it tells the
    // delegate that deleting has ended.
    dismisslDelete();
    itemData_ = item;
    isEditing_ = false;
    setBackgroundView(ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("rn_common_cell_bg")));
    detailView_->removeFromSuperview();
    detailView_ = ui::View::create({kDetailX, 0, kDetailWidth, frame().height()});
    detailView_->setBackgroundColor(gfx::Color::clearColor());
    switch (item->type) {
    case KNMessageNotifyTableItem::kNotice:
        buildNotice(*detailView_, *item);
        break;
    case KNMessageNotifyTableItem::kBirthday:
        buildBirthday(*detailView_, *item);
        break;
    case KNMessageNotifyTableItem::kFriendRequest:
    case KNMessageNotifyTableItem::kSuggestion:
        buildRequest(*detailView_, *item);
        break;
    default:
        break;
    }
    contentView()->addSubview(detailView_);

    const auto placeholder = skinImage("main_head_profile");
    // The sources are tried in order: a non-empty headURL, then flexURL with a size of 70 by 70,
    // twice the head's side, then the placeholder alone.
    if (item->headURL && !item->headURL->empty()) {
        UIImageViewWebCache::setImageWithURL(headImageView_, *item->headURL, placeholder);
    } else if (item->flexURL) {
        headImageView_->setImageWithResetURL(*item->flexURL, {kHeadSide * 2, kHeadSide * 2}, placeholder);
    } else {
        headImageView_->setImage(placeholder);
    }
    if (!item->isProcessed) {
        if (!redDot_) {
            // The dot spans 26 to 41 across and 28 to 43 down, so it sits on the lower right
            // corner of the 35 wide head and sticks out by 6 and 8.
            redDot_ = ui::ImageView::create({26, 28, kRedDotSide, kRedDotSide});
            redDot_->setImage(skinImage("message_center_red_dot"));
        }
        headImageView_->addSubview(redDot_);
    } else if (redDot_) {
        redDot_->removeFromSuperview();
        redDot_.reset();
    }
}

void KNMessageNotifyTableItemCell::buildNotice(ui::View& detail, const KNMessageNotifyTableItem& item) {
    const std::string_view style = item.isProcessed ? "notifycenter_cell_processed_font" : "4ListMainLabel";
    // A short text takes 18 and a long one 36, so the time below starts at 33 or 51. The test has
    // to be the one heightForItem uses, or the text would not match its row.
    const double height = isLongMessage(item.message) ? 36 : 18;
    auto message = makeLabel({0, 10, kDetailWidth, height}, style, item.message);
    message->setNumberOfLines(0);
    message->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    message->setTag(kFirstLineTag);
    detail.addSubview(message);
    const double below = 10 + height + 5;
    auto icon = ui::ImageView::create({0, below + 1, 12, 12});
    icon->setImage(skinImage("notify_list_reply_icon"));
    detail.addSubview(icon);
    detail.addSubview(makeLabel({12, below, 217, 14}, "5ListViceLabel", item.messageDes));
}

void KNMessageNotifyTableItemCell::buildBirthday(ui::View& detail, const KNMessageNotifyTableItem& item) {
    // The name's width is capped at 100 so the cake stays beside it: a name 60 wide puts the cake
    // at 64, a very long one at 104.
    const double width = std::min(100.0, gfx::TextMeasure::sizeOfLine(item.message, mainFont()).width);
    auto message = makeLabel({0, 10, width, 18}, "4ListMainLabel", item.message);
    message->setTag(kFirstLineTag);
    detail.addSubview(message);
    auto cake = ui::ImageView::create({width + 4, 11, 15, 15});
    cake->setImage(skinImage("notify_list_birthday_icon"));
    detail.addSubview(cake);
    detail.addSubview(makeLabel({0, 29, kDetailWidth, 18}, "4ListMainLabel", item.messageDes));
}

void KNMessageNotifyTableItemCell::buildRequest(ui::View& detail, const KNMessageNotifyTableItem& item) {
    auto message = makeLabel({0, 10, 170, 18}, "4ListMainLabel", item.message);
    message->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    message->setTag(kFirstLineTag);
    detail.addSubview(message);
    // y marks the bottom of the lines so far. Without usermessage the extra line sits at 32; with
    // it, y becomes 46 and the line moves to 50.
    double y = 28;
    if (!item.usermessage.empty()) {
        auto words = makeLabel({0, y + 10, 165, 16}, "5ListViceLabel", item.usermessage);
        words->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
        detail.addSubview(words);
        y += 18;
    }
    auto extra = makeLabel({0, y + 4, 170, 16}, "5ListViceLabel", item.otherMessage);
    extra->setNumberOfLines(0);
    detail.addSubview(extra);

    const gfx::Rect area{112, 10, 120, 30};
    auto button = ui::Button::create(gfx::Rect{area.maxX() - kButtonWidth, area.y(), kButtonWidth, area.height()});
    if (item.dealOver != 0) {
        button->setTitle(KNMessageNotifyTableItem::dealOverTitle(item.dealOver));
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_30"));
        KCResManager::sharedInstance()->setButton(button.get(), "9ButtonLittle", false);
        button->setEnabled(false);
        button->setTag(kStateButtonTag);
        if (item.dealOver == 1) {
            auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
            spinner->setFrame({4, 7, 16, 16});
            spinner->startAnimating();
            button->addSubview(spinner);
        }
    } else {
        const bool accept = item.type == KNMessageNotifyTableItem::kFriendRequest;
        button->setTitle(std::string(accept ? "接受" : "加为好友"));
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30"));
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_blue_30_hl"),
                                   ui::ControlStateHighlighted);
        KCResManager::sharedInstance()->setButton(button.get(), "10ButtonLittleHightLight", false);
        button->setTag(kActionButtonTag);
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          base::bindWeak(this, [accept](KNMessageNotifyTableItemCell& self, ui::Control&) {
                              accept ? self.acceptButtonAction() : self.recommdButtonAction();
                          }));
    }
    // The title keeps a margin inside its button (and the spinner its own room), right-aligned in the area.
    const double inset = item.dealOver == 1 ? kSpinnerRoom : kTitleMargin;
    // The font must already be set by setButton, as the title is measured with it. The result lies
    // between kButtonWidth and 120, which requires kButtonWidth not to exceed 120; a width of 80
    // would put the button at x 152, ending at 232.
    const double width =
        std::clamp(std::ceil(gfx::TextMeasure::sizeOfLine(button->titleForState(ui::ControlStateNormal).value_or(""),
                                                          button->titleLabel()->font())
                                 .width) +
                       inset + kTitleMargin,
                   kButtonWidth, area.width());
    button->setFrame({area.maxX() - width, area.y(), width, area.height()});
    if (item.dealOver == 1) {
        // Unclamped, the width is the text plus kSpinnerRoom plus kTitleMargin. This left inset
        // leaves the text and one margin on either side, so a centred title begins right after the
        // spinner's room.
        button->setTitleEdgeInsets({0, kSpinnerRoom - kTitleMargin, 0, 0});
    }
    detail.addSubview(button);
}

void KNMessageNotifyTableItemCell::acceptButtonAction() {
    if (const auto screen = delegate()) {
        screen->confirmFriendsRequest(1, *this);
    }
}

void KNMessageNotifyTableItemCell::recommdButtonAction() {
    if (const auto screen = delegate()) {
        screen->confirmFriendsRequest(2, *this);
    }
}

// --- Swipe to delete

void KNMessageNotifyTableItemCell::showSwipeParts(bool shown) {
    for (int tag : {kExtraTag, kActionButtonTag, kStateButtonTag}) {
        if (const auto part = detailView_->viewWithTag(tag)) {
            part->setHidden(!shown);
        }
    }
}

bool KNMessageNotifyTableItemCell::shouldBegin(ui::GestureRecognizer& recognizer) {
    if (&recognizer != panGesture_.get()) {
        return true;
    }
    const gfx::Point translation = panGesture_->translationInView(superview().get());
    // The pan starts when the sideways move exceeds the vertical: 12 across and 5 down gives 2.4
    // and passes, 5 across and 12 down does not. A zero y is tested apart to avoid dividing by it,
    // and no movement at all is refused.
    if (translation.y == 0 ? std::abs(translation.x) > 0 : std::abs(translation.x) / std::abs(translation.y) > 1) {
        return true;
    }
    if (const auto screen = delegate()) {
        screen->delAllDelbuttons();
    }
    return false;
}

void KNMessageNotifyTableItemCell::handlePan(ui::PanGestureRecognizer& pan) {
    // The delegate calls below could release the last outside reference to this cell; this one
    // keeps it alive until the method returns.
    const auto keep = shared_from_this();
    const auto state = pan.state();
    if (state == ui::GestureRecognizerState::Began) {
        // A new pan first closes an open button, which also clears isEditing_, so the same pan can
        // open it again at its end.
        dismisslDelete();
        startPoint_ = pan.locationInView(this);
    } else if (state == ui::GestureRecognizerState::Ended) {
        endPoint_ = pan.locationInView(this);
        const bool birthday = itemData_ && itemData_->type == KNMessageNotifyTableItem::kBirthday;
        if (startPoint_.x - endPoint_.x >= kSwipeWidth && !birthday && !isEditing_) {
            // dismisslDelete restores this width, so it is saved before the view narrows.
            msgLabelWideth_ = detailView_->frame().width();
            // Rounding down keeps the button on whole points: a row of 59 gives 13, one of 73
            // gives 20.
            const double y = std::floor(frame().height() / 2 - 16);
            deleteButton_->setFrame({308, y, 0, 33});
            showSwipeParts(false);
            addSubview(deleteButton_);
            // The text is left at most 175 wide, while the button grows leftwards from 308 to 260
            // with its right edge fixed.
            const double narrow = std::min(msgLabelWideth_, 175.0);
            ui::View::animate(0.2, [this, y, narrow] {
                deleteButton_->setFrame({260, y, 48, 33});
                detailView_->setFrame({kDetailX, 0, narrow, detailView_->frame().height()});
                if (const auto first = detailView_->viewWithTag(kFirstLineTag)) {
                    first->setFrame({first->frame().x(), first->frame().y(), narrow, first->frame().height()});
                }
            });
            isEditing_ = true;
            if (const auto screen = delegate()) {
                screen->setIsDeleting(true);
            }
        }
    }
    const auto screen = delegate();
    if (!screen) {
        return;
    }
    // A leftward pan still under way stays with the cell; a move to the right, an end or a cancel
    // also goes to cellShouldNotifyToSuper. delCellDidAppear follows in either case.
    if (pan.translationInView(this).x >= 0 || state == ui::GestureRecognizerState::Ended ||
        state == ui::GestureRecognizerState::Cancelled) {
        screen->cellShouldNotifyToSuper(pan, *this);
    }
    screen->delCellDidAppear(*this);
}

void KNMessageNotifyTableItemCell::setRevealing(bool revealing) {
    if (revealing == revealing_) {
        return;
    }
    // Stored before the observers run, so one that reads the state sees the new value; an
    // unchanged value notifies no one.
    revealing_ = revealing;
    revealingObservers_.notify(
        [this](KNMessageNotifyTableItemCellRevealingObserver& observer) { observer.cellRevealingDidChange(*this); });
}

void KNMessageNotifyTableItemCell::dismisslDelete() {
    if (!isEditing_) {
        return;
    }
    showSwipeParts(true);
    const double width = msgLabelWideth_;
    const double y = deleteButton_->frame().y();
    ui::View::animate(
        0.2,
        [this, width, y] {
            deleteButton_->setFrame({318, y, 0, 33});
            detailView_->setFrame({kDetailX, 0, width, detailView_->frame().height()});
            if (const auto first = detailView_->viewWithTag(kFirstLineTag)) {
                first->setFrame({first->frame().x(), first->frame().y(), width, first->frame().height()});
            }
        },
        base::bindWeak(this, [](KNMessageNotifyTableItemCell& self, bool) {
            // A new swipe within the 0.2 seconds may have opened the row again, with isEditing_
            // set; its button must then stay.
            if (!self.isEditing_) {
                self.deleteButton_->removeFromSuperview();
            }
        }));
    isEditing_ = false;
    if (const auto screen = delegate()) {
        screen->setIsDeleting(false);
    }
}

// An open row is closed at once, without the animation of dismisslDelete, and the delegate hears
// that deleting mode is over before it gets cellShouldDelete.
void KNMessageNotifyTableItemCell::computeDelete() {
    if (isEditing_) {
        isEditing_ = false;
        deleteButton_->removeFromSuperview();
        showSwipeParts(true);
        if (const auto screen = delegate()) {
            screen->setIsDeleting(false);
        }
    }
    if (const auto screen = delegate()) {
        screen->cellShouldDelete(*this);
    }
}
