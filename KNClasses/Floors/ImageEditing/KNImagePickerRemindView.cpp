/*
 * Shows a full-view hint in place of photos: refused access with its steps, no photos, no album,
 * or a read error. The subviews are built once, and setRemindType merely stores the type and asks
 * for a layout. layoutSubviews then picks the texts, the visible parts and the frames from the
 * type, so every pass must set the whole state again. Positions run from top to bottom, each taken
 * from the frame placed before it.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerRemindView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

gfx::Color grey(int level) {
    return gfx::Color::rgb255(level, level, level);
}

// The text's size within the width, lines unlimited.
gfx::Size textSize(const ui::Label& label, double width) {
    return gfx::TextMeasure::size(label.text(), label.font(), gfx::Size(width, std::numeric_limits<double>::max()),
                                  label.lineBreakMode());
}

} // namespace

// Views must be made here: the constructor leaves the labels, the picture and the container null,
// and layoutSubviews uses them without a check.
std::shared_ptr<KNImagePickerRemindView> KNImagePickerRemindView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNImagePickerRemindView>(frame);
    view->build();
    return view;
}

KNImagePickerRemindView::KNImagePickerRemindView(const gfx::Rect& frame) : ui::View(frame) {}

void KNImagePickerRemindView::build() {
    setBackgroundColor(gfx::Color::blackColor());
    mainImageView_ = ui::ImageView::create();
    mainImageView_->setImage(KCResManager::sharedInstance()->imageForKey("imagepicker_warning"));
    addSubview(mainImageView_);
    titleLabel_ = ui::Label::create();
    addSubview(titleLabel_);
    detailLabel_ = ui::Label::create();
    addSubview(detailLabel_);
    containerView_ = ui::View::create();
    addSubview(containerView_);
    addRemindItemViewImageNames(
        {"imagepicker_remind_setting_icon", "imagepicker_remind_private_item_bg", "imagepicker_remind_asset_item_bg",
         "imagepicker_remind_kelvor_item_bg"},
        {"1.打开手机系统的设置", "2.进入隐私设置", "3.进入照片权限设置", "4.打开\"凯沃\"的开关"}, 15);
    // Texts and frames are set in layoutSubviews alone, and setRemindType skips an unchanged type,
    // so the initial type needs this request to show.
    setNeedsLayout();
}

void KNImagePickerRemindView::setRemindType(int32_t type) {
    if (type == remindType_) {
        return;
    }
    remindType_ = type;
    setNeedsLayout();
}

// Stacks a picture and its caption per tip, from y = 0 down. The tips set the count: a tip without
// an image gets an empty picture, and surplus image names are ignored. With padding 15, a picture
// 40 high and a caption 14 high, the caption starts at 50, ends at 64, and the next picture starts
// at 79.
void KNImagePickerRemindView::addRemindItemViewImageNames(const std::vector<std::string>& imageNames,
                                                          const std::vector<std::string>& tips, double padding) {
    auto skin = KCResManager::sharedInstance();
    double y = 0;
    for (size_t i = 0; i < tips.size(); ++i) {
        const gfx::ImagePtr image = i < imageNames.size() ? skin->imageForKey(imageNames[i]) : nullptr;
        // Pictures are shown at half the image's reported size; a missing image counts as zero by
        // zero.
        const gfx::Size half = image ? gfx::Size(image->size().width / 2, image->size().height / 2) : gfx::Size();
        auto picture = ui::ImageView::create(gfx::Rect(0, y, half.width, half.height));
        picture->setImage(image);
        auto label = ui::Label::create();
        label->setBackgroundColor(gfx::Color::clearColor());
        label->setFont(gfx::Font::systemFont(12));
        label->setTextColor(grey(138));
        label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        label->setNumberOfLines(0);
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setText(tips[i]);
        const gfx::Size size =
            gfx::TextMeasure::size(tips[i], label->font(), gfx::Size(320, 12 + 1), label->lineBreakMode());
        // x stays 0 here because the view's width may still change; layoutSubviews centres each
        // step.
        label->setFrame(gfx::Rect(0, picture->frame().maxY() + 10, size.width, size.height));
        containerView_->addSubview(label);
        containerView_->addSubview(picture);
        y = label->frame().maxY() + padding;
    }
}

void KNImagePickerRemindView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().width();
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setFont(gfx::Font::systemFont(15));
    titleLabel_->setTextColor(grey(181));
    titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
    // Font and line break mode must be in place before placeDetail, which measures the text with
    // them.
    detailLabel_->setBackgroundColor(gfx::Color::clearColor());
    detailLabel_->setFont(gfx::Font::systemFont(14));
    detailLabel_->setTextColor(grey(180));
    detailLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setTextAlignment(gfx::TextAlignment::Center);
    // Undoes what an earlier pass hid. Without this, a change from refused access to another type
    // would leave the picture hidden.
    detailLabel_->setHidden(false);
    containerView_->setHidden(false);
    mainImageView_->setHidden(false);

    // Needs the text set beforehand, as the size comes from it. A text 245 wide in a view 320 wide
    // lands at x = 38, rounded from 37.5 to a whole coordinate.
    const auto placeDetail = [&](double top) {
        const gfx::Size size = textSize(*detailLabel_, width);
        detailLabel_->setFrame(gfx::Rect(std::round((width - size.width) / 2), top, size.width, size.height));
    };
    const auto placePicture = [&] {
        const gfx::Size size = mainImageView_->image() ? mainImageView_->image()->size() : gfx::Size();
        mainImageView_->setFrame(gfx::Rect(std::round((width - size.width) / 2), 99, size.width, size.height));
    };

    // The title spans 20 to 36, so the detail starts at 49; a detail 17 high ends at 66 and the
    // steps begin at 76, taking the height that is left.
    if (remindType_ == kAccessRefused) {
        mainImageView_->setHidden(true);
        titleLabel_->setText("请先允许凯沃访问您的照片");
        detailLabel_->setText("开启设置才能上传手机照片到凯沃网");
        titleLabel_->setFrame(gfx::Rect(0, 20, width, 16));
        placeDetail(titleLabel_->frame().maxY() + 13);
        const double top = detailLabel_->frame().maxY() + 10;
        containerView_->setFrame(gfx::Rect(0, top, width, bounds().height() - top));
        // Changes x alone and keeps the stacking from addRemindItemViewImageNames. It is computed
        // from the widths, not from the old x, so repeated passes give the same place.
        for (const auto& step : containerView_->subviews()) {
            gfx::Rect frame = step->frame();
            frame.origin.x = std::round((width - frame.width()) / 2);
            step->setFrame(frame);
        }
        return;
    }
    containerView_->setHidden(true);
    placePicture();
    // Puts the picture's centre 40 above the middle of the view: in a height of 480, a picture 80
    // high gets y = 160. This must precede the title, which hangs 14 below the picture.
    if (remindType_ == kNoAlbum) {
        gfx::Rect frame = mainImageView_->frame();
        frame.origin.y = bounds().height() / 2 - 40 - frame.height() / 2;
        mainImageView_->setFrame(frame);
    }
    titleLabel_->setFrame(gfx::Rect(0, mainImageView_->frame().maxY() + 14, width, 16));
    if (remindType_ == kNoPhoto || remindType_ == kNoAlbum) {
        titleLabel_->setText(remindType_ == kNoPhoto ? "相机胶卷中没有照片" : "您还没有相簿");
        detailLabel_->setText(remindType_ == kNoPhoto ? "请点击左下角的拍照按钮拍摄第一张照片" : "快去拍照吧");
        placeDetail(titleLabel_->frame().maxY() + 20);
        return;
    }
    // Every other type value ends here as a read error, with the title alone; the detail may still
    // hold an earlier text, so it is hidden.
    titleLabel_->setText("读取照片错误，请稍后重试");
    detailLabel_->setHidden(true);
}
