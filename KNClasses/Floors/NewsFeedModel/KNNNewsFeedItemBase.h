#pragma once
// The base of every feed item: one object per feed of a list, a single-feed reply or a timeline. It holds what
// every kind shares (ids, author, time, like state), and its class functions are the toolbox with which each
// kind turns one feed dictionary into an item: typed getters that never throw, and builders of the shared
// parts (comments, place, client footer, photos, voice). Items are built once, with their texts laid out for
// the cell width, so that cells only place frames.
//
// A record: built on a worker queue, then read and changed only on the main thread (cells become its delegate, the like
// operations change the like fields, the photo grids set clickedPhotoIndex).
//
// Not for: deciding which class handles a type code (the list model's table), or drawing.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedVoice.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsSharePhotoAttacheMent.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNNewsFeedItemBase;

class KNNNewsFeedItemDelegate {
public:
    virtual ~KNNNewsFeedItemDelegate() = default;
    virtual void newsFeedItemDataChanged(KNNNewsFeedItemBase& item) = 0;
};

class KNNNewsFeedItemBase : public std::enable_shared_from_this<KNNNewsFeedItemBase> {
public:
    using Comments = std::vector<std::shared_ptr<KNNNewsFeedComment>>;
    using Attachments = std::vector<std::shared_ptr<KNNNewsSharePhotoAttacheMent>>;

    static constexpr int kDefaultCellType = 2;
    static constexpr std::string_view kCommentFontKey = "_newsFeedComment";
    // Cut from a voice comment's text: the server adds it for clients that cannot play the voice.
    static constexpr std::string_view kVoiceCommentNote = "这是一条语音评论。";

    // initWithType:
    explicit KNNNewsFeedItemBase(int32_t type);
    virtual ~KNNNewsFeedItemBase() = default;

    // Lays the item's texts out again for another cell type; nothing in the base.
    virtual void relayoutWithCellType(int32_t cellType) { (void)cellType; }
    // Number of photos the item shows; the comment and share tables tell one photo from several by it.
    virtual size_t attachedPhotoCount() const { return 0; }
    // The kind of a collected share (collection items only).
    virtual int32_t collectionKind() const { return 0; }

    // { gid, is_like, like_count } made now from the fields.
    base::Value likeInfoDic() const;
    // The audio source type of voices in comments under this feed.
    int32_t ugcTypeWithNewsFeedType() const;

    // --- Fields
    int32_t newsFeedCellType() const { return newsFeedCellType_; }
    void setNewsFeedCellType(int32_t cellType) { newsFeedCellType_ = cellType; }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    int64_t userId() const { return userId_; }
    void setUserId(int64_t id) { userId_ = id; }
    int64_t feedId() const { return feedId_; }
    void setFeedId(int64_t id) { feedId_ = id; }
    int64_t feedSourceId() const { return feedSourceId_; }
    void setFeedSourceId(int64_t id) { feedSourceId_ = id; }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }
    const std::string& headUrl() const { return headUrl_; }
    void setHeadUrl(std::string url) { headUrl_ = std::move(url); }
    const std::shared_ptr<KNNTimeData>& time() const { return time_; }
    void setTime(std::shared_ptr<KNNTimeData> time) { time_ = std::move(time); }
    const std::string& gid() const { return gid_; }
    void setGid(std::string gid) { gid_ = std::move(gid); }
    int32_t is_like() const { return isLike_; }
    void setIs_like(int32_t like) { isLike_ = like; }
    int64_t like_count() const { return likeCount_; }
    void setLike_count(int64_t count) { likeCount_ = count; }
    std::shared_ptr<KNNNewsFeedItemDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNNNewsFeedItemDelegate> delegate) { delegate_ = std::move(delegate); }
    int32_t clickedPhotoIndex() const { return clickedPhotoIndex_; }
    void setClickedPhotoIndex(int32_t index) { clickedPhotoIndex_ = index; }
    int32_t vip_level() const { return vipLevel_; }
    void setVip_level(int32_t level) { vipLevel_ = level; }
    const std::optional<std::string>& vip_icon_url() const { return vipIconUrl_; }
    void setVip_icon_url(std::optional<std::string> url) { vipIconUrl_ = std::move(url); }

    // --- Typed getters: never throw; a missing dictionary or key gives the zero value.
    static bool boolForKey(std::string_view key, const base::Value& data);
    static int32_t intForKey(std::string_view key, const base::Value& data);
    // Numbers only: a text gives 0.
    static int32_t longForKey(std::string_view key, const base::Value& data);
    static int32_t integerForKey(std::string_view key, const base::Value& data);
    static int64_t longLongForKey(std::string_view key, const base::Value& data);
    // The value's text: a number's decimal text; a null gives "" (never a "<null>" shown to members).
    static std::string stringForKey(std::string_view key, const base::Value& data);
    // A text value only; any other kind gives "" (URLs and texts the cells open or show).
    static std::string textForKey(std::string_view key, const base::Value& data);

    // --- Builders of the shared parts
    // Common keys (ids, author, head URL, time) of every feed object into the item.
    static void loadBaseDataWithData(const base::Value& data, KNNNewsFeedItemBase& item);
    // Like state and VIP data; without a "like" dictionary the like fields become "", 0, 0.
    static void loadCommonDataWithData(const base::Value& data, KNNNewsFeedItemBase* item);
    static std::optional<Comments> loadCommentsWithData(const base::Value& data, double width,
                                                        const std::shared_ptr<KNNNewsFeedItemBase>& item);
    static void setCommentsSourceItem(const std::optional<Comments>& comments,
                                      const std::shared_ptr<KNNNewsFeedItemBase>& item);
    static std::shared_ptr<KNNNewsFeedPlace> loadPlaceWithData(const base::Value& data, double width);
    static std::shared_ptr<KNNNewsFeedTerminal> loadTerminalWithData(const base::Value& data, double width, double x);
    static Attachments loadSharePhotoAttachMents(const base::Value& data);
    static std::shared_ptr<KNNNewsSharePhotoAttacheMent> loadSharePhotoAttachMent(const base::Value& data);
    static std::shared_ptr<KNNNewsSharePhotoAttacheMent> loadPhotoAttachMent(const base::Value& entry,
                                                                             int64_t sourceId);
    // The voice of a feed ("voice_url" "" when missing); nothing without a non-empty voice dictionary.
    static std::shared_ptr<KNNNewsFeedVoice> loadVoiceDataWith(const base::Value& data);
    // A promotion click URL with the platform and user: in front of the "&url=" it ends with, else at the end.
    static std::string makeUpUrl(std::string_view url, int64_t uid);

    // --- Layout helpers of the kinds
    // The content width of a cell type on the main screen: screen - inset - 10, inset 11 for cell type 0 and
    // 5 otherwise, 41 more for cell types 2, 3 and 4.
    static double contentWidthForCellType(int32_t cellType);
    struct TextStyle {
        std::optional<std::string> fontKey;
        double fontSize = 16;
        bool bold = false;
        double lineSpace = 0;
    };
    // A text parsed for mentions, emoticons and links, laid out at the width; nothing for an empty text.
    static std::shared_ptr<KNNCustomRichText> richText(std::string_view text, double width, const TextStyle& style);
    // The text as one unparsed title element with the action type; nothing for an empty text.
    static std::shared_ptr<KNNCustomRichText> titleText(std::string_view text, double width, int32_t actionType,
                                                        const TextStyle& style);
    // After the time was laid out again: the footer follows the new time text, laid out at the width.
    void relayoutTerminal(const std::shared_ptr<KNNNewsFeedTerminal>& terminal, double width) const;
    // Where a client footer starts: after the time text.
    double terminalX() const { return time_ ? time_->trailingX() : KNNTimeData::kGap; }

    // --- Mappings for the feed screens
    // The comment list a feed opens; -1 without an item or for an unknown type.
    static int32_t commentTypeForFeedItem(const KNNNewsFeedItemBase* item);
    // The source type a share of the feed carries; 0 without an item or for an unknown type.
    static int32_t shareSourceTypeForMCSRequest(const KNNNewsFeedItemBase* item);

private:
    int32_t newsFeedCellType_ = kDefaultCellType;
    int32_t type_ = 0;
    int64_t userId_ = 0;
    int64_t feedId_ = 0;
    int64_t feedSourceId_ = 0;
    std::string userName_;
    std::string headUrl_;
    std::shared_ptr<KNNTimeData> time_;
    std::string gid_;
    int32_t isLike_ = 0;
    int64_t likeCount_ = 0;
    std::weak_ptr<KNNNewsFeedItemDelegate> delegate_;
    int32_t clickedPhotoIndex_ = 0;
    int32_t vipLevel_ = 0;
    std::optional<std::string> vipIconUrl_;
};

using KNNNewsFeedItemPtr = std::shared_ptr<KNNNewsFeedItemBase>;
