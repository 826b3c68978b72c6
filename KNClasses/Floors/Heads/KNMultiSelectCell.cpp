/*
 * Builds a tile's head picture, name and corner mark, and turns a tap into a change of mark
 * reported outward. The public constructor makes the views, fills them from the item and ends with
 * the tap and the mark; the BareTile one adds just the tap and leaves the views and the first
 * showing of the mark to the subclass. A tap runs through toggleMark and setIsMarked to the
 * virtual showMark and then to the delegate, which finds the new state already stored.
 */
#include "KNClasses/Floors/Heads/KNMultiSelectCell.h"

#include "platform/base/Value.h"
#include "platform/gfx/Context.h"

namespace {

constexpr double kHeadSide = 58;
constexpr double kMarkSide = 22;

// The mark in the head's corner: a filled circle with a tick.
class MarkView : public ui::View {
public:
    using ui::View::View;
    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        context.setFillColor(gfx::Color::rgb255(76, 175, 80));
        context.fillEllipseInRect(b.insetBy(1, 1));
        context.setStrokeColor(gfx::Color::whiteColor());
        context.setLineWidth(2.5);
        context.beginPath();
        // The tick's points are fractions of the view's size: at a side of 22 they are about (5.9,
        // 11.4), (9.7, 15.2) and (16.5, 7.5).
        context.moveTo({b.size.width * 0.27, b.size.height * 0.52});
        context.lineTo({b.size.width * 0.44, b.size.height * 0.69});
        context.lineTo({b.size.width * 0.75, b.size.height * 0.34});
        context.strokePath();
    }
};

std::string textOf(const base::Value& dict, std::string_view key) {
    auto text = dict[key].asString();
    return text ? std::string(*text) : std::string();
}

} // namespace

std::shared_ptr<KNMultiSelectCell> KNMultiSelectCell::create(const gfx::Rect& frame, const std::any& item) {
    return KNView::make<KNMultiSelectCell>(frame, item);
}

KNMultiSelectCell::KNMultiSelectCell(const gfx::Rect& frame, const std::any& item) : KNView(frame), item_(item) {
    const double width = bounds().size.width;
    headImgView_ = KNUserHead::create({(width - kHeadSide) / 2, 4, kHeadSide, kHeadSide});
    headImgView_->setBackgroundColor(gfx::Color::white(0.9));
    addSubview(headImgView_);
    nameLabel_ = ui::Label::create({0, kHeadSide + 10, width, 20});
    nameLabel_->setFont(gfx::Font::systemFont(12));
    nameLabel_->setTextColor(gfx::Color::rgb255(93, 93, 93));
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    nameLabel_->setBackgroundColor(std::nullopt);
    addSubview(nameLabel_);
    // The mark hangs 4 points over the head's right and bottom edges: at width 70 the head spans x
    // 6 to 64 and y 4 to 62, the mark x 46 to 68 and y 44 to 66.
    markView_ = std::make_shared<MarkView>(
        gfx::Rect{(width + kHeadSide) / 2 - kMarkSide + 4, kHeadSide + 4 - kMarkSide + 4, kMarkSide, kMarkSide});
    markView_->setUserInteractionEnabled(false);
    addSubview(markView_);

    if (const auto* dict = std::any_cast<base::Value>(&item_); dict && dict->isDictionary()) {
        std::string name = textOf(*dict, "user_name");
        nameLabel_->setText(name.empty() ? textOf(*dict, "page_name") : name);
        const std::string head = textOf(*dict, "head_url");
        if (!head.empty()) {
            headImgView_->setImageWithResetURL(head, {kHeadSide, kHeadSide}, nullptr);
        }
    }

    addTap();
    // Inside a constructor this reaches this class's own showMark, not an override, so a subclass
    // with its own mark has to set it again itself.
    setIsMarked(true);
}

KNMultiSelectCell::KNMultiSelectCell(const gfx::Rect& frame, const std::any& item, BareTile)
    : KNView(frame), item_(item) {
    addTap();
}

void KNMultiSelectCell::addTap() {
    // The recogniser finds its tile through the view it is attached to, so it holds no tile of its own.
    tapGesture_ = ui::TapGestureRecognizer::create([](ui::TapGestureRecognizer& tap) {
        if (auto cell = std::dynamic_pointer_cast<KNMultiSelectCell>(tap.view())) {
            cell->toggleMark();
        }
    });
    addGestureRecognizer(tapGesture_);
}

void KNMultiSelectCell::setIsMarked(bool marked) {
    isMarked_ = marked;
    showMark(marked);
}

void KNMultiSelectCell::showMark(bool marked) {
    if (markView_) {
        markView_->setHidden(!marked);
    }
}

void KNMultiSelectCell::toggleMark() {
    // The delegate may release the tile's last owner while it handles the change; this reference
    // keeps the tile alive until the call returns.
    auto keepAlive = shared_from_this();
    setIsMarked(!isMarked_);
    if (auto delegate = delegate_.lock()) {
        delegate->changeMarkState(isMarked_);
    }
}
