#pragma once
// A multi-line text view that shows a grey placeholder while it is empty (the group creation form's
// introduction). The placeholder follows the text only when editing begins and after each change the user
// makes: text set in code leaves it as it is until then (adjustPlaceHoderLabel brings it up to date).
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <string>

class KNTextView : public ui::TextView {
public:
    static constexpr double kPlaceHolderHeight = 34;

    // Always made through create, which starts the placeholder's observation.
    static std::shared_ptr<KNTextView> create(const gfx::Rect& frame = {});
    explicit KNTextView(const gfx::Rect& frame = {});
    ~KNTextView() override;

    const std::string& placeHolder() const { return placeHolder_; }
    // Shown after two blanks.
    void setPlaceHolder(std::string placeHolder);
    const std::shared_ptr<ui::Label>& placeHolderLabel() const { return placeHolderLabel_; }

    // Hidden while there is text, shown while there is none.
    void adjustPlaceHoderLabel();

private:
    void setUpNotificationsForPlaceHolder();

    std::string placeHolder_;
    std::shared_ptr<ui::Label> placeHolderLabel_;
    base::ObserverToken beginEditingObservation_;
    base::ObserverToken changeObservation_;
};
