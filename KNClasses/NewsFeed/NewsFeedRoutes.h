#pragma once
// The news feed's face: the join request of a group that asks why, which the group's page opens, and the
// detail and comments of the object a notice points to, or of a feed item the caller holds (commentListOf).
//
// Main thread only.

#include "KNClasses/Floors/Main/KNRoute.h"

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedItemBase;

namespace ui {
class ViewController;
} // namespace ui

// Makes the comment list of a feed item held in memory, with the likes and comments the item has; the feed
// fills it in. Without the feed there is none.
class KNFeedCommentLists : public KCHookSlot<KNFeedCommentLists> {
public:
    virtual ~KNFeedCommentLists() = default;
    virtual std::shared_ptr<ui::ViewController> withItem(const std::shared_ptr<KNNNewsFeedItemBase>& item) {
        (void)item;
        return nullptr;
    }
    // The comments alone of an object that has no feed row to show (an album, or the share it was reached
    // through), the password of a protected one sent with them. Likes given in the list change the item.
    virtual std::shared_ptr<ui::ViewController> withoutFeed(const std::shared_ptr<KNNNewsFeedItemBase>& item,
                                                            std::optional<std::string> password) {
        (void)item, (void)password;
        return nullptr;
    }
};

struct NewsFeedRoutes {
    // The group by its id; apply type 1 names the group's page as the source of the request, any other the feed.
    // Opened so, the screen tells the screen it returns to how the request went.
    struct JoinGroupReason {
        std::string groupId;
        int32_t applyType = 0;

        base::Value toValue() const {
            return base::Value(
                base::Dictionary{{"groupId", base::Value(groupId)}, {"applyType", base::Value(applyType)}});
        }
        static JoinGroupReason fromValue(const base::Value& value) {
            const base::Value& id = value["groupId"];
            return {id.asString() ? std::string(*id.asString()) : std::to_string(id.asInt64().value_or(0)),
                    static_cast<int32_t>(value["applyType"].asInt64().value_or(0))};
        }
    };
    static constexpr KNRoute<JoinGroupReason> kJoinGroupReason{"KNJoinGroupReasonController"};

    // The object of a notice: its type, its source and its owner (and a photo's id for a photo notice).
    struct CommentList {
        std::string type;
        std::string sourceId;
        std::string ownerId;
        std::string photoId;

        base::Value toValue() const {
            base::Dictionary value{
                {"tid", base::Value(type)}, {"sid", base::Value(sourceId)}, {"suid", base::Value(ownerId)}};
            if (!photoId.empty()) {
                value.set("photo_id", base::Value(photoId));
            }
            return base::Value(std::move(value));
        }
        static CommentList fromValue(const base::Value& value) {
            auto text = [&value](std::string_view key) { return std::string(value.find(key).asString().value_or("")); };
            return {text("tid"), text("sid"), text("suid"), text("photo_id")};
        }
        // A stored notice's values, numbers or texts alike.
        static CommentList ofNotice(const base::Value& notice) {
            auto text = [&notice](std::string_view key) {
                const base::Value& value = notice.find(key);
                if (const auto string = value.asString()) {
                    return std::string(*string);
                }
                return value.isNumber() ? std::to_string(value.asInt64().value_or(0)) : std::string();
            };
            return {text("type"), text("source_id"), text("owner_id"), text("photo_id")};
        }
    };
    static constexpr KNRoute<CommentList> kCommentList{"KNNCommentListController"};

    // The comment list of a feed item at hand; null without the feed.
    static std::shared_ptr<ui::ViewController> commentListOf(const std::shared_ptr<KNNNewsFeedItemBase>& item) {
        return KNFeedCommentLists::get()->withItem(item);
    }

    static std::vector<std::string_view> names() { return {kJoinGroupReason.name, kCommentList.name}; }
};
