/*
 * Shows a feed item shared into a chat as a card, and opens that item on a tap. The numeric feed
 * type is first reduced to a group, and the group decides the card's size, the subviews setObject
 * builds and the frames layoutSubviews gives them. These three places share the same distances, so
 * a change to one has to be carried into the others. setObject rebuilds the card's content for
 * each object, while the resend button stays with the cell. On a tap the type itself, not the
 * group, picks the delegate call.
 */
#include "KNClasses/Chat/Dialogue/KSNewsFeedStatusCell.h"

#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"
#include "KNClasses/Chat/Dialogue/KSTextCell.h"

#include "KCCommon/KSToolHelper.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>

namespace {

bool KSNewsFeedStatusCellHolds(std::initializer_list<int32_t> types, int32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Measures with the card's own font size, the one addStyledLabel sets, so that the result fits the
// labels drawn later.
gfx::Size KSNewsFeedStatusCellMeasure(const std::string& text, int maxWidth) {
    return KSToolHelper::sharedInstance().calculateSize(text, maxWidth,
                                                        static_cast<int>(KSNewsFeedStatusSendCell::kFontSize));
}

// The fallback applies when the skin has no colour for the key.
gfx::Color KSNewsFeedStatusCellSkinColor(std::string_view key, gfx::Color fallback) {
    return KCResManager::sharedInstance()->colorForKey(key).value_or(fallback);
}

} // namespace

// --- The base

KSNewsFeedStatusCell::Group KSNewsFeedStatusCell::groupOfType(int32_t type) {
    // The lists do not overlap, so the order of the checks does not matter. A type in none of
    // them, 0 included, ends as Other; 2012 for instance gives Blog and 2005 gives Link. A new
    // type has to be added here, or it gets the fixed card of Other.
    if (KSNewsFeedStatusCellHolds({701, 8024, 2038, 709, 2013, 103, 8025, 8027, 8029, 104, 2035, 2036, 2009, 2004},
                                  type)) {
        return Group::Photo;
    }
    if (KSNewsFeedStatusCellHolds({601, 2012, 2032, 102, 2003}, type)) {
        return Group::Blog;
    }
    if (KSNewsFeedStatusCellHolds({503, 504, 2108, 2109}, type)) {
        return Group::Status;
    }
    if (type == 2005 || type == 107) {
        return Group::Link;
    }
    if (type == 2006 || type == 110) {
        return Group::Video;
    }
    return Group::Other;
}

std::optional<std::string> KSNewsFeedStatusCell::contentForElement(const KSMessageContentElement* element) {
    // A null element or one of another kind yields no text, the same as a shared item whose
    // content is absent.
    const auto* shared = dynamic_cast<const KSNewsFeedStatusElement*>(element);
    return shared ? shared->statusContent : std::nullopt;
}

// Null when the cell has no message or when the first element is not a shared feed item; callers
// check for this before they touch the card.
std::shared_ptr<KSNewsFeedStatusElement> KSNewsFeedStatusCell::element() const {
    const auto message = item();
    return message ? std::dynamic_pointer_cast<KSNewsFeedStatusElement>(message->firstElement()) : nullptr;
}

// --- The card

double KSNewsFeedStatusSendCell::textHeight(const std::optional<std::string>& text) {
    // The text is parsed before it is measured, as it is in setObject before display, so both work
    // on the same characters.
    const gfx::Size size =
        KSNewsFeedStatusCellMeasure(KSNewsFeedStatusElement::getParsedContent(text.value_or("")), kMaxTextWidth);
    // An empty measurement becomes 1 and not 0, so a Blog card without text is 76 high and a
    // Status card 53.
    return size.width == 0 && size.height == 0 ? 1 : size.height;
}

gfx::Size KSNewsFeedStatusSendCell::internalContentSizeForMessage(const KSChatMessage& message) {
    const auto elements = message.elements();
    const auto* last = elements.empty() ? nullptr : dynamic_cast<const KSNewsFeedStatusElement*>(elements.back().get());
    // With no elements, or a last element of another kind, the type counts as 0, which leads to
    // the default size below.
    const Group group = groupOfType(last ? last->fromNewsFeedType : 0);
    const std::optional<std::string> content = last ? last->statusContent : std::nullopt;
    switch (group) {
    case Group::Photo:
        // Follows from the layout: the picture is 187 wide with 10 on either side, and starts at
        // 42 with a height of 140 and 10 below it, which makes 207 by 192.
        return {207, 192};
    case Group::Blog:
        // The 75 is the body's start at 42, the title's 16, a gap of 7 and 10 below the text; a
        // text 40 high gives a card of 115.
        return {220, textHeight(content) + 75};
    case Group::Status:
        // Without a title only the start at 42 and the 10 below remain, hence 52.
        return {220, textHeight(content) + 52};
    default:
        // Link, Video and Other: the start at 42, a picture of 80 and 10 below give 132, whatever
        // the length of the text.
        return {220, 132};
    }
}

double KSNewsFeedStatusSendCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    const auto row = std::dynamic_pointer_cast<KSChatMessageRow>(object);
    // A row without a message still gets a height, that of the default 220 by 132 card.
    return row && row->message() ? rowHeight(*row->message(), false) : cellHeight(contentInsets(), {220, 132}, false);
}

base::Value KSNewsFeedStatusSendCell::likeInfo(const KSNewsFeedStatusElement& element) {
    // A missing gid travels as an empty text, so the receiving page reads "not liked" rather than nothing.
    return base::Value(base::Dictionary{{"gid", base::Value(element.goodId.value_or(""))},
                                        {"is_like", base::Value(static_cast<int64_t>(element.isLike))},
                                        {"like_count", base::Value(element.likeCount)}});
}

// The style passed in is ignored; the base gets Default.
KSNewsFeedStatusSendCell::KSNewsFeedStatusSendCell(ui::TableViewCellStyle /*style*/, const std::string& reuseIdentifier)
    : KSNewsFeedStatusCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

KSNewsFeedStatusSendCell::~KSNewsFeedStatusSendCell() {
    // tap_ stays null until setObject has met a shared item, so a cell that never showed one has
    // nothing to remove.
    if (tap_) {
        internalContentView()->removeGestureRecognizer(tap_);
    }
}

void KSNewsFeedStatusSendCell::addBubbleImage(bool isSend) {
    KSBubbleImage::apply(*bubbleImageView(), isSend ? "chat_cell_mapcard_send" : "chat_cell_mapcard_receive",
                         isSend ? "chat_cell_send_press" : "chat_cell_receive_press");
}

void KSNewsFeedStatusSendCell::addClick() {
    // One recogniser at a time: a reused cell must open the item once per tap.
    if (tap_) {
        internalContentView()->removeGestureRecognizer(tap_);
    }
    // The recogniser lives in the cell's own view; the destructor takes it away.
    tap_ = ui::TapGestureRecognizer::create([this](ui::TapGestureRecognizer&) { showGroupInfo(); });
    internalContentView()->addGestureRecognizer(tap_);
    internalContentView()->setUserInteractionEnabled(true);
}

// Adds the label without a frame; layoutSubviews positions it later through the member that keeps
// the returned pointer.
std::shared_ptr<ui::StyledLabel> KSNewsFeedStatusSendCell::addStyledLabel(const std::string& text, gfx::Color color) {
    auto label = ui::StyledLabel::create();
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(color);
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setFont(gfx::Font::systemFont(kFontSize));
    label->setStyledText(KSTextCell::styledTextForContent(text, true));
    internalContentView()->addSubview(label);
    return label;
}

void KSNewsFeedStatusSendCell::addCutLine() {
    cutLineView_ = ui::View::create();
    cutLineView_->setBackgroundColor(
        KSNewsFeedStatusCellSkinColor("newsFeedCellCutlineView", gfx::Color::rgb255(220, 220, 220)));
    internalContentView()->addSubview(cutLineView_);
}

void KSNewsFeedStatusSendCell::addImageView(const std::string& url) {
    newsFeedImageView_ = ui::ImageView::create();
    newsFeedImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill can draw past the frame, so the picture has to be clipped to it.
    newsFeedImageView_->setClipsToBounds(true);
    internalContentView()->addSubview(newsFeedImageView_);
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("feed_to_talk_default");
    if (url.empty()) {
        newsFeedImageView_->setImage(placeholder);
    } else {
        UIImageViewWebCache::setImageWithURL(newsFeedImageView_, url, placeholder);
    }
}

void KSNewsFeedStatusSendCell::addIconImage(std::string_view name) {
    iconImageView_ = ui::ImageView::create();
    iconImageView_->setBackgroundColor(gfx::Color::clearColor());
    const auto image = KCResManager::sharedInstance()->imageForKey(name);
    // A skin without the image leaves the icon view empty instead of calling stretchable on null.
    iconImageView_->setImage(image ? image->stretchable(0, 0) : nullptr);
    internalContentView()->addSubview(iconImageView_);
}

void KSNewsFeedStatusSendCell::addImageIconLabel(const std::string& text) {
    imageIconLabel_ = ui::Label::create();
    const gfx::Size measured = KSNewsFeedStatusCellMeasure(text, 100);
    // Text that measures as nothing still gets a badge 45 wide; other text takes its measured
    // width, with 100 as the limit passed to the measurement.
    const double width = measured.width == 0 && measured.height == 0 ? 45 : measured.width;
    imageIconLabel_->setFrame({{0, 0}, {width, 20}});
    imageIconLabel_->setFont(gfx::Font::systemFont(kFontSize));
    imageIconLabel_->setTextColor(KSNewsFeedStatusCellSkinColor("newsFeedAlertAlbumCount", gfx::Color::whiteColor()));
    imageIconLabel_->layer()->setCornerRadius(5);
    imageIconLabel_->setTextAlignment(gfx::TextAlignment::Center);
    imageIconLabel_->setBackgroundColor(gfx::Color::rgba(0, 0, 0, 0.6));
    imageIconLabel_->setText(text);
    // The badge is a child of the picture, so addImageView has to run first; without a picture the
    // badge is created but not shown.
    if (newsFeedImageView_) {
        newsFeedImageView_->addSubview(imageIconLabel_);
    }
}

void KSNewsFeedStatusSendCell::setObject(const KSObjectPtr& object) {
    // The list is copied, so removing views in the loop does not change what is being walked.
    const auto subviews = internalContentView()->subviews();
    for (const auto& view : subviews) {
        view->removeFromSuperview();
    }
    // The members have to be cleared along with the views: layoutSubviews takes a non-null member
    // as part of the current card, and the next item may belong to a group without a title, icon
    // or badge.
    descriptionLabel_ = titleLabel_ = nameLabel_ = nullptr;
    cutLineView_ = nullptr;
    newsFeedImageView_ = iconImageView_ = nullptr;
    imageIconLabel_ = nullptr;
    KSNewsFeedStatusCell::setObject(object);
    const auto shared = element();
    // With no shared item the cell stays emptied, and layoutSubviews stops at the same check.
    if (!shared) {
        return;
    }
    const int32_t type = shared->fromNewsFeedType;
    const Group group = groupOfType(type);
    addBubbleImage(shared->isSend());
    addClick();
    // Made at most once and only when a sent item comes up, then kept for the objects that follow.
    if (shared->isSend() && !resendButton_) {
        resendButton_ = loadResendButton();
    }
    nameLabel_ = addStyledLabel(KSNewsFeedStatusElement::getTitle(shared->fromNewsFeedUserName, type),
                                gfx::Color::rgb255(90, 90, 90));
    // Of the groups, only Blog has a title line of its own, in addition to the name line above the
    // cut line.
    if (group == Group::Blog) {
        titleLabel_ = addStyledLabel(KSNewsFeedStatusElement::getParsedContent(shared->statusTitle.value_or("")),
                                     gfx::Color::rgb255(58, 147, 221));
    }
    addCutLine();
    const std::string photoUrl = shared->photoUrl.value_or("");
    if (group == Group::Link || group == Group::Video) {
        // The picture goes in before the icon, so the icon lies on top of it.
        addImageView(photoUrl);
        addIconImage(group == Group::Link ? "feed_to_talk_link" : "feed_to_talk_video");
    } else if (group == Group::Photo) {
        addImageView(photoUrl);
        if (isAlbumType(type)) {
            // For album types the content text becomes the badge on the picture, which is one
            // reason the Photo group gets no description below.
            addImageIconLabel(shared->statusContent.value_or(""));
        }
    }
    // Tests for presence, not for emptiness: an empty text still creates a label, which the Blog
    // and default branches then lay out with height 0.
    if (group != Group::Photo && shared->statusContent) {
        descriptionLabel_ = addStyledLabel(KSNewsFeedStatusElement::getParsedContent(*shared->statusContent),
                                           gfx::Color::rgb255(144, 144, 144));
    }
}

void KSNewsFeedStatusSendCell::layoutSubviews() {
    KSNewsFeedStatusCell::layoutSubviews();
    const auto shared = element();
    if (!shared) {
        return;
    }
    const double width = internalContentView()->bounds().size.width;
    const Group group = groupOfType(shared->fromNewsFeedType);
    // Leaves 10 on each side, so a card 220 wide has 200 for text.
    const double textWidth = width - 20;
    // The measured text, none for an empty one.
    const auto textHeightOf = [](const std::optional<std::string>& text) {
        // Differs from textHeight on purpose of layout: an empty text takes 0 here, not the 1 used
        // for the card's size.
        return text && !text->empty() ? textHeight(text) : 0.0;
    };
    if (nameLabel_) {
        nameLabel_->setFrame({{10, 5}, {group == Group::Photo ? 187 : textWidth, 17}});
    }
    // The name line's top of 5 plus its height of 17. The cut line therefore lies at 32 and the
    // body starts at 42, the figure built into the sizes of internalContentSizeForMessage.
    const double nameBottom = 22;
    if (cutLineView_) {
        cutLineView_->setFrame({{5, nameBottom + 10}, {width - 10, 1}});
    }
    const double bodyTop = nameBottom + 20;
    switch (group) {
    case Group::Photo:
        if (newsFeedImageView_) {
            newsFeedImageView_->setFrame({{10, bodyTop}, {187, 140}});
        }
        if (imageIconLabel_) {
            // These are coordinates inside the picture, the badge's parent: 110 plus the badge's
            // height of 20 ends at 130, 10 above the lower edge of the 140-high picture. The width
            // measured in addImageIconLabel is kept.
            imageIconLabel_->setFrame({{10, 110}, imageIconLabel_->frame().size});
        }
        break;
    case Group::Link:
    case Group::Video: {
        const gfx::Rect picture{{10, bodyTop}, {80, 80}};
        if (newsFeedImageView_) {
            newsFeedImageView_->setFrame(picture);
        }
        if (iconImageView_) {
            // Both icons are centred on the 80 by 80 picture: the link image reaches 2 beyond it
            // on each side, 80 + 4 = 84, and the video image stays 10 inside, 80 - 20 = 60.
            iconImageView_->setFrame(group == Group::Link
                                         ? gfx::Rect{{picture.origin.x - 2, picture.origin.y - 2}, {84, 84}}
                                         : gfx::Rect{{picture.origin.x + 10, picture.origin.y + 10}, {60, 60}});
        }
        if (descriptionLabel_) {
            // On a card 220 wide the text starts at 10 + 80 + 12 = 102 and is 220 - 80 - 32 = 108
            // wide, so it ends at 210 and keeps the right margin of 10.
            descriptionLabel_->setFrame(
                {{picture.maxX() + 12, bodyTop}, {width - picture.size.width - 20 - 12, picture.size.height - 5}});
        }
        break;
    }
    case Group::Blog:
        if (titleLabel_) {
            titleLabel_->setFrame({{10, bodyTop}, {textWidth, 16}});
        }
        if (descriptionLabel_) {
            // Starts at 42 + 16 + 7 = 65, below the title and its gap; the 75 in the card's height
            // counts on this.
            descriptionLabel_->setFrame({{10, bodyTop + 16 + 7}, {textWidth, textHeightOf(shared->statusContent)}});
        }
        break;
    // Status and Other share this branch: the text follows the cut line directly.
    default:
        if (descriptionLabel_) {
            descriptionLabel_->setFrame({{10, bodyTop}, {textWidth, textHeightOf(shared->statusContent)}});
        }
        break;
    }
    // Comes last because the button is placed relative to the bubble's frame, and its visibility
    // is brought up to date with the message state here.
    if (shared->isSend()) {
        addSendButton();
    }
}

void KSNewsFeedStatusSendCell::addSendButton() {
    const auto shared = element();
    if (!resendButton_ || !shared) {
        return;
    }
    // The size has to be settled first, since the button's left edge is worked out from its width.
    resendButton_->sizeToFit();
    const gfx::Rect bubble = bubbleImageView()->frame();
    gfx::Rect button = resendButton_->frame();
    // Puts the button to the left of the bubble, kResendGap away, with the tops level.
    button.origin = {bubble.origin.x - kResendGap - button.size.width, bubble.origin.y};
    resendButton_->setFrame(button);
    // The activity indicator takes the button's centre, so the two share one spot; the states
    // below show one, the other or neither.
    activityView()->setCenter({button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2});
    switch (static_cast<KSMessageState>(shared->messageState())) {
    case KSMessageState::Sent:
        stopActivityViewAnimation();
        resendButton_->setHidden(true);
        break;
    case KSMessageState::Failed:
        stopActivityViewAnimation();
        resendButton_->setHidden(false);
        break;
    case KSMessageState::Sending:
        startActivityViewAnimation();
        resendButton_->setHidden(true);
        break;
    // Any other state leaves the button and the indicator as they were.
    default:
        break;
    }
}

void KSNewsFeedStatusSendCell::reSend() {
    askToResend(std::string(kResendTitle));
}

// The first matching check decides, so the order counts: blog page, album page, photo page, and
// the comment list for whatever is left.
void KSNewsFeedStatusSendCell::showGroupInfo() {
    const auto shared = element();
    if (!shared) {
        return;
    }
    const int32_t type = shared->fromNewsFeedType;
    const base::Value uid(shared->fromNewsFeedUserId);
    const base::Value sourceId(shared->fromNewsFeedSourceId);
    // Narrower than the Blog group: 2032, 102 and 2003 are drawn as blog cards but do not match
    // here and go on to the later checks.
    if (type == 601 || type == 2012) {
        // The lambda borrows local variables by reference, as do the ones below, so tellDelegate
        // has to run it before it returns.
        tellDelegate([&](KSBaseCellDelegate& d) {
            d.messageCellRequestToBlogController(shared->fromNewsFeedUserId, shared->fromNewsFeedSourceId,
                                                 shared->fromNewsFeedUserName, type);
        });
        return;
    }
    if (isAlbumType(type)) {
        tellDelegate([&](KSBaseCellDelegate& d) {
            d.messageCellRequestToAlbumViewController(uid, sourceId, base::Value(), base::Value(), likeInfo(*shared));
        });
        return;
    }
    if (type == 2038 || type == 701 || type == 8024) {
        // Whatever the card shows at this moment goes along, which can be the placeholder or null.
        const gfx::ImagePtr shown = newsFeedImageView_ ? newsFeedImageView_->image() : nullptr;
        tellDelegate([&](KSBaseCellDelegate& d) {
            d.messageCellRequestToPhotoViewController(uid, base::Value(shared->photoId), base::Value(), base::Value(),
                                                      likeInfo(*shared), shown);
        });
        return;
    }
    // The feed item by its identity: the comment page loads it from these ids.
    base::Value feed(base::Dictionary{{"type", base::Value(static_cast<int64_t>(type))},
                                      {"user_name", base::Value(shared->fromNewsFeedUserName)},
                                      {"user_id", uid},
                                      {"cell_type", base::Value(static_cast<int64_t>(shared->fromNewsFeedCellType))},
                                      {"source_id", sourceId},
                                      {"feed_id", base::Value(shared->fromNewsFeedId)}});
    // The type travels twice in different forms, as a number in "feed" and as text in
    // "talk_feed_info", so 503 is also sent as "503". feed is moved from here and must not be used
    // afterwards.
    base::Value info(base::Dictionary{
        {"feed", std::move(feed)},
        {"from_talk", base::Value("from_talk")},
        {"talk_feed_info", base::Value(base::Dictionary{{"type", base::Value(std::to_string(type))},
                                                        {"fid", base::Value(shared->fromNewsFeedId)}})}});
    tellDelegate([&](KSBaseCellDelegate& d) { d.messageCellRequestToCommentListController(info); });
}
