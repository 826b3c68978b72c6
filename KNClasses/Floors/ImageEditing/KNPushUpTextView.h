#pragma once
// A one-line text bar that rides on the keyboard: while the keyboard comes up it slides up and sits right above
// it, and when the keyboard goes down it goes down with it, out of sight. It holds the field and a confirm button
// "确定"; its owner is the field's delegate and reads and writes the text. It follows every keyboard shown while
// it exists, whoever raised it.
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <memory>

class KNPushUpTextView : public ui::View {
public:
    static constexpr double kHeight = 48;

    static std::shared_ptr<KNPushUpTextView> create(const gfx::Rect& frame);
    explicit KNPushUpTextView(const gfx::Rect& frame);

    // Raises (and lowers) the keyboard through the field.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void done();

    const std::shared_ptr<ui::TextField>& innerTextField() const { return innerTextField_; }
    const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }
    // The top-level view the keyboard's frames are taken into, found at the first keyboard.
    std::shared_ptr<ui::View> fullView() const { return fullView_.lock(); }

private:
    void build();
    void keyboardWillShow(const base::Notification& notice);
    void keyboardWillHide(const base::Notification& notice);

    std::weak_ptr<ui::View> fullView_;
    std::shared_ptr<ui::TextField> innerTextField_;
    std::shared_ptr<ui::Button> confirmButton_;
    std::shared_ptr<ui::ImageView> bgImageView_;
    base::ObserverToken willShow_;
    base::ObserverToken willHide_;
};
