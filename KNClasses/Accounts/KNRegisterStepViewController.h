#pragma once
// What the registration guide's screens and the password screen share: the alert with one "确定" button, the
// waiting heads-up display, the skinned input box with its field, the blue buttons, the band of the screen
// whose touch focuses the field, the usage record of the registration pages, and the hand-over to the next
// step of the guide.
//
// A screen opened by its registered name receives its parameters through initWithParams right after it is
// made (KNAccountsScreens).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCSchoolBaseInfo.h"

#include "platform/base/Text.h"
#include "platform/base/Value.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNRegisterStepViewController : public KNNavigationViewController, public ui::TextFieldDelegate {
public:
    static constexpr std::string_view kWaitText = "请求发送中，请稍候...";
    static constexpr std::string_view kUsageIdentifier = "register";
    static constexpr gfx::Size kWaitViewSize{260, 120};

    // The parameters of a screen opened by name; a null value when there were none.
    virtual void initWithParams(const base::Value& params) { (void)params; }

    // An alert with the text as title and the one button "确定", which runs `done`; nothing for an empty text.
    virtual void showAlertView(const std::string& text, std::function<void()> done = nullptr);

    // The text a field would hold after replacing `range` (UTF-16 units) with `replacement`.
    static std::u16string editedText(const ui::TextField& field, base::text::Range range, std::string_view replacement);
    static gfx::Color grey(int level) { return gfx::Color::white(level / 255.0); }

    // Schools travel between the steps as an array of {"id", "name"} dictionaries.
    static base::Value schoolsValue(const std::vector<KCSchoolBaseInfo>& schools);
    static std::vector<KCSchoolBaseInfo> schoolsOfValue(const base::Value& value);
    // A parameter that is a text; nothing when it is missing or no text.
    static std::optional<std::string> textParam(const base::Value& params, std::string_view key);

protected:
    // The skinned input box (taking touches, so its field can be reached).
    ui::ImageViewPtr makeInputBox(const gfx::Rect& frame, std::string_view imageKey);
    // A plain field in the box: 17-point system font, grey 78 text, clear background, clear button while
    // editing, no capitals, no autocorrection, this screen as its delegate.
    std::shared_ptr<ui::TextField> makeField(const gfx::Rect& frame, std::string placeholder,
                                             ui::ReturnKeyType returnKey, ui::KeyboardType keyboard);
    // A button with a white title (half-transparent white when disabled) on pictures that ignore the skin.
    ui::ButtonPtr makeImageButton(const gfx::Rect& frame, std::string title, std::string_view normal,
                                  std::string_view highlighted, std::string_view disabled);
    // The waiting display: 260 x 120, centred below the status bar, on the view, hidden.
    std::shared_ptr<ui::HUD> makeWaitView(std::string label);
    static void setWaitViewText(const std::string& text, const std::shared_ptr<ui::HUD>& hud);

    // A touch that ends between the two heights (both included) focuses the field; any other one takes the
    // keyboard away.
    void setFocusBand(double top, double bottom, std::shared_ptr<ui::TextField> field);
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    // The usage record of the registration pages ("register", "1" and the page id), sent at once.
    void recordUsage();
    // Stores the step and asks the guide to open it with the parameters.
    static void continueGuide(int64_t step, const base::Value& params);

    template <class T> std::weak_ptr<T> weakSelf() {
        return std::weak_ptr<T>(std::static_pointer_cast<T>(shared_from_this()));
    }
    // A tap on the control runs the screen's operation while the screen lives.
    template <class T> void addAction(ui::Control& control, void (T::*method)()) {
        const std::weak_ptr<T> weak = weakSelf<T>();
        control.addTarget(this, ui::ControlEventTouchUpInside,
                          base::bindWeak(weak, [method](T& self, ui::Control&) { (self.*method)(); }));
    }
    template <class T> static void withSelf(const std::weak_ptr<T>& weak, const std::function<void(T&)>& body) {
        if (auto self = weak.lock()) {
            body(*self);
        }
    }

private:
    std::weak_ptr<ui::TextField> focusField_;
    double focusTop_ = 0;
    double focusBottom_ = -1;
};
