#pragma once
// The alert with a one-line text field under its message: asks for a text or a password and hands the entered
// text to a block when the user confirms ("确定" or the return key). A length limit and a set of allowed
// characters filter what is typed or pasted. The panel sits high on the screen and moves up when the keyboard
// would cover it.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class KVPromptView : public KVAlertView, public ui::TextFieldDelegate {
public:
    // Called with the prompt and the field's text at the moment of confirmation.
    using DoneBlock = std::function<void(KVPromptView& prompt, const std::string& text)>;

    static constexpr double kFieldX = 12;
    static constexpr double kFieldHeight = 31;
    static constexpr double kFieldRoom = 36;
    // The centre of the shown panel lies this far below half its height (before the alert's settle).
    static constexpr double kTopOffset = 100;
    // When the field takes the keyboard: after the show animations.
    static constexpr double kFocusDelay = 0.5;
    static constexpr double kKeyboardSlideDuration = 0.3;

    // A cancel button "取消" without a block, then "确定", which calls the done block (when there is one).
    static std::shared_ptr<KVPromptView> promptWithTitle(std::optional<std::string> title,
                                                         std::optional<std::string> message, DoneBlock block,
                                                         std::optional<std::string> placeholder);
    static std::shared_ptr<KVPromptView> promptWithTitle(std::optional<std::string> title,
                                                         std::optional<std::string> message, DoneBlock block);
    // The same with secure entry and the e-mail-address keyboard.
    static std::shared_ptr<KVPromptView> passwordWithTitle(std::optional<std::string> title,
                                                           std::optional<std::string> message, DoneBlock block,
                                                           std::optional<std::string> placeholder);
    static std::shared_ptr<KVPromptView> passwordWithTitle(std::optional<std::string> title,
                                                           std::optional<std::string> message, DoneBlock block);
    // A password prompt whose "取消" runs the cancel block.
    static std::shared_ptr<KVPromptView> passwordWithTitle(std::optional<std::string> title,
                                                           std::optional<std::string> message, DoneBlock block,
                                                           Block cancelBlock);

    // The alert with the field under its texts; the prompt filters the field's typing only when a done block
    // is given (or a limit is set later).
    static std::shared_ptr<KVPromptView> create(std::optional<std::string> title, std::optional<std::string> message,
                                                const DoneBlock& block,
                                                std::optional<std::string> placeholder = std::nullopt);
    KVPromptView(std::optional<std::string> title, std::optional<std::string> message,
                 std::optional<std::string> placeholder);
    ~KVPromptView() override;

    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    int maxLength() const { return maxLength_; }
    // 1 or more limits the text to that many characters (UTF-16 units, as the field counts them).
    void setMaxLength(int maxLength);
    // Only characters of `characters` may be typed or pasted from now on.
    void setAllowableCharacters(std::string_view characters);

    void show() override;
    void dismissWithClickedButtonIndex(int index, bool animated) override;

    // --- Field delegate
    bool textFieldShouldReturn(ui::TextField& textField) override;
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;

    // The keyboard is about to show: the panel moves up so that the keyboard does not cover it.
    void keyboardWillShow(const base::Notification& notification);

protected:
    double targetCenterY() const override;

private:
    void becomeFieldDelegate();
    // Appends "取消" (with the block) and "确定" calling `done`.
    void addPromptButtons(Block cancelBlock, DoneBlock done);
    void makeSecure();

    std::shared_ptr<ui::TextField> textField_;
    int maxLength_ = 0;
    // Characters that may be entered; nothing: any.
    std::optional<std::set<char32_t>> acceptedInput_;
    base::ObserverToken keyboardObserver_;
    base::DelayedCall focusCall_;
};
