#pragma once
// An outgoing row of a kind: the kind's cell holding the resend button that the base row offers.
//
// Main thread.

#include "platform/ui/Button.h"

#include <utility>

template <class Cell> class KSResendingCell : public Cell {
public:
    using Cell::Cell;
    ui::ButtonPtr resendButton() const override { return resendButton_; }
    void setResendButton(ui::ButtonPtr button) override { resendButton_ = std::move(button); }

protected:
    ui::ButtonPtr resendButton_;
};
