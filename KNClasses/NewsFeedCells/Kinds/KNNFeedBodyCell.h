#pragma once
// What the kind cells stack under the header beside their own blocks: the voice control with its play count,
// the place line, the comment summary, the operation row and the separator, and the taps these report. A kind
// cell keeps a running y from KNNFeedCellFrame::kHeaderBottom and hands it to each block it shows; every block
// a new item lacks stays out of the cell, so a reused cell never shows the previous item's block.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCommentList.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellFrame.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNNNewsFeedAudioStateControl;
class KNNPhotoLayer;
class KNNNewsFeedFooterParts;
class KNNNewsFeedPlace;
class KNNNewsFeedVoice;

class KNNFeedBodyCell : public KNNNewsFeedCell, public KNNNewsFeedCommentListDelegate {
public:
    using KNNNewsFeedCell::KNNNewsFeedCell;
    ~KNNFeedBodyCell() override;

    // "%d次播放"
    static std::string playCountText(int32_t count);

    void commentListClickAction() override { report(KNNFeedActionCode::CommentList); }
    void commentButtonAction() override;
    void shareButtonClickAction() override { report(KNNFeedActionCode::Share); }
    void locationButtonClickedAction() { report(KNNFeedActionCode::Location); }
    // The cell's photos load with the header's picture when the list rests, and stop when the row leaves.
    void loadMyImage() override;
    void cancelLoadMyImage() override;
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    const std::shared_ptr<KNNNewsFeedAudioStateControl>& audioStateControl() const { return audioStateControl_; }
    const ui::LabelPtr& playCountLable() const { return playCountLable_; }
    int32_t playCount() const { return playCount_; }
    const std::shared_ptr<KNNCustomRichLabel>& locationLable() const { return locationLable_; }
    const ui::ImageViewPtr& locationImage() const { return locationImage_; }
    const ui::ButtonPtr& locationButton() const { return locationButton_; }
    const std::shared_ptr<KNNNewsFeedCommentList>& commentList() const { return commentList_; }
    const std::shared_ptr<KNNNewsFeedUserOperationView>& operation() const { return operation_; }

protected:
    // The voice control at `frame` and the play count `countOffset` to its right; hidden while the count is 0
    // or `hideCount`. Nothing (and both removed) for a voice without URL.
    bool layoutVoice(const std::shared_ptr<KNNNewsFeedVoice>& voice, const gfx::Rect& frame, int sourceType,
                     bool hideCount);
    // The place line from y; returns the y below it.
    double layoutPlace(const std::shared_ptr<KNNNewsFeedPlace>& place, double edge, double y);
    // The comment summary and operation row from y (nothing in cell type 3); returns the y below them.
    double layoutFooter(const KNNNewsFeedFooterParts& parts, double edge, double y, bool noShare);
    // The same for items that carry only counts (a home page's records).
    double layoutFooter(const KNNFeedComments& comments, int32_t commentsCount, double edge, double y, bool noShare);
    // The bottom gap and the separator; the cell's height becomes the y below them.
    void finishLayout(double y);
    // The action words after the author's name in the header.
    void setHeaderAction(const std::string& action);
    // In a member's own lists (cell types 0 and 1) the more button shows only on the signed-in member's home.
    void hidePlusOutsideOwnHome();
    // Asks the screen to show the photo full-size, growing from where it sits in the parent screen's view.
    void popupPhoto(const ui::ImageViewPtr& photo);
    // A selected or highlighted row never lights the blocks inside it.
    virtual void clearPressedLook();
    // The photo grid of the kind, if it has one.
    virtual KNNPhotoLayer* loadedPhotos() const { return nullptr; }
    // The voice of the item shown, for the play-count notice.
    virtual std::shared_ptr<KNNNewsFeedVoice> shownVoice() const { return nullptr; }
    virtual bool hidesPlayCount() const { return false; }

private:
    void increasePlayCount(const base::Notification& notification);
    std::shared_ptr<KNNFeedBodyCell> bodySelf() {
        return std::static_pointer_cast<KNNFeedBodyCell>(shared_from_this());
    }

    std::shared_ptr<KNNNewsFeedAudioStateControl> audioStateControl_;
    ui::LabelPtr playCountLable_;
    int32_t playCount_ = 0;
    std::shared_ptr<KNNCustomRichLabel> locationLable_;
    ui::ImageViewPtr locationImage_;
    ui::ButtonPtr locationButton_;
    std::shared_ptr<KNNNewsFeedCommentList> commentList_;
    std::shared_ptr<KNNNewsFeedUserOperationView> operation_;
    base::ObserverToken playCountObserver_;
};
