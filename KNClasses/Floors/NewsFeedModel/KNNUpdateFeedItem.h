/*
 * Holds the data of one head photo entry: the action text, three URLs of the photo with its id and
 * size, and the terminal. The static factory fills the fields from a reply, and the relayout
 * override adapts the time and terminal to another cell type.
 */
#pragma once
// A member changed the head photo (501, 2015).

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

// The inherited constructor takes any type; the check for 501 and 2015 is made in
// getNewsFeedWithData alone.
class KNNUpdateFeedItem : public KNNNewsFeedItemBase {
public:
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNUpdateFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    const std::string& photoUrl() const { return photoUrl_; }
    void setPhotoUrl(std::string url) { photoUrl_ = std::move(url); }
    const std::string& photoMainUrl() const { return photoMainUrl_; }
    void setPhotoMainUrl(std::string url) { photoMainUrl_ = std::move(url); }
    const std::string& photoBigUrl() const { return photoBigUrl_; }
    void setPhotoBigUrl(std::string url) { photoBigUrl_ = std::move(url); }
    const std::string& photoId() const { return photoId_; }
    void setPhotoId(std::string id) { photoId_ = std::move(id); }
    bool isGif() const { return isGif_; }
    void setIsGif(bool gif) { isGif_ = gif; }
    const std::shared_ptr<KNNNewsFeedTerminal>& terminal() const { return terminal_; }
    void setTerminal(std::shared_ptr<KNNNewsFeedTerminal> terminal) { terminal_ = std::move(terminal); }
    int32_t big_height() const { return bigHeight_; }
    void setBig_height(int32_t height) { bigHeight_ = height; }
    int32_t big_width() const { return bigWidth_; }
    void setBig_width(int32_t width) { bigWidth_ = width; }

private:
    // The factory doesn't read this from the reply, so a parsed item keeps this text until
    // setAction replaces it.
    std::string action_ = "更新头像";
    std::string photoUrl_;
    std::string photoMainUrl_;
    std::string photoBigUrl_;
    std::string photoId_;
    bool isGif_ = false;
    std::shared_ptr<KNNNewsFeedTerminal> terminal_;
    // Height and width come from "big_height" and "big_width" of the attachment that gives
    // photoBigUrl_; 0 means that no size was read.
    int32_t bigHeight_ = 0;
    int32_t bigWidth_ = 0;
};
