/*
 * Declares one item class for both kinds of link, with two private builders behind a single public
 * factory. The factory returns null for types outside the two groups. Whether photoUrl_ is empty
 * steers the description's font and width, so the picture's address has to be known before the
 * text is laid out. The relayout works on the stored texts and does not read the feed data again.
 */
#pragma once
// A shared web link (107, 2005) and the link feeds that come without a sharer (8001, 8002, 8015): title,
// thumbnail, description and the URL a tap opens. A link feed of render type 4 is a promotional download
// and is laid out narrower, beside its button.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNSharedLinkFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts {
public:
    // Font keys for the description, chosen by whether photoUrl_ is empty.
    static constexpr std::string_view kThumbnailFontKey = "_newsFeedShareLinkContentWithThumbnail";
    static constexpr std::string_view kNoThumbnailFontKey = "_newsFeedShareLinkContentNoThumbnail";
    static constexpr int32_t kRenderTypeDownload = 4;

    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNSharedLinkFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    // Asked only after 107 and 2005 are ruled out; any other type that fails here yields no item.
    static bool isLinkFeedType(int32_t type) { return type == 8001 || type == 8002 || type == 8015; }

    const std::shared_ptr<KNNCustomRichText>& shareComments() const { return shareComments_; }
    void setShareComments(std::shared_ptr<KNNCustomRichText> text) { shareComments_ = std::move(text); }
    const std::shared_ptr<KNNCustomRichText>& title() const { return title_; }
    void setTitle(std::shared_ptr<KNNCustomRichText> title) { title_ = std::move(title); }
    const std::string& photoUrl() const { return photoUrl_; }
    // Clearing or adding an address changes descriptionWidth, but an existing description keeps
    // its old wrapping until the next relayout.
    void setPhotoUrl(std::string url) { photoUrl_ = std::move(url); }
    bool isGif() const { return isGif_; }
    void setIsGif(bool gif) { isGif_ = gif; }
    const std::string& linkUrl() const { return linkUrl_; }
    void setLinkUrl(std::string url) { linkUrl_ = std::move(url); }
    // Unset on a shared link built by the factory; on a link feed it holds the url, possibly as an
    // empty string.
    const std::optional<std::string>& orginalLinkUrl() const { return orginalLinkUrl_; }
    void setOrginalLinkUrl(std::optional<std::string> url) { orginalLinkUrl_ = std::move(url); }
    const std::shared_ptr<KNNCustomRichText>& linkDescription() const { return linkDescription_; }
    void setLinkDescription(std::shared_ptr<KNNCustomRichText> text) { linkDescription_ = std::move(text); }
    int32_t renderType() const { return renderType_; }
    void setRenderType(int32_t type) { renderType_ = type; }
    const std::shared_ptr<KNNNewsSharePhotoAttacheMent>& attachMent() const { return attachMent_; }
    void setAttachMent(std::shared_ptr<KNNNewsSharePhotoAttacheMent> photo) { attachMent_ = std::move(photo); }

private:
    static std::shared_ptr<KNNSharedLinkFeedItem> sharedLink(const base::Value& data, int32_t type, double width);
    static std::shared_ptr<KNNSharedLinkFeedItem> linkFeed(const base::Value& data, int32_t type, double width);
    // The thumbnail of the first attachment; true when there is one.
    bool loadThumbnail(const base::Value& data);
    // Leaves room for the thumbnail when there is one: a width of 300 gives 300 - 135 = 165 with a
    // picture and 300 - 8 = 292 without. Needs photoUrl_ to be final, so loadThumbnail has to run
    // first.
    double descriptionWidth(double width) const { return photoUrl_.empty() ? width - 8 : width - 135; }

    std::shared_ptr<KNNCustomRichText> shareComments_;
    std::shared_ptr<KNNCustomRichText> title_;
    std::string photoUrl_;
    bool isGif_ = false;
    std::string linkUrl_;
    std::optional<std::string> orginalLinkUrl_;
    std::shared_ptr<KNNCustomRichText> linkDescription_;
    // Stays 0 on a shared link; only linkFeed reads it from the data.
    int32_t renderType_ = 0;
    std::shared_ptr<KNNNewsSharePhotoAttacheMent> attachMent_;
};
