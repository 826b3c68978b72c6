#pragma once
// A row of the send-queue screen: a queued post or a photo upload queue with its title, relative send time,
// error text, thumbnail, progress bar and retry button. A leftward swipe of at least 35 points shows a delete
// button; other pans go up to the screen for the swipe-back gesture.
//
// Main thread only.

#include "KCCommon/KCPostState.h"
#include "KNClasses/Floors/Components/Widgets/KNUIProgressView.h"
#include "KNClasses/Floors/PhotosShared/KNPhotoQueueItem.h"
#include "KNClasses/Publishing/KNSendQueueDataSource.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class KNSendQueueTableCell;

// The screen that lists the cells.
class KNKNSendQueueTableCellDelegate {
public:
    virtual ~KNKNSendQueueTableCellDelegate() = default;
    // A pan the cell does not use, handed up for the swipe-back gesture.
    virtual void cellShouldNotifyToSuper(KNSendQueueTableCell& cell, ui::PanGestureRecognizer& pan) = 0;
    // A pan event of the cell: other cells hide their delete buttons.
    virtual void delCellDidAppear(KNSendQueueTableCell& cell) = 0;
    virtual void delAllDelbuttons() = 0;
};

class KNSendQueueTableCell : public ui::TableViewCell, public ui::GestureRecognizerDelegate {
public:
    static constexpr double kSwipeWidth = 35;

    static std::shared_ptr<KNSendQueueTableCell> create(std::string reuseIdentifier);
    KNSendQueueTableCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    void fillWithDataItem(const KNSendQueueDataSource::Item& item);
    void fillWithPostState(const KCPostState& state);
    void fillWithQueueId(int64_t queueId);

    // Removes the row's post or queue.
    void delCell();
    // Sends the row's post or queue again.
    void retrySend();
    void cancelButtonClicked();
    void sendButtonClicked();
    // The send queue's progress of the photo in flight, when it is this row's.
    void updatePhotoProgress();
    void upDateQueueProgress(int64_t queueId);
    static bool isSuitWidthFromPoint(gfx::Point from, gfx::Point to) { return from.x - to.x >= kSwipeWidth; }

    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

    bool shouldBegin(ui::GestureRecognizer& recognizer) override;

    std::shared_ptr<KNKNSendQueueTableCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNKNSendQueueTableCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& uid() const { return uid_; }
    bool isMultiPicsSend() const { return isMultiPicsSend_; }
    const std::shared_ptr<ui::ImageView>& statusImgView() const { return statusImgView_; }
    const std::shared_ptr<ui::ImageView>& markImgView() const { return markImgView_; }
    const std::shared_ptr<ui::ImageView>& markBackgroundView() const { return markBackgroundView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<ui::Label>& sendTimeLabel() const { return sendTimeLabel_; }
    const std::shared_ptr<ui::Label>& sendPicsCountLabel() const { return sendPicsCountLabel_; }
    const std::shared_ptr<ui::Button>& sendPostBtn() const { return sendPostBtn_; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<KNUIProgressView>& progressView() const { return progressView_; }
    // The name of the status icon's skin image.
    const std::string& statusImageKey() const { return statusImageKey_; }

private:
    void build();
    void setStatusImage(std::string key);
    void handlePan(ui::PanGestureRecognizer& pan);
    void observeProgress();
    void layoutDeleteButton();

    std::shared_ptr<ui::ImageView> statusImgView_;
    std::shared_ptr<ui::ImageView> markImgView_;
    std::shared_ptr<ui::ImageView> markBackgroundView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> errorLabel_;
    std::shared_ptr<ui::Label> sendTimeLabel_;
    std::shared_ptr<ui::Label> sendPicsCountLabel_;
    std::shared_ptr<ui::Button> sendPostBtn_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::shared_ptr<KNUIProgressView> progressView_;
    std::weak_ptr<KNKNSendQueueTableCellDelegate> delegate_;
    gfx::Point endPoint_;
    gfx::Point startPoint_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    bool isMultiPicsSend_ = false;
    std::string uid_;
    std::string statusImageKey_;
    base::ObserverToken progressObserver_;
};
