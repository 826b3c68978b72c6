// The recommended groups of the feed's recommendation card: join a group, open its page, or chat in it.

#include "KNClasses/NewsFeed/KNNewsFeedGroupJoin.h"

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/GroupsShared/KNNLBSGroupRecommendedView.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"

#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

#include "platform/base/Json.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Button.h"

namespace {

// A record's entry as text, whether the server sent a number or a text; nothing when it is missing.
std::optional<std::string> feedGroupsText(const base::Value& record, std::string_view key) {
    // Text is tried first and returned unchanged, even when empty; a number such as 42 becomes
    // "42". A value of another kind counts as missing.
    const base::Value& value = record.find(key);
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return std::nullopt;
}

// The card's join button, wherever the group page keeps it.
std::shared_ptr<ui::Button> feedGroupsJoinButton(const ui::ViewPtr& view) {
    // Null is accepted because the page is held weakly during a request and may be gone when the
    // answer comes.
    if (!view) {
        return nullptr;
    }
    // The button is recognised by its title alone, the view itself before its children, depth
    // first. If the join title changes on the page, kGroupJoinTitle must change with it, or the
    // button is no longer found.
    if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
        button && button->titleForState(ui::ControlStateNormal) == KNNewsFeedGroupJoin::kGroupJoinTitle) {
        return button;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = feedGroupsJoinButton(child)) {
            return found;
        }
    }
    return nullptr;
}

// The group page's join button reads as applied and takes no more taps.
void feedGroupsMarkApplied(const ui::ViewPtr& page) {
    // A recommended-group view updates itself through handleDealResult; any other page is searched
    // for the button. A null page fails both ways and nothing happens.
    if (const auto card = std::dynamic_pointer_cast<KNNLBSGroupRecommendedView>(page)) {
        card->handleDealResult(1);
        return;
    }
    if (const auto button = feedGroupsJoinButton(page)) {
        // With the new title the search above no longer matches this button, so marking the same
        // page twice is harmless.
        button->setTitle(std::string(KNNewsFeedGroupJoin::kGroupAppliedTitle), ui::ControlStateNormal);
        button->setEnabled(false);
    }
}

} // namespace

// Every path returns true, including those that do nothing, so the result does not tell whether a
// group was opened or joined.
bool KNNewsFeedGroupJoin::groupAction(int32_t code, const KNNFeedItemPtr& data, int32_t index,
                                      const std::shared_ptr<ui::View>& view) {
    sequence_.check();
    const auto* card = dynamic_cast<const KNNSocialGraphicFeedItem*>(data.get());
    const auto action = static_cast<KNNFeedActionCode>(code);
    // Null data also ends here, since the cast then gives a null card.
    if (!card || (action != KNNFeedActionCode::GroupJoin && action != KNNFeedActionCode::GroupCard &&
                  action != KNNFeedActionCode::GroupChat)) {
        return true;
    }
    KNNewsFeedNativeViewController::stopVoicePlayback();
    const auto& records = card->newsfeedrecords();
    // With three records the indexes 0 to 2 pass, while -1 and 3 are dropped. Playback has already
    // been stopped by then, even for a bad index.
    if (index < 0 || !records || static_cast<size_t>(index) >= records->size()) {
        return true;
    }
    const base::Value& record = (*records)[static_cast<size_t>(index)];
    // The card's records name the group as a person ("user_id", "user_name") or as a group.
    const auto groupId =
        feedGroupsText(record, "user_id") ? feedGroupsText(record, "user_id") : feedGroupsText(record, "group_id");
    // When a record holds both ids, "user_id" wins over "group_id"; with neither there is nothing
    // to act on.
    if (!groupId) {
        return true;
    }
    switch (action) {
    case KNNFeedActionCode::GroupChat:
        // The chat needs a name as well as an id, so a record without a name opens nothing.
        if (const auto name = feedGroupsText(record, "user_name") ? feedGroupsText(record, "user_name")
                                                                  : feedGroupsText(record, "group_name")) {
            ChatRoutes::kDialogue.pushOver(screen_, {*groupId, *name, "YES", ChatRoutes::Dialogue::talkDomain()});
        }
        break;
    case KNNFeedActionCode::GroupCard:
        GroupsRoutes::kGroupPage.pushOver(
            screen_, {KNRouteValue::idOfText(*groupId),
                      base::Json::write(base::Value(base::Dictionary{{"source", "ggp-news"}, {"action", "click"}}))});
        break;
    default:
        // Only the join code reaches this branch, as other codes were turned away above. A type of
        // 2, sent as number or text, leads to the reason screen; a missing or non-numeric type
        // reads as 0 and joins at once.
        if (std::atoll(feedGroupsText(record, "type").value_or("0").c_str()) != 0) {
            // The group asks why the member wants to join.
            askReasonToJoinGroup(*groupId, view);
        } else {
            joinRecommendedGroup(*groupId, view);
        }
        break;
    }
    return true;
}

void KNNewsFeedGroupJoin::joinRecommendedGroup(const std::string& groupId, const std::shared_ptr<ui::View>& groupView) {
    sequence_.check();
    // A weak hold lets the page close while the request runs; the heads-up still shows, and only
    // the marking is skipped.
    const std::weak_ptr<ui::View> page = groupView;
    // The application goes out with an empty reason. Both answers reach the screen through this
    // object, so they are bound weakly: a late answer must not use screen_ after its holder is
    // gone. A failure leaves the button as it is, ready for another tap.
    KNJoinGroupReasonController::sendApplication(
        groupId, "", 0,
        base::bindWeak(this,
                       [page](KNNewsFeedGroupJoin& join, const KNGroupReply::Answer&) {
                           join.screen_.showSimpleHUD(std::string(kGroupJoinedText));
                           feedGroupsMarkApplied(page.lock());
                       }),
        base::bindWeak(this, [](KNNewsFeedGroupJoin& join, const KNGroupReply::Answer& result) {
            join.screen_.showSimpleHUD(KNGroupReply::text(result));
        }));
}

void KNNewsFeedGroupJoin::askReasonToJoinGroup(const std::string& groupId, const std::shared_ptr<ui::View>& groupView) {
    sequence_.check();
    const auto navigation = screen_.navigationController();
    // Without a navigation controller there is nowhere to push the reason screen, so the tap ends
    // without a message.
    if (!navigation) {
        return;
    }
    const std::weak_ptr<ui::View> page = groupView;
    auto reasonScreen = KNBaseViewController::make<KNJoinGroupReasonController>();
    // The first callback marks the page and shows the text of the answer, where the direct join
    // shows a fixed text; the second only shows the text. The group, the callbacks and the apply
    // type are all set before the push.
    reasonScreen->initWithItem(groupId,
                               base::bindWeak(this,
                                              [page](KNNewsFeedGroupJoin& join, const KNGroupReply::Answer& result) {
                                                  feedGroupsMarkApplied(page.lock());
                                                  join.screen_.showSimpleHUD(KNGroupReply::text(result));
                                              }),
                               base::bindWeak(this, [](KNNewsFeedGroupJoin& join, const KNGroupReply::Answer& result) {
                                   join.screen_.showSimpleHUD(KNGroupReply::text(result));
                               }));
    reasonScreen->setApplyType(0);
    navigation->pushViewController(reasonScreen, true);
}
