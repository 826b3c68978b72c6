#pragma once
// The comment summary under a feed: a tinted panel with the like sentence, the comment count and the feed's
// first two comments (name and text, the play button of a voice comment, time line). It places its pieces into
// the cell it is given and reports a tap on the panel to the cell. Its class operations give the height it will
// take without building views; layout and height always use the same two comments. Beside the cells' layout it
// keeps the compact ones: a count badge, the comments alone, and count and comments by feed kind.
//
// Main thread only.

#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using KNNFeedComments = std::vector<std::shared_ptr<KNNNewsFeedComment>>;

class KNNNewsFeedCommentListDelegate {
public:
    virtual ~KNNNewsFeedCommentListDelegate() = default;
    virtual void commentListClickAction() {}
};

// The panel: it lights while touched and reports a completed tap.
class KNNBackgroundImageView : public ui::ImageView, public KNNCustomRichLabelDelegate {
public:
    using ui::ImageView::ImageView;
    void addListener(std::function<void()> bodyClicked) { listeners_.push_back(std::move(bodyClicked)); }
    bool touchesBegin() const { return touchesBegin_; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    bool touchesBegin_ = false;
    std::vector<std::function<void()>> listeners_;
};

// One comment of the summary: its rich text, the play button of a voice comment and its time line.
class KNNNewsFeedCommentContent {
public:
    static constexpr double kTimeHeight = 18;
    static constexpr double kVoiceWidth = 61;
    static constexpr double kVoiceHeight = 22.5;

    // Nothing without a super view.
    static std::unique_ptr<KNNNewsFeedCommentContent> make(const gfx::Rect& frame, const KNNNewsFeedComment& comment,
                                                           ui::View* superView);
    // A comment from plain texts: the name in bold before the content, at most three lines, the time as given.
    // The whisper flag changes nothing.
    static std::unique_ptr<KNNNewsFeedCommentContent> make(const gfx::Rect& frame, const std::string& userName,
                                                           const std::string& content, const std::string& time,
                                                           bool isWhisper, ui::View* superView);
    // Another comment laid out at this one's origin, without its voice.
    void setObject(const KNNNewsFeedComment& comment, ui::View* superView);

    const gfx::Rect& frame() const { return frame_; }
    const std::shared_ptr<KNNCustomRichLabel>& userName() const { return userName_; }
    const ui::LabelPtr& commentTime() const { return commentTime_; }
    const std::shared_ptr<KNNNewsFeedAudioStateControl>& audioStateControl() const { return audioStateControl_; }

private:
    void makeLabel(gfx::Point origin, const KNNCustomRichText* text, ui::View& superView);
    // The time line under `bottom`; the frame then ends under it.
    void placeTime(double bottom, double width, const std::string& text, ui::View& superView);
    // The play button after the comment's last line, or on a line of its own when it does not fit; the bottom
    // of the button.
    double placeVoice(const KNNNewsFeedComment& comment, double width, ui::View& superView);

    gfx::Rect frame_;
    std::shared_ptr<KNNCustomRichLabel> userName_;
    ui::LabelPtr commentTime_;
    std::shared_ptr<KNNNewsFeedAudioStateControl> audioStateControl_;
};

class KNNNewsFeedCommentList : public KNView {
public:
    explicit KNNNewsFeedCommentList(const gfx::Rect& frame = {}) : KNView(frame) {}
    static std::shared_ptr<KNNNewsFeedCommentList> create(const gfx::Rect& frame) {
        return KNView::make<KNNNewsFeedCommentList>(frame);
    }

    static std::string getLikeLabel(int32_t isLike, int64_t likeCount);
    // The block's height: the two comments shown, or 29 for the header line alone, or 0.
    static int32_t cellHeightWithData(const KNNFeedComments& comments, int64_t likeCount, int32_t commentCount,
                                      int32_t width);
    // The same without the comment count: 29 for likes alone.
    static int32_t cellHeightWithData(const KNNFeedComments& comments, int64_t likeCount, int32_t width);
    // The header line alone, for items that carry only counts: 29 or 0.
    static int32_t cellHeightWithCommentCount(int32_t commentCount, int64_t likeCount);
    // The comments-only layout's height.
    static int32_t cellHeightWithData(const KNNFeedComments& comments, int32_t width);
    static int32_t commentContentHeight(const KNNNewsFeedComment* comment, int32_t width);

    // Lays the block out into the super view at its own frame; its height becomes what it took.
    void setObject(const KNNFeedComments& comments, int32_t commentsCnt, int64_t likeCount, int32_t isLike,
                   ui::View* superView);
    // Compact layouts: a count badge; the comments alone (the count is not used); count and comments by feed kind.
    void setObjectWithCommentCount(int32_t commentCount, ui::View* superView);
    void setObject(const KNNFeedComments& comments, int32_t commentsCnt, ui::View* superView);
    void setObject(const KNNFeedComments& comments, int32_t commentsCnt, ui::View* superView, int32_t newsFeedType);
    void disableHighLighted();
    void bodyClicked();

    void setDelegate(const std::shared_ptr<KNNNewsFeedCommentListDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KNNBackgroundImageView>& imgBackGround() const { return imgBackGround_; }
    const ui::LabelPtr& likeCountLabel() const { return likeCountLabel_; }
    const ui::LabelPtr& commentCnt() const { return commentCnt_; }
    const ui::ImageViewPtr& separateLine() const { return separateLine_; }
    const ui::ImageViewPtr& pointView() const { return pointView_; }
    const ui::ImageViewPtr& commentCntImage() const { return commentCntImage_; }
    const KNNNewsFeedCommentContent* oldestComment() const { return oldestComment_.get(); }
    const KNNNewsFeedCommentContent* newestComment() const { return newestComment_.get(); }

    void changeSkinAction(KCResManager& manager) override;

private:
    void setLabelProperty(ui::Label& label);
    void applyPanelSkin();
    // The panel over the block's frame, made on first use.
    void placePanel(ui::View& superView);
    void placePoint(double x0, double y0, ui::View& superView);
    // "%d" with its icon, right-aligned: the label's top `countTop`, the icon's two points lower.
    void placeCount(int32_t count, double countTop, ui::View& superView);
    void placeSeparator(const gfx::Rect& frame, ui::View& superView);
    // The comment rows from `top`; the height they end at, from y0.
    double placeComments(const KNNFeedComments& comments, double top, double y0, ui::View& superView);
    void resize(double width, double height);

    std::shared_ptr<KNNBackgroundImageView> imgBackGround_;
    ui::ImageViewPtr commentCntImage_;
    ui::LabelPtr commentCnt_;
    ui::ImageViewPtr pointView_;
    ui::ImageViewPtr separateLine_;
    std::unique_ptr<KNNNewsFeedCommentContent> newestComment_;
    std::unique_ptr<KNNNewsFeedCommentContent> oldestComment_;
    std::weak_ptr<KNNNewsFeedCommentListDelegate> delegate_;
    ui::LabelPtr likeCountLabel_;
};
