#pragma once
// The full-area hint in place of the photo grid when there is nothing to show: 0 photo access refused (with the
// steps to allow it in the system's settings), 1 no photo in the camera roll, 2 no album, 3 and above reading the
// library failed. The content follows the type at the next layout.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNImagePickerRemindView : public ui::View {
public:
    static constexpr int32_t kAccessRefused = 0;
    static constexpr int32_t kNoPhoto = 1;
    static constexpr int32_t kNoAlbum = 2;
    static constexpr int32_t kReadError = 3;

    static std::shared_ptr<KNImagePickerRemindView> create(const gfx::Rect& frame);
    explicit KNImagePickerRemindView(const gfx::Rect& frame);

    void setRemindType(int32_t type);
    int32_t remindType() const { return remindType_; }
    // One step per text: its picture at half size above its text, each step `padding` below the last.
    void addRemindItemViewImageNames(const std::vector<std::string>& imageNames, const std::vector<std::string>& tips,
                                     double padding);
    void layoutSubviews() override;

    const std::shared_ptr<ui::ImageView>& mainImageView() const { return mainImageView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }

private:
    void build();

    int32_t remindType_ = kAccessRefused;
    std::shared_ptr<ui::ImageView> mainImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
    std::shared_ptr<ui::View> containerView_;
};
