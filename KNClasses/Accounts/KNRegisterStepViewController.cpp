/*
 * Gives the step screens their shared building blocks and small conversions. The make functions
 * build controls in one look; makeInputBox, makeImageButton and makeWaitView also put them on the
 * view, while the field from makeField is left for the caller to place. Touch handling depends on
 * the band and field set through setFocusBand. Parameters and schools cross between steps as
 * base::Value, and continueGuide passes control to KNRegisterGuideManager.
 */
#include "KNClasses/Accounts/KNRegisterStepViewController.h"

#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Touch.h"

void KNRegisterStepViewController::showAlertView(const std::string& text, std::function<void()> done) {
    // With an empty text `done` is dropped without being run, so a caller must not rely on it for
    // work that has to happen.
    if (text.empty()) {
        return;
    }
    auto alert = KVAlertView::create(text, std::nullopt);
    alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), std::move(done));
    alert->show();
}

// Lets a delegate judge an edit before the field takes it. "1380" with range {1, 2} and "55" gives
// "1550". A range beyond the end is cut to the text: location 9 in four units becomes 4 with
// length 0, so the replacement is appended.
std::u16string KNRegisterStepViewController::editedText(const ui::TextField& field, base::text::Range range,
                                                        std::string_view replacement) {
    std::u16string text = base::text::toUtf16(field.text());
    const size_t location = std::min(range.location, text.size());
    text.replace(location, std::min(range.length, text.size() - location), base::text::toUtf16(replacement));
    return text;
}

ui::ImageViewPtr KNRegisterStepViewController::makeInputBox(const gfx::Rect& frame, std::string_view imageKey) {
    auto box = ui::ImageView::create(frame);
    box->setImage(KCResManager::sharedInstance()->imageForKey(imageKey));
    box->setUserInteractionEnabled(true);
    view()->addSubview(box);
    return box;
}

std::shared_ptr<ui::TextField> KNRegisterStepViewController::makeField(const gfx::Rect& frame, std::string placeholder,
                                                                       ui::ReturnKeyType returnKey,
                                                                       ui::KeyboardType keyboard) {
    auto field = std::make_shared<ui::TextField>(frame);
    field->setPlaceholder(std::move(placeholder));
    field->setFont(gfx::Font::systemFont(17));
    field->setTextColor(grey(78));
    field->setBackgroundColor(gfx::Color::clearColor());
    field->setReturnKeyType(returnKey);
    field->setKeyboardType(keyboard);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setAutocapitalizationType(ui::AutocapitalizationType::None);
    field->setAutocorrectionType(ui::AutocorrectionType::No);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    // The delegate is held weakly, so the field does not keep its screen alive. weakSelf needs a
    // shared_ptr to own the screen already, which rules out calling this from a constructor.
    field->setDelegate(weakSelf<KNRegisterStepViewController>());
    return field;
}

namespace {

// A picture that ignores the skin; a bundle without it falls back to the current skin's.
gfx::ImagePtr skinFreeImage(std::string_view name) {
    if (auto image = UIImageKNAdditions::middleStretchableImageWithOutSupportSkin(name)) {
        return image;
    }
    return UIImageKNAdditions::middleStretchableImageWithKey(name);
}

} // namespace

ui::ButtonPtr KNRegisterStepViewController::makeImageButton(const gfx::Rect& frame, std::string title,
                                                            std::string_view normal, std::string_view highlighted,
                                                            std::string_view disabled) {
    auto button = ui::Button::create(frame);
    button->setTitle(std::move(title));
    button->setTitleColor(gfx::Color::whiteColor());
    button->setTitleColor(gfx::Color::white(1, 0.5), ui::ControlStateDisabled);
    // The three pictures belong to the normal, highlighted and disabled states, so setEnabled
    // alone changes the look of the button.
    button->setBackgroundImage(skinFreeImage(normal));
    button->setBackgroundImage(skinFreeImage(highlighted), ui::ControlStateHighlighted);
    button->setBackgroundImage(skinFreeImage(disabled), ui::ControlStateDisabled);
    view()->addSubview(button);
    return button;
}

std::shared_ptr<ui::HUD> KNRegisterStepViewController::makeWaitView(std::string label) {
    const gfx::Rect screen = gfx::Screen::bounds();
    // On a 320 x 480 screen the origin is x = 160 - 130 = 30 and y = (480 - 20) / 2 - 60 = 170;
    // the 20 is the height taken off for the status bar.
    auto hud = ui::HUD::create(gfx::Rect{screen.width() / 2 - kWaitViewSize.width / 2,
                                         (screen.height() - 20) / 2 - kWaitViewSize.height / 2, kWaitViewSize.width,
                                         kWaitViewSize.height});
    hud->setLabelText(std::move(label));
    view()->addSubview(hud);
    return hud;
}

// A null display is ignored, so a screen may call this after it has released its views.
void KNRegisterStepViewController::setWaitViewText(const std::string& text, const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        hud->setLabelText("");
        hud->setLabelText(text);
    }
}

void KNRegisterStepViewController::setFocusBand(double top, double bottom, std::shared_ptr<ui::TextField> field) {
    focusTop_ = top;
    focusBottom_ = bottom;
    // Only a weak reference is kept: once the field is gone, touches do nothing.
    focusField_ = field;
}

// Until setFocusBand is called there is no field and the band is 0 to -1, which holds no height.
// Only the first touch of the set decides, measured in the coordinates of the view.
void KNRegisterStepViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    auto field = focusField_.lock();
    if (!field || touches.empty()) {
        return;
    }
    const double y = touches.front()->locationInView(view()).y;
    if (y >= focusTop_ && y <= focusBottom_) {
        field->becomeFirstResponder();
    } else {
        field->resignFirstResponder();
    }
}

void KNRegisterStepViewController::recordUsage() {
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        kUsageIdentifier, base::Array{base::Value("1"), base::Value(KNPageIdentity::pageIDWithSource(*this))},
        std::nullopt, false);
}

// The step has to be stored before the manager is called, because the manager takes no step
// argument and reads the number from the settings.
void KNRegisterStepViewController::continueGuide(int64_t step, const base::Value& params) {
    KNSettingManager::setUserRegisterStep(step);
    KNRegisterGuideManager::sharedInstance().continueRegGuideWithParams(params);
}

base::Value KNRegisterStepViewController::schoolsValue(const std::vector<KCSchoolBaseInfo>& schools) {
    base::Array array;
    for (const KCSchoolBaseInfo& school : schools) {
        array.emplace_back(base::Dictionary{{"id", base::Value(school.id())}, {"name", base::Value(school.name())}});
    }
    return base::Value(std::move(array));
}

// The reverse of schoolsValue. An entry whose id or name is missing or not a text is kept with an
// empty string in its place, so the result has as many schools as the array has entries.
std::vector<KCSchoolBaseInfo> KNRegisterStepViewController::schoolsOfValue(const base::Value& value) {
    std::vector<KCSchoolBaseInfo> schools;
    for (const base::Value& entry : value.asArray()) {
        schools.emplace_back(std::string(entry["id"].asString().value_or("")),
                             std::string(entry["name"].asString().value_or("")));
    }
    return schools;
}

std::optional<std::string> KNRegisterStepViewController::textParam(const base::Value& params, std::string_view key) {
    if (const auto text = params[key].asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}
