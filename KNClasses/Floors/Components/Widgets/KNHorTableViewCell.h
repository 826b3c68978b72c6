#pragma once
// The preview cell of a KNHorTableView: a rounded picture under a shadow frame with a white title below. A
// touch that begins on it selects it in its strip.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>

class KNHorTableViewCell : public ui::View {
public:
    static std::shared_ptr<KNHorTableViewCell> create(const gfx::Rect& frame = {});
    explicit KNHorTableViewCell(const gfx::Rect& frame = {});
    ~KNHorTableViewCell() override;

    // Its place in the strip, set by the strip.
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    const ui::ImageViewPtr& imageView() const { return imageView_; }
    const ui::LabelPtr& titleLable() const { return titleLable_; }
    const ui::ImageViewPtr& imageViewShadow() const { return imageViewShadow_; }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    int32_t index_ = 0;
    ui::ImageViewPtr imageView_;
    ui::LabelPtr titleLable_;
    ui::ImageViewPtr imageViewShadow_;
};
