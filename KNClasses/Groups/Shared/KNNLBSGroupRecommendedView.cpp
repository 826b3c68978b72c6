/*
 * Builds one page of the recommended-groups card from a single record and reports taps on it.
 * create() makes the page and then builds its views, the constructor having copied the record if
 * there is one. The buttons and a touch on the page all end in report(), which passes an action
 * code and the page's index to the handler. The handler is read at tap time, so it can be set
 * after create().
 */
#include "KNClasses/Groups/Shared/KNNLBSGroupRecommendedView.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

namespace {

// Makes a label as wide as its measured text but at least as high as the box. A text measuring 64
// by 17 in the box {76, 10, 120, 18} gets the frame {76, 10, 64, 18}.
ui::LabelPtr groupPageLabel(const std::string& text, const gfx::Font& font, const gfx::Color& colour,
                            const gfx::Rect& box) {
    auto label = ui::Label::create();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    const gfx::Size size = gfx::TextMeasure::sizeForWidth(text, font, box.width(), gfx::LineBreakMode::TruncateTail);
    label->setFrame({box.x(), box.y(), size.width, std::max(size.height, box.height())});
    return label;
}

// A record's text, or a number's decimal text.
std::string groupPageText(const base::Value& record, std::string_view key) {
    // Text is tried before a number, so an entry sent either way shows the same: "12" and 12 both
    // give "12". Other kinds give an empty text, which callers use as the sign to fall back.
    const base::Value& value = record.find(key);
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

} // namespace

std::shared_ptr<KNNLBSGroupRecommendedView>
KNNLBSGroupRecommendedView::create(const std::optional<base::Array>& records, size_t index) {
    auto page = std::make_shared<KNNLBSGroupRecommendedView>(records, index);
    // Runs after make_shared and not in the constructor, so the weak bindings of the buttons are
    // made once a shared_ptr owns the page.
    page->build();
    return page;
}

// Pages lie side by side by index: index 2 starts at 2 * 278 = 556, and the width of 270 leaves a
// gap of 8 before the next page.
KNNLBSGroupRecommendedView::KNNLBSGroupRecommendedView(const std::optional<base::Array>& records, size_t index)
    : ui::View({static_cast<double>(index) * kPageStride, 0, kPageWidth, kPageHeight}), index_(index) {
    // With no records, an index past the end or an entry that is not a dictionary, record_ keeps
    // its default and hasRecord() is false.
    if (records && index < records->size() && (*records)[index].isDictionary()) {
        record_ = (*records)[index];
    }
}

void KNNLBSGroupRecommendedView::build() {
    auto manager = KCResManager::getInstance();
    setBackgroundColor(manager->colorForKey("_hotRecNewsFeedBackground").value_or(gfx::Color::whiteColor()));
    // An empty page gets its background colour but no subviews, so the view accessors return null
    // pointers for it.
    if (!hasRecord()) {
        return;
    }
    headView_ = ui::ImageView::create({8, 10, 60, 60});
    headView_->setClipsToBounds(true);
    headView_->layer()->setCornerRadius(4);
    const std::string logo = groupPageText(record_, "logo");
    // The "logo" address wins and "group_img_url" serves when it is empty; the default image is
    // passed along as the placeholder.
    UIImageViewWebCache::setImageWithURL(headView_, logo.empty() ? groupPageText(record_, "group_img_url") : logo,
                                         manager->imageForKey("lbs_group_head_default"));
    addSubview(headView_);

    const gfx::Color dark = manager->colorForKey("_newsFeedPersonName").value_or(gfx::Color::white(0.2));
    const gfx::Color grey = manager->colorForKey("_hotRecNewsFeedUserName").value_or(gfx::Color::white(0.5));
    nameLabel_ =
        groupPageLabel(groupPageText(record_, "group_name"), gfx::Font::boldSystemFont(14), dark, {76, 10, 120, 18});
    addSubview(nameLabel_);
    std::string place = groupPageText(record_, "poi_name");
    // A group without a place name shows its description on this line instead.
    if (place.empty()) {
        place = groupPageText(record_, "group_description");
    }
    placeLabel_ = groupPageLabel(place, gfx::Font::systemFont(11), grey, {76, 32, 120, 15});
    addSubview(placeLabel_);
    const std::string members = groupPageText(record_, "member_count");
    // The unit is added only to a count that exists, so a missing count leaves the line blank and
    // not a lone "人".
    memberLabel_ = groupPageLabel(members.empty() ? std::string() : members + "人", gfx::Font::systemFont(11), grey,
                                  {76, 52, 120, 15});
    addSubview(memberLabel_);

    joinButton_ = makeButton(kJoinTitle, true, 204, kJoinAction);
    chatButton_ = makeButton(kChatTitle, false, 204, kChatAction);
    // makeButton() puts every button at y 10, so this one is moved below the join button, which
    // ends at 36, leaving a gap of 8.
    chatButton_->setFrame({204, 44, 58, 26});
}

std::shared_ptr<ui::Button> KNNLBSGroupRecommendedView::makeButton(std::string_view title, bool blue, double x,
                                                                   int32_t code) {
    auto manager = KCResManager::getInstance();
    auto button = ui::Button::create({x, 10, 58, 26});
    button->setBackgroundColor(gfx::Color::clearColor());
    const std::string key = blue ? "btn_blue_30" : "btn_white_30";
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key), ui::ControlStateNormal);
    button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey(key + "_hl"),
                               ui::ControlStateHighlighted);
    button->setTitle(std::string(title), ui::ControlStateNormal);
    manager->setButton(button.get(), blue ? "10ButtonLittleHightLight" : "9ButtonLittle", false);
    button->titleLabel()->setFont(gfx::Font::systemFont(12));
    // The weak binding keeps the button, which the page owns, from owning the page in turn. The
    // code is captured by value, so one lambda serves both buttons.
    button->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [code](KNNLBSGroupRecommendedView& page, ui::Control&) { page.report(code); }));
    addSubview(button);
    return button;
}

void KNNLBSGroupRecommendedView::report(int32_t code) {
    // Taps on an empty page, or before a handler is set, are dropped here for all three actions.
    if (hasRecord() && tapHandler_) {
        tapHandler_(code, index_, *this);
    }
}

void KNNLBSGroupRecommendedView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    report(kOpenAction);
}
