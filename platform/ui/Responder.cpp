/*
 * Keeps the application's single first responder in one weak slot and gives responders their
 * default event handling. Taking the slot first makes the current holder resign, which may refuse;
 * giving it up empties the slot and then notifies the old holder. Touch and motion events that a
 * class does not override are handed along nextResponder() until something handles them or the
 * chain ends.
 */
#include "platform/ui/Responder.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

namespace ui {

namespace {

// The one first responder of the application. Main thread only, like every responder.
std::weak_ptr<Responder>& firstResponderSlot() {
    static base::NoDestructor<std::weak_ptr<Responder>> slot;
    // Static, so the reset callback is registered once, when the slot is first used.
    static const base::ResetRegistry::Registration reset("ui::Responder first responder", [] { slot->reset(); });
    return *slot;
}

} // namespace

Responder::~Responder() = default;

std::shared_ptr<Responder> Responder::currentFirstResponder() {
    return firstResponderSlot().lock();
}

void Responder::resetFirstResponder() {
    // Unlike the two resign functions, this does not call didResignFirstResponder().
    firstResponderSlot().reset();
}

bool Responder::isFirstResponder() const {
    const auto current = firstResponderSlot().lock();
    return current && current.get() == this;
}

bool Responder::becomeFirstResponder() {
    sequence_.check();
    base::assertMainThread();
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    // The old holder is out and notified before the new one is stored, so during its
    // didResignFirstResponder() there is no first responder. A refusal leaves the slot as it was.
    if (const auto current = currentFirstResponder()) {
        if (!current->resignFirstResponder()) {
            return false;
        }
    }
    const auto self = weak_from_this();
    if (self.expired()) {
        return false; // not owned by a shared_ptr: nothing could reach it later
    }
    firstResponderSlot() = self;
    return true;
}

bool Responder::resignFirstResponder() {
    sequence_.check();
    base::assertMainThread();
    if (!isFirstResponder()) {
        return true;
    }
    if (!canResignFirstResponder()) {
        return false;
    }
    // Emptied before the callback, so isFirstResponder() is already false inside it and a nested
    // resign returns at once instead of recursing.
    firstResponderSlot().reset();
    didResignFirstResponder();
    return true;
}

void Responder::forceResignFirstResponder() {
    sequence_.check();
    if (isFirstResponder()) {
        firstResponderSlot().reset();
        didResignFirstResponder();
    }
}

void Responder::touchesBegan(const TouchSet& touches, const Event& event) {
    sequence_.check();
    // An override that does not call this base version ends the walk there; with no next responder
    // the event is dropped.
    if (const auto next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

void Responder::touchesMoved(const TouchSet& touches, const Event& event) {
    sequence_.check();
    if (const auto next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void Responder::touchesEnded(const TouchSet& touches, const Event& event) {
    sequence_.check();
    if (const auto next = nextResponder()) {
        next->touchesEnded(touches, event);
    }
}

void Responder::touchesCancelled(const TouchSet& touches, const Event& event) {
    sequence_.check();
    if (const auto next = nextResponder()) {
        next->touchesCancelled(touches, event);
    }
}

void Responder::motionBegan(EventSubtype motion, const Event& event) {
    sequence_.check();
    if (const auto next = nextResponder()) {
        next->motionBegan(motion, event);
    }
}

void Responder::motionEnded(EventSubtype motion, const Event& event) {
    sequence_.check();
    if (const auto next = nextResponder()) {
        next->motionEnded(motion, event);
    }
}

void Responder::motionCancelled(EventSubtype motion, const Event& event) {
    sequence_.check();
    if (const auto next = nextResponder()) {
        next->motionCancelled(motion, event);
    }
}

bool Responder::canPerformAction(std::string_view action, const Responder* sender) const {
    const auto next = nextResponder();
    // The sender is passed on unchanged, so a responder further up still sees who asked first.
    return next && next->canPerformAction(action, sender);
}

} // namespace ui
