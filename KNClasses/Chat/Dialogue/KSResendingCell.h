#pragma once
// An outgoing row of a kind: the kind's cell holding the resend button that the base row offers.
//
// Main thread.

#include "platform/base/MainThread.h"
#include "platform/ui/Button.h"

#include <utility>

template <class Cell> class KSResendingCell : public Cell {
public:
    using Cell::Cell;
    ui::ButtonPtr resendButton() const override {
        base::assertMainThread();
        return resendButton_;
    }
    void setResendButton(ui::ButtonPtr button) override {
        base::assertMainThread();
        resendButton_ = std::move(button);
    }

protected:
    ui::ButtonPtr resendButton_;
};
