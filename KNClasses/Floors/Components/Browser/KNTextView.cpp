/*
 * Lays a label over a text view and hides it whenever an editing notification finds text in the
 * view. create first makes the object and then sets up the label and the two observers, because
 * the setup needs shared_from_this, which is not available in a constructor. Both observers run
 * the same handler, which holds the view weakly.
 */
#include "KNClasses/Floors/Components/Browser/KNTextView.h"

#include "platform/base/WeakCallback.h"

std::shared_ptr<KNTextView> KNTextView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNTextView>(frame);
    view->setUpNotificationsForPlaceHolder();
    return view;
}

KNTextView::KNTextView(const gfx::Rect& frame) : ui::TextView(frame) {}

KNTextView::~KNTextView() = default;

void KNTextView::setUpNotificationsForPlaceHolder() {
    const std::weak_ptr<KNTextView> weak = std::static_pointer_cast<KNTextView>(shared_from_this());
    auto follow =
        base::bindWeak(weak, [](KNTextView& view, const base::Notification&) { view.adjustPlaceHoderLabel(); });
    auto& center = base::NotificationCenter::defaultCenter();
    const auto self = std::static_pointer_cast<ui::TextView>(shared_from_this());
    // The view is passed as the notification's object, so that typing in other text views does not
    // touch this placeholder.
    beginEditingObservation_ = center.addObserver(ui::kTextViewTextDidBeginEditingNotification, self, follow);
    changeObservation_ = center.addObserver(ui::kTextViewTextDidChangeNotification, self, follow);

    placeHolderLabel_ = ui::Label::create({0, 0, frame().width(), kPlaceHolderHeight});
    placeHolderLabel_->setTextColor(gfx::Color::lightGrayColor());
    placeHolderLabel_->setBackgroundColor(gfx::Color::clearColor());
    // Font and width are taken from the view once, at this point; nothing in this class updates
    // them later.
    placeHolderLabel_->setFont(font());
    addSubview(placeHolderLabel_);
    adjustPlaceHoderLabel();
}

void KNTextView::setPlaceHolder(std::string placeHolder) {
    placeHolder_ = std::move(placeHolder);
    // The label exists only after create has run its setup. The stored text stays without the two
    // blanks, so placeHolder returns just what was given.
    if (placeHolderLabel_) {
        placeHolderLabel_->setText("  " + placeHolder_);
    }
}

void KNTextView::adjustPlaceHoderLabel() {
    if (placeHolderLabel_) {
        placeHolderLabel_->setHidden(!text().empty());
    }
}
