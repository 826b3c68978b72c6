#pragma once
// Something that can receive events: views, windows and view controllers. Touches first reach the view that
// the hit test found; whatever it does not handle walks up the chain (a view's controller when it is that
// controller's view, else its superview; a window ends the chain). Motion events (shakes) start at the first
// responder, which is the one responder of the application that receives typed text and shakes.
//
// Every responder is owned by a std::shared_ptr (make it with std::make_shared or the class's create()):
// the chain and the first responder are reached through weak references.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include <memory>
#include <string_view>
#include <vector>

namespace ui {

class Event;
class Touch;
using TouchPtr = std::shared_ptr<Touch>;
// The touches of one event that concern one responder, in the order the fingers went down.
using TouchSet = std::vector<TouchPtr>;

enum class EventSubtype : int {
    None = 0,
    MotionShake = 1,
};

class Responder : public std::enable_shared_from_this<Responder> {
public:
    Responder() = default;
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // The next link of the chain; nullptr ends it.
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    // --- First responder
    virtual bool canBecomeFirstResponder() const { return false; }
    // Takes the place of the current first responder when it agrees to resign. False when this responder
    // cannot become first responder (or, for a view, is in no window), or the current one refuses to resign.
    virtual bool becomeFirstResponder();
    virtual bool canResignFirstResponder() const { return true; }
    // False when it refuses (canResignFirstResponder()); true when it is no longer first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The application's first responder, or nullptr.
    static std::shared_ptr<Responder> currentFirstResponder();

    // --- Touches. The defaults pass the call to the next responder.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // --- Motion (shake). The defaults pass the call to the next responder.
    virtual void motionBegan(EventSubtype motion, const Event& event);
    virtual void motionEnded(EventSubtype motion, const Event& event);
    virtual void motionCancelled(EventSubtype motion, const Event& event);

    // Whether the edit menu may offer the action ("copy", "paste", ...) for this responder. The default asks
    // the next responder; the end of the chain answers false.
    virtual bool canPerformAction(std::string_view action, const Responder* sender) const;

protected:
    // Called when this responder stops being first responder for any reason (resigning, another responder
    // taking over, leaving the window). The default does nothing.
    virtual void didResignFirstResponder() {}
    // Drops the first-responder mark without asking: used when a view leaves its window.
    void forceResignFirstResponder();

    friend class Application;
    // Forgets the first responder (test fixtures, a new application).
    static void resetFirstResponder();

private:
    base::SequenceChecker sequence_;
};

} // namespace ui
