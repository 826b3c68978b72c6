// Sending a feed to a friend: the feed becomes a chat card, the member picks a conversation or friends, the
// card's confirmation sends it, and the screen reports how the sending went.

#include "KNClasses/NewsFeed/KNNewsFeedTalk.h"

#include "KNClasses/NewsFeed/KNNewsFeedListeners.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatSession.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSRichContentElements.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"

#include <initializer_list>

namespace {

bool feedTalkTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

std::optional<std::string> feedTalkText(const std::shared_ptr<KNNCustomRichText>& text) {
    // A missing text becomes no value, which stays distinct from a text that is present but empty.
    return text ? std::optional<std::string>(text->richText()) : std::nullopt;
}

// The attachment's main picture, its plain one when there is no main one.
std::optional<std::string> feedTalkPhotoUrl(const std::shared_ptr<KNNNewsSharePhotoAttacheMent>& photo) {
    if (!photo) {
        return std::nullopt;
    }
    return photo->mainUrl().empty() ? photo->url() : photo->mainUrl();
}

std::optional<std::string> feedTalkFirstPhotoUrl(const KNNNewsFeedAlbumParts& album) {
    // The first photo stands for the whole album; an album without photos gives no picture.
    return album.photos().empty() ? std::nullopt : feedTalkPhotoUrl(album.photos().front());
}

// The like state of a photo or album the card carries, so the chat can like it too.
void feedTalkLikeState(KSNewsFeedStatusElement& element, const KNNNewsFeedItemBase& item) {
    element.goodId = item.gid();
    element.isLike = item.is_like();
    element.likeCount = item.like_count();
}

// The share kinds carry the shared object's picture and words.
template <class Shared>
bool feedTalkSharedPhoto(KSNewsFeedStatusElement& element, const KNNNewsFeedItemBase& item, bool countPhotos) {
    // The type number alone does not prove the class, so the cast is checked. On a mismatch the
    // element is left untouched, and forwardElement still sends the card with its common fields.
    const auto* shared = dynamic_cast<const Shared*>(&item);
    if (!shared) {
        return false;
    }
    element.statusTitle = shared->albumName();
    if (countPhotos) {
        // Five attachments give "共5张"; a missing attachment list counts as zero. The picture comes
        // from the single main attachment in either case.
        element.statusContent =
            "共" + std::to_string(shared->attachMents() ? shared->attachMents()->size() : size_t{0}) + "张";
    } else {
        element.statusContent = feedTalkText(shared->photoDescription());
    }
    element.photoUrl = feedTalkPhotoUrl(shared->attachMent());
    return true;
}

} // namespace

// Builds the card in two stages: the type number selects which words, picture and ids to take,
// then the fields common to all kinds are added. A type found in none of the lists gives nullptr.
// A listed type whose object has an unexpected class still gives a card, only with less content,
// so callers can't count on a text or picture being set.
std::shared_ptr<KSNewsFeedStatusElement> KNNewsFeedTalk::forwardElement(const KNNNewsFeedItemBase& item) {
    auto element = std::make_shared<KSNewsFeedStatusElement>();
    const int32_t type = item.type();
    // The default source; the album types 709 and 2013 and the blog types 601 and 2012 replace it
    // below with an id of their own.
    element->fromNewsFeedSourceId = item.feedSourceId();
    bool known = true;
    if (type == 503) {
        const auto* status = dynamic_cast<const KNNSimpleFeedItem*>(&item);
        element->statusContent = status ? feedTalkText(status->content()) : std::nullopt;
    } else if (feedTalkTypeIn(type, {504, 2108, 2109})) {
        element->isShare = true;
        // Items of these types can arrive as either of two classes, so the shared status is tried
        // first and the simple item second.
        if (const auto* status = dynamic_cast<const KNNSharedStatusFeedItem*>(&item)) {
            element->statusContent = feedTalkText(status->content());
        } else if (const auto* own = dynamic_cast<const KNNSimpleFeedItem*>(&item)) {
            element->statusContent = feedTalkText(own->content());
        }
    } else if (feedTalkTypeIn(type, {102, 2003, 2032})) {
        element->isShare = true;
        if (const auto* blog = dynamic_cast<const KNNSharedBlogFeedItem*>(&item)) {
            element->statusTitle = feedTalkText(blog->title());
            element->statusContent = feedTalkText(blog->content());
        }
    } else if (feedTalkTypeIn(type, {103, 2004, 2036, 104, 2009, 2035})) {
        element->isShare = true;
        // Only 104, 2009 and 2035 show a count. An item of type 104 with twelve attachments reads
        // "共12张", while one of type 103 carries its photo's description instead.
        feedTalkSharedPhoto<KNNSharedPhotoFeedItem>(*element, item, feedTalkTypeIn(type, {104, 2009, 2035}));
    } else if (feedTalkTypeIn(type, {8025, 8027, 8029})) {
        element->isShare = true;
        feedTalkSharedPhoto<KNNShareCheckInFeedItem>(*element, item, false);
    } else if (feedTalkTypeIn(type, {110, 2006})) {
        element->isShare = true;
        // Set to an empty text rather than left without a value, as the photo and link types do
        // too.
        element->statusTitle = "";
        if (const auto* video = dynamic_cast<const KNNSharedVideoFeedItem*>(&item)) {
            element->statusContent = feedTalkText(video->title());
            element->photoUrl = video->photoUrl();
        }
    } else if (feedTalkTypeIn(type, {701, 2038, 8024, 8026, 8028})) {
        element->statusTitle = "";
        if (const auto* album = dynamic_cast<const KNNNewsFeedAlbumParts*>(&item)) {
            element->statusContent = feedTalkText(album->photoDescription());
            element->photoUrl = feedTalkFirstPhotoUrl(*album);
            // An item without photos gets the photo id 0, which also keeps front() from being
            // called on an empty list.
            element->photoId = album->photos().empty() ? 0 : album->photos().front()->mediaID();
        }
        // Taken from the base item outside the cast, so the like state is carried even when the
        // album parts are missing.
        feedTalkLikeState(*element, item);
    } else if (feedTalkTypeIn(type, {709, 2013})) {
        if (const auto* album = dynamic_cast<const KNNNewsFeedAlbumParts*>(&item)) {
            // The album id is kept as text. "812" becomes 812, and a text with no leading digits
            // becomes 0.
            element->fromNewsFeedSourceId = std::atoll(album->albumId().c_str());
            element->statusTitle = album->albumName();
            // The number comes from the album's own count; the photo list serves only for the
            // cover picture.
            element->statusContent = "共" + std::to_string(album->photoCount()) + "张";
            element->photoUrl = feedTalkFirstPhotoUrl(*album);
        }
        feedTalkLikeState(*element, item);
    } else if (feedTalkTypeIn(type, {601, 2012})) {
        if (const auto* blog = dynamic_cast<const KNNBlogFeedItem*>(&item)) {
            element->fromNewsFeedSourceId = blog->sourceID();
            element->statusTitle = feedTalkText(blog->title());
            element->statusContent = feedTalkText(blog->content());
        }
    } else if (feedTalkTypeIn(type, {107, 2005})) {
        element->isShare = true;
        element->statusTitle = "";
        if (const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(&item)) {
            element->statusContent = feedTalkText(link->title());
            element->photoUrl = link->photoUrl();
        }
    } else {
        known = false;
    }
    // Leaves before the common fields are filled, so an unknown type never yields a half-built
    // card.
    if (!known) {
        return nullptr;
    }
    const auto member = KCMainUser::sharedInstance();
    // The signed-in member is the sender of the card, so the same id fills both user fields;
    // without a member it is "0". The author of the feed is kept apart in the fromNewsFeed fields.
    const std::string memberId = std::to_string(member->userId().value_or(0));
    element->fromNewsFeedId = item.feedId();
    element->fromNewsFeedType = type;
    element->fromNewsFeedCellType = item.newsFeedCellType();
    element->fromNewsFeedUserId = item.userId();
    element->fromNewsFeedUserName = item.userName();
    element->setIsSend(true);
    element->setFromUserId(memberId);
    element->setUserId(memberId);
    element->setFromUserName(member->userName().value_or(""));
    return element;
}

// Starts the sending: it turns the feed into a card and opens the choice of a conversation or
// friends. Without a navigation controller nothing can be opened, so it ends before building
// anything.
void KNNewsFeedTalk::sendToFriendAction(const KNNFeedItemPtr& item) {
    sequence_.check();
    const auto navigation = screen_.navigationController();
    if (!navigation) {
        return;
    }
    const std::shared_ptr<KSChatMessage> element = forwardElement(*item);
    bool hasConversation = false;
    if (const auto member = KCUserSession::current()) {
        for (const auto& session : member->chatSessions().sessions()) {
            // The session with the system target does not count, and empty entries are skipped. A
            // member whose list holds only that session has no conversation to pick, and neither
            // has a missing user session.
            if (session && session->targetUserId != KSChatSession::kSystemTargetId) {
                hasConversation = true;
                break;
            }
        }
    }
    // Held weakly, so handing it to the picker does not keep the listener alive.
    const std::weak_ptr<KNNewsFeedToTalkDelegate> delegate = screen_.talkListener();
    KNChatFeedShare::get()->pickConversation(navigation, hasConversation, element, delegate);
}

// Addresses the card to the chosen target, gives it its message fields and shows the confirmation.
// It changes the very element it is given rather than a copy, so whoever else holds that message
// sees the new target, id and state.
void KNNewsFeedTalk::switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                             const std::shared_ptr<KSChatMessage>& message) {
    sequence_.check();
    // A null message or one of another class both end up as null here, and no confirmation is
    // shown.
    auto element = std::dynamic_pointer_cast<KSNewsFeedStatusElement>(message);
    if (!element) {
        return;
    }
    const int32_t type = element->fromNewsFeedType;
    const std::string title = KSNewsFeedStatusElement::getParsedContent(
        KSNewsFeedStatusElement::getTitle(element->fromNewsFeedUserName, type));
    // Parsed only for display on the confirmation; the element keeps its original content for
    // sending.
    const std::optional<std::string> text =
        element->statusContent ? std::optional(KSNewsFeedStatusElement::getParsedContent(*element->statusContent))
                               : std::nullopt;
    // Just the blog types show a separate title. An album of type 709 has its name in the element,
    // but the confirmation leaves it out.
    const std::optional<std::string> messageTitle =
        feedTalkTypeIn(type, {601, 2012, 2032, 102, 2003}) ? element->statusTitle : std::nullopt;
    element->setTargetUserId(targetId);
    element->setTargetUserName(targetName);
    // The card takes the key of the last valid message exchanged with this target. A last key of
    // "1042" is carried over as "1042"; with no session, no earlier message or a key that does not
    // parse as a number it stays "0".
    std::string key = "0";
    if (const auto member = KCUserSession::current()) {
        if (const auto last = member->messages().getLastValidMessageWithTargetUserId(targetId)) {
            const long long value = std::atoll(last->msgKey().c_str());
            if (value != 0) {
                key = std::to_string(static_cast<unsigned long long>(value));
            }
        }
    }
    element->setMsgKey(key);
    // messageSendingStatusChanged finds the message again by this id, so it has to be set before
    // the card is shown.
    element->setObjectId(KSNetControlCenter::GetNewMsgID());
    element->setTimeStamp(base::Date::now().timeIntervalSince1970());
    // The state stands at sending until a notice of success or failure replaces it.
    element->setMessageState(KSMessageState::Sending);

    // Kept so that a later status notice can reach the messages the confirmation holds. The card
    // gets the parsed texts, and the element travels beside them unparsed.
    alertView_ =
        KNChatFeedShare::get()->showCard({title, messageTitle, text, element->photoUrl, type}, element,
                                         std::static_pointer_cast<KSChatNewsFeedAlertDelegate>(screen_.talkListener()));
}

void KNNewsFeedTalk::newsFeedNativeViewObserveSendingStatus(uint64_t localId) {
    sequence_.check();
    // The notification name is built from the local id, so each message needs an observer of its
    // own. The handler holds this object weakly, and a notice of another class is ignored.
    sendingObservers_.push_back(base::NotificationCenter::defaultCenter().addObserver(
        KSChatMessageSendStatusUpdateNotificationName(localId),
        base::bindWeak(this, [](KNNewsFeedTalk& talk, const base::Notification& notification) {
            if (const auto notice = notification.objectAs<KSSendStatusNotice>()) {
                talk.messageSendingStatusChanged(notice->state, notice->messageId);
            }
        })));
}

void KNNewsFeedTalk::messageSendingStatusChanged(uint32_t state, uint64_t messageId) {
    sequence_.check();
    // Only the two final states are reported; any other returns before a HUD is put on the screen.
    if (state != static_cast<uint32_t>(KSMessageState::Sent) &&
        state != static_cast<uint32_t>(KSMessageState::Failed)) {
        return;
    }
    const bool sent = state == static_cast<uint32_t>(KSMessageState::Sent);
    const auto hud = ui::HUD::showHUDAddedTo(screen_.view(), true);
    // Every result creates a new HUD, so each has to leave the view once hidden or they would pile
    // up there.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setYOffset(0);
    if (sent) {
        auto picture = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("feed_to_talk_send_success"));
        picture->setFrame({0, 0, 120, 120});
        hud->setCustomView(picture);
        hud->setMode(ui::HUD::Mode::CustomView);
        // Without margin and with a clear background only the picture itself is seen, while the
        // failure text below keeps its box.
        hud->setMargin(0);
        hud->setOpacity(0);
    } else {
        hud->setMode(ui::HUD::Mode::Text);
        hud->setLabelText(std::string(kSendFailedText));
        hud->setMargin(10);
    }
    hud->hide(true, kSendResultSeconds);

    // The result has been shown by now; without a confirmation there is no message whose state
    // could be updated.
    if (!alertView_) {
        return;
    }
    const auto member = KCUserSession::current();
    // The confirmation can hold two messages, the card and an accompanying text, each with its own
    // id. The notice belongs to one of them, so the search stops at the first match; an id that
    // fits neither changes nothing.
    for (const auto& message : {alertView_->chatMessage(), alertView_->chatTextMessage()}) {
        if (message && message->objectId() == messageId) {
            // Set before the session is updated, so the session receives the message with its
            // final state. The message keeps that state even when there is no user session.
            message->setMessageState(state);
            if (member) {
                member->chatSessions().updateSessionWithChatMessage(message, false);
            }
            return;
        }
    }
}
