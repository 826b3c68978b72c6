#pragma once
// One row of a comment list: the commenter's head, the comment text with the name in front, the relative
// time, the whisper mark, and a reply button at the right edge. Taps on the head, the name and the reply
// button go to the list screen.
//
// Main thread only.

#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/NewsFeedShared/KNNCommentItem.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

class KNNCommentTableItemCell;
class KCUser;

class KNNCommentTableItemCellDelegate {
public:
    virtual ~KNNCommentTableItemCellDelegate() = default;
    virtual void commentNameClickAction(const std::shared_ptr<KCUser>& user) = 0;
    virtual void headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) = 0;
    virtual void replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                          KNNCommentTableItemCell& cell) = 0;
};

class KNNCommentTableItemCell : public ui::TableViewCell, public KNNCustomRichLabelDelegate {
public:
    static constexpr std::string_view kIdentifier = "commentCell";
    static constexpr double kTextX = 53;
    static constexpr double kVoiceWidth = 61;
    static constexpr double kVoiceHeight = 22.5;

    static std::shared_ptr<KNNCommentTableItemCell> create(const std::string& identifier);
    explicit KNNCommentTableItemCell(const std::string& identifier);

    static double cellHeight(ui::TableView* table, const KNNCommentItem& comment);
    void setObject(const std::shared_ptr<KNNCommentTableItem>& item);
    void prepareForReuse() override;

    void setCommentTableItemCellDelegate(const std::shared_ptr<KNNCommentTableItemCellDelegate>& delegate) {
        delegate_ = delegate;
    }
    const std::shared_ptr<KNNCommentItem>& commentItem() const { return commentItem_; }
    const KNUserHeadPtr& headImageView() const { return headImageView_; }
    const std::shared_ptr<KNNCustomRichLabel>& contentLabel() const { return contentLabel_; }
    const ui::LabelPtr& timeLabel() const { return timeLabel_; }
    const ui::LabelPtr& whisperLabel() const { return whisperLabel_; }
    const ui::ButtonPtr& commentButton() const { return commentButton_; }
    const std::shared_ptr<KNNNewsFeedAudioStateControl>& audioStateControl() const { return audioStateControl_; }

    void attributedLabelAtAction(const std::shared_ptr<KCUser>& user) override;
    void headImageClicked();
    void commentButtonAction();

private:
    // A voice comment's play button, behind the text's last line or under it; kept and rebound on reuse.
    void placeVoiceControl();

    std::shared_ptr<KNNCommentItem> commentItem_;
    std::shared_ptr<KNNNewsFeedAudioStateControl> audioStateControl_;
    std::weak_ptr<KNNCommentTableItemCellDelegate> delegate_;
    KNUserHeadPtr headImageView_;
    std::shared_ptr<KNNCustomRichLabel> contentLabel_;
    ui::LabelPtr timeLabel_;
    ui::ImageViewPtr whisperIcon_;
    ui::LabelPtr whisperLabel_;
    ui::ButtonPtr commentButton_;
};
