/*
 * Builds a fixed tip: the constructor chooses a skin picture by type and adds a label only for a
 * text that is not empty. Type and text are stored as given, so canReused can compare a later
 * request with what this view was made for.
 */
#include "KNClasses/Floors/Shell/Screens/KNEmptyTipView.h"

#include "core/Skin/KCResManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kImageHeight = 125;
// 72 plus half of 176 puts the label's centre at 160, the middle of a frame 320 wide.
constexpr double kLabelX = 72;
constexpr double kLabelWidth = 176;
constexpr double kLabelHeight = 57;

} // namespace

std::shared_ptr<KNEmptyTipView> KNEmptyTipView::create(const gfx::Rect& frame, int32_t type,
                                                       std::optional<std::string> text) {
    return std::make_shared<KNEmptyTipView>(frame, type, std::move(text));
}

KNEmptyTipView::KNEmptyTipView(const gfx::Rect& frame, int32_t type, std::optional<std::string> text)
    : ui::View(frame), type_(type), text_(std::move(text)) {
    imgName_ = type == kTypeForbidden ? "overlay_forbit" : type == kTypeError ? "overlay_error" : "overlay_empty";
    const auto manager = KCResManager::sharedInstance();
    auto picture = ui::ImageView::create({0, 0, frame.width(), kImageHeight});
    picture->setImage(manager->imageForKey(imgName_));
    addSubview(picture);
    // An empty text makes no label but is still stored, so it matches another empty text in
    // canReused.
    if (text_ && !text_->empty()) {
        auto label = ui::Label::create({kLabelX, frame.height() - kLabelHeight, kLabelWidth, kLabelHeight});
        manager->setLabel(label.get(), "75SettingCellFooterLabel");
        label->setNumberOfLines(0);
        label->setTextAlignment(gfx::TextAlignment::Center);
        label->setText(*text_);
        addSubview(label);
    }
}

bool KNEmptyTipView::canReused(int32_t type, const std::optional<std::string>& text) const {
    return text && type == type_ && text_ == text;
}
