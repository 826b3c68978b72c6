/*
 * Builds the scrolling strip of cover effects and works out where its selection mark and scroll
 * offset belong. Positions and effect numbers agree except at position 2, which carries effect 9,
 * so the selection passed in is an effect number while taps and moveMark use positions. Mark and
 * strip are found again by their tags, so no state is kept here.
 */
#include "KNClasses/Home/UserHome/KNCoverEffectChooser.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Log.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Label.h"

#include <string>

std::string_view KNCoverEffectChooser::EmitterString(int32_t effect) {
    switch (effect) {
    case 0:
        return "原图";
    case 1:
        return "气泡";
    case 3:
        return "花瓣";
    case 4:
        return "火焰";
    case 5:
        return "飘雪";
    case 6:
        return "细雨";
    case 7:
        return "甜心";
    case 8:
        return "繁星";
    case 9:
        return "萤火虫";
    default:
        return "";
    }
}

double KNCoverEffectChooser::computeOffset(int32_t selected) {
    // Effect 9 counts as position 2, giving 144; effect 3 gives 216. From position 5 on the offset
    // stays at 360, five steps, and 0 or below gives 0.
    const int position = selected == 9 ? 2 : selected;
    if (position <= 0) {
        return 0;
    }
    return position <= 4 ? kStep * position : 360;
}

std::shared_ptr<ui::ScrollView> KNCoverEffectChooser::EmitterLayerScrollView(int32_t selected, double width,
                                                                             std::function<void(int)> onChoose) {
    auto skin = KCResManager::sharedInstance();
    auto strip = ui::ScrollView::create({0, 0, width, 88});
    strip->setTag(kStripTag);
    strip->setShowsHorizontalScrollIndicator(false);
    // The mark sits on its button's left edge: effect 3 gives 72 * 3 + 10 = 226, while effect 9
    // takes position 2's 72 * 2 + 10 = 154. It is added before the buttons so that it lies behind
    // them.
    auto mark = ui::ImageView::create({selected == 9 ? 154 : kStep * selected + 10, 0, 67, 67});
    mark->setTag(kMarkTag);
    mark->setImage(skin->imageForKey("ep_filter_sel_bg"));
    mark->layer()->setCornerRadius(10);
    mark->setClipsToBounds(true);
    strip->addSubview(mark);
    double x = 10;
    // Buttons are 67 wide at a step of 72, which leaves gaps of 5. After nine steps x is 10 + 648
    // = 658, so the content is 660 wide.
    for (int position = 0; position < kPositions; ++position, x += kStep) {
        auto button = ui::Button::create({x, 0, 67, 88});
        button->setTag(position);
        button->setBackgroundColor(gfx::Color::clearColor());
        auto shadow = ui::ImageView::create({3, 4, 61, 61});
        shadow->setImage(skin->imageForKey("ep_filter_shadow"));
        shadow->layer()->setCornerRadius(10);
        shadow->setClipsToBounds(true);
        button->addSubview(shadow);
        auto picture = ui::ImageView::create({5, 5, 57, 57});
        picture->setImage(skin->imageForKey("CoverButton" + std::to_string(position)));
        picture->layer()->setCornerRadius(10);
        picture->setClipsToBounds(true);
        picture->setUserInteractionEnabled(false);
        button->addSubview(picture);
        auto title = ui::Label::create({0, 65, 67, 20});
        title->setFont(gfx::Font::systemFont(11));
        title->setTextAlignment(gfx::TextAlignment::Center);
        title->setBackgroundColor(gfx::Color::clearColor());
        title->setTextColor(gfx::Color::whiteColor());
        // The picture goes by position but the title by effect, so position 2 shows "CoverButton2"
        // under the title of effect 9.
        title->setText(std::string(EmitterString(effectForPosition(position))));
        button->addSubview(title);
        button->addTarget(strip.get(), ui::ControlEventTouchUpInside, [onChoose, position](ui::Control&) {
            base::log(base::LogLevel::Info, "changeEmitter");
            if (onChoose) {
                // Passes the position, not the effect; the receiver converts it with
                // effectForPosition.
                onChoose(position);
            }
        });
        strip->addSubview(button);
    }
    strip->setContentSize({x + 2, 88});
    // The strip starts at its left end even for a later selection; computeOffset gives the offset
    // for a caller that wants to scroll there.
    strip->setContentOffset({0, 0});
    return strip;
}

// Takes a position, so effect 9 must come in as 2, which puts the mark at 154 as when the strip
// was built. A strip without a mark is left alone.
void KNCoverEffectChooser::moveMark(ui::ScrollView& strip, int position) {
    const auto mark = strip.viewWithTag(kMarkTag);
    if (!mark) {
        return;
    }
    ui::View::animate(0.15, [&] { mark->setFrame({kStep * position + 10, 0, 67, 67}); });
}
