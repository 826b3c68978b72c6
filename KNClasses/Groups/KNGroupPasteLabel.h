#pragma once
// A label whose text can be copied: a long press opens the edit menu with its copy command only, and copying
// puts the whole text on the general pasteboard. The group page shows the group number in it.
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"

#include <memory>

class KNGroupPasteLabel : public ui::Label, public ui::MenuActionTarget {
public:
    static constexpr std::string_view kCopyAction = "copy";

    static std::shared_ptr<KNGroupPasteLabel> create(const gfx::Rect& frame);
    explicit KNGroupPasteLabel(const gfx::Rect& frame);

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const ui::Responder* sender) const override;
    bool performMenuAction(std::string_view action) override;

    void handleLongPress();
    bool isMenuShow() const { return isMenuShow_; }

private:
    void menuWillHide();

    bool isMenuShow_ = false;
    base::ObserverToken willHideToken_;
};
