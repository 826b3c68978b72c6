#pragma once
// One row of the session list: head picture (a person's, a discussion group's composed heads, a location
// group's picture or the system notices' picture), name, last message line with its send state, time,
// unread badge (a dot without a number when the conversation's pushes are off) and the black-list mark. The
// row follows its KSChatSessionItem: a changed property redraws only its own part.
//
// Main thread only.

#include "KNClasses/Chat/Session/KSChatSessionItem.h"
#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <vector>

class KSSessionListTableCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KSSessionListTableCell";
    static constexpr double kRowHeight = 61;
    static constexpr int kMaxShownCount = 99;

    static double tableViewRowHeightForObject(ui::TableView&, const KSObjectPtr&) { return kRowHeight; }
    KSSessionListTableCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setObject(const KSObjectPtr& object) override;
    void startObserveObjectProperty() override;
    void finishObserveObjectProperty() override;
    void objectPropertyChanged(std::string_view keyPath) override;
    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    void updateBadgeWithCount(int count);
    void updateUserHeadImageWithUrls(const std::vector<std::string>& urls);
    void updateTimeStamp();
    void updateUploadStatus(int status);
    void updateBlacklistStatus();

    int badgeCount() const { return badgeCount_; }
    const std::shared_ptr<ui::ImageView>& tipImageView() const { return tipImageView_; }
    const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<ui::ImageView>& tipEmptyImageView() const { return tipEmptyImageView_; }
    const std::shared_ptr<ui::ImageView>& uploadStatusImageView() const { return uploadStatusImageView_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Label>& chatMessageLabel() const { return chatMessageLabel_; }
    const std::shared_ptr<ui::ImageView>& userHeadImgView() const { return userHeadImgView_; }
    const std::shared_ptr<ui::ImageView>& pushOnView() const { return pushOnView_; }
    const std::shared_ptr<ui::ImageView>& relationShipTagImageView() const { return relationShipTagImageView_; }

private:
    std::shared_ptr<KSChatSessionItem> item() const;
    void styleMessageLabel();

    std::shared_ptr<ui::ImageView> portraitBGImageview_;
    std::shared_ptr<ui::ImageView> userHeadImgView_;
    std::shared_ptr<ui::Label> chatMessageLabel_;
    std::shared_ptr<ui::ImageView> uploadStatusImageView_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::ImageView> pushOnView_;
    std::shared_ptr<ui::ImageView> relationShipTagImageView_;
    std::shared_ptr<ui::ImageView> tipImageView_;
    std::shared_ptr<ui::Label> tipLabel_;
    std::shared_ptr<ui::ImageView> tipEmptyImageView_;
    double messageLeft_ = 103;
    int badgeCount_ = 0;
};
