/*
 * Holds the values of one feed between parsing and display, with a getter and a setter for each. A
 * record is filled from a dictionary, by setters, or by both in turn, where the later write wins.
 * Nothing is validated or derived: a setter changes its own field and no other, so related values
 * such as a count and its list can disagree. MGUserHeaderView takes the record through a
 * shared_ptr, so a change made by one holder is seen by the others.
 */
#pragma once
// One feed of the style-driven feed engine, filled from a feed JSON object of the feed API: its values
// and its parts as lists of records. The keys "attachement_list" and "photo_heigth" are spelled as the server
// spells them; "place", "share", "voice" and "like" are read only as arrays. A style is chosen by type().
// Plain values only: no text layout; the records of the main feed are the KNNNewsFeedItemBase family.

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MAttachmentItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MCommentItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MLikeItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MPlaceItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MShareItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MStatusForwardItem.h"
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MVoiceItem.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Absence shows differently by kind: a text is nullopt, a number is 0 and a list is empty. Only
// for texts can a caller tell a missing key from an empty value.
class MNewsFeedItem {
public:
    // Gives a record with numbers 0, texts unset and lists empty, ready for getProperty or the
    // setters.
    MNewsFeedItem() = default;
    // initWithDictionary:
    explicit MNewsFeedItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    // Another name for getProperty with the same merging effect; it does not clear the record
    // first.
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    // Set by whoever owns the record (the cell kind it is shown in); no key of the feed object fills it.
    int32_t feedCellType() const { return feedCellType_; }
    // getProperty leaves this value alone, so it may be set before or after filling and survives a
    // refill.
    void setFeedCellType(int32_t value) { feedCellType_ = value; }

    // 0 stands both for a missing id and for one sent as 0; test for it before using the id as a
    // key.
    int64_t feedId() const { return feedId_; }
    void setFeedId(int64_t value) { feedId_ = value; }
    int64_t feedSourceId() const { return feedSourceId_; }
    void setFeedSourceId(int64_t value) { feedSourceId_ = value; }
    int32_t type() const { return type_; }
    void setType(int32_t value) { type_ = value; }
    // The number and strTime() come from separate keys. Changing one does not reformat or
    // recompute the other, so a caller that edits the time has to set both.
    int64_t time() const { return time_; }
    void setTime(int64_t value) { time_ = value; }
    // The text getters return a reference to the optional inside the record: check that it holds a
    // value before dereferencing, and copy it if it must outlive the record or a later setter
    // call.
    const std::optional<std::string>& strTime() const { return strTime_; }
    // Taken by value and moved in, so a temporary is handed over without a copy; passing
    // std::nullopt unsets the text.
    void setStrTime(std::optional<std::string> value) { strTime_ = std::move(value); }
    int64_t userId() const { return userId_; }
    void setUserId(int64_t value) { userId_ = value; }
    const std::optional<std::string>& userName() const { return userName_; }
    void setUserName(std::optional<std::string> value) { userName_ = std::move(value); }
    // Unset when the feed carried no head URL, which is distinct from an empty string; a test for
    // a usable URL has to cover both.
    const std::optional<std::string>& headUrl() const { return headUrl_; }
    void setHeadUrl(std::optional<std::string> value) { headUrl_ = std::move(value); }
    const std::optional<std::string>& prefix() const { return prefix_; }
    void setPrefix(std::optional<std::string> value) { prefix_ = std::move(value); }
    const std::optional<std::string>& content() const { return content_; }
    void setContent(std::optional<std::string> value) { content_ = std::move(value); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> value) { title_ = std::move(value); }
    const std::optional<std::string>& url() const { return url_; }
    void setUrl(std::optional<std::string> value) { url_ = std::move(value); }
    // The origin values stand beside title() and url() and do not replace them; each has its own
    // key, and any of them may be missing while the others are set.
    int32_t originType() const { return originType_; }
    void setOriginType(int32_t value) { originType_ = value; }
    const std::optional<std::string>& originImg() const { return originImg_; }
    void setOriginImg(std::optional<std::string> value) { originImg_ = std::move(value); }
    const std::optional<std::string>& originTitle() const { return originTitle_; }
    void setOriginTitle(std::optional<std::string> value) { originTitle_ = std::move(value); }
    int32_t originPageId() const { return originPageId_; }
    void setOriginPageId(int32_t value) { originPageId_ = value; }
    const std::optional<std::string>& originUrl() const { return originUrl_; }
    void setOriginUrl(std::optional<std::string> value) { originUrl_ = std::move(value); }
    const std::optional<std::string>& description() const { return description_; }
    void setDescription(std::optional<std::string> value) { description_ = std::move(value); }
    // Kept as the number that was read and not reduced to a bool, as are pageChecked() and
    // isChecked(); compare it explicitly where the exact value matters.
    int32_t hasMore() const { return hasMore_; }
    void setHasMore(int32_t value) { hasMore_ = value; }
    int32_t pageChecked() const { return pageChecked_; }
    void setPageChecked(int32_t value) { pageChecked_ = value; }
    const std::optional<std::string>& pageImageUrl() const { return pageImageUrl_; }
    void setPageImageUrl(std::optional<std::string> value) { pageImageUrl_ = std::move(value); }
    // Filled from "is_checked", whereas pageChecked() comes from "page_checked"; the names are
    // easy to swap and the compiler would not notice.
    int32_t isChecked() const { return isChecked_; }
    void setIsChecked(int32_t value) { isChecked_ = value; }
    const std::optional<std::string>& headLink() const { return headLink_; }
    void setHeadLink(std::optional<std::string> value) { headLink_ = std::move(value); }
    int32_t linkType() const { return linkType_; }
    void setLinkType(int32_t value) { linkType_ = value; }
    // Independent of vipIconUrl(): a level may come without an icon URL, and the other way round.
    int32_t vipLevel() const { return vipLevel_; }
    void setVipLevel(int32_t value) { vipLevel_ = value; }
    // The list getters hand out the stored vector without copying it. References and iterators
    // into it end when the matching setter replaces the list.
    const std::vector<MAttachmentItem>& attachmentList() const { return attachmentList_; }
    // Replaces the whole list and does not append; to add one entry, copy the list, extend the
    // copy and set it back.
    void setAttachmentList(std::vector<MAttachmentItem> value) { attachmentList_ = std::move(value); }
    // The server's own count, not the size of commentList(). With a count of 12 and 2 records in
    // the list both are kept as they are, and setCommentList does not adjust the count.
    int32_t commentCount() const { return commentCount_; }
    void setCommentCount(int32_t value) { commentCount_ = value; }
    const std::vector<MCommentItem>& commentList() const { return commentList_; }
    void setCommentList(std::vector<MCommentItem> value) { commentList_ = std::move(value); }
    const std::vector<MPlaceItem>& placeList() const { return placeList_; }
    void setPlaceList(std::vector<MPlaceItem> value) { placeList_ = std::move(value); }
    const std::vector<MShareItem>& shareList() const { return shareList_; }
    void setShareList(std::vector<MShareItem> value) { shareList_ = std::move(value); }
    const std::vector<MStatusForwardItem>& statusForward() const { return statusForward_; }
    void setStatusForward(std::vector<MStatusForwardItem> value) { statusForward_ = std::move(value); }
    // 0 until a size is known, so check both sides before dividing one by the other for an aspect
    // ratio.
    int32_t photoWidth() const { return photoWidth_; }
    void setPhotoWidth(int32_t value) { photoWidth_ = value; }
    int32_t photoHeigth() const { return photoHeigth_; }
    void setPhotoHeigth(int32_t value) { photoHeigth_ = value; }
    // The feed's own gid. The MLikeItem records in likeList() carry a gid of their own, and
    // neither is copied to the other.
    const std::optional<std::string>& gid() const { return gid_; }
    void setGid(std::optional<std::string> value) { gid_ = std::move(value); }
    const std::vector<MVoiceItem>& voiceList() const { return voiceList_; }
    void setVoiceList(std::vector<MVoiceItem> value) { voiceList_ = std::move(value); }
    // The like state sits in these records, not in the feed itself. The list may be empty, so
    // check before taking the first entry.
    const std::vector<MLikeItem>& likeList() const { return likeList_; }
    void setLikeList(std::vector<MLikeItem> value) { likeList_ = std::move(value); }
    const std::optional<std::string>& vipIconUrl() const { return vipIconUrl_; }
    void setVipIconUrl(std::optional<std::string> value) { vipIconUrl_ = std::move(value); }

private:
    // The initialisers matter: getProperty skips absent keys, so these zeros are what a caller
    // reads for a number the feed did not send.
    int64_t feedId_ = 0;
    int64_t feedSourceId_ = 0;
    int32_t type_ = 0;
    int64_t time_ = 0;
    std::optional<std::string> strTime_;
    int64_t userId_ = 0;
    std::optional<std::string> userName_;
    std::optional<std::string> headUrl_;
    std::optional<std::string> prefix_;
    std::optional<std::string> content_;
    std::optional<std::string> title_;
    std::optional<std::string> url_;
    int32_t originType_ = 0;
    std::optional<std::string> originImg_;
    std::optional<std::string> originTitle_;
    int32_t originPageId_ = 0;
    std::optional<std::string> originUrl_;
    std::optional<std::string> description_;
    int32_t hasMore_ = 0;
    int32_t pageChecked_ = 0;
    std::optional<std::string> pageImageUrl_;
    int32_t isChecked_ = 0;
    std::optional<std::string> headLink_;
    int32_t linkType_ = 0;
    int32_t vipLevel_ = 0;
    // Held by value, so copying a record copies its lists too; pass the record by reference or
    // shared_ptr where a copy is not wanted.
    std::vector<MAttachmentItem> attachmentList_;
    int32_t commentCount_ = 0;
    std::vector<MCommentItem> commentList_;
    std::vector<MPlaceItem> placeList_;
    std::vector<MShareItem> shareList_;
    std::vector<MStatusForwardItem> statusForward_;
    int32_t photoWidth_ = 0;
    int32_t photoHeigth_ = 0;
    std::optional<std::string> gid_;
    std::vector<MVoiceItem> voiceList_;
    std::vector<MLikeItem> likeList_;
    std::optional<std::string> vipIconUrl_;
    int32_t feedCellType_ = 0;
};
