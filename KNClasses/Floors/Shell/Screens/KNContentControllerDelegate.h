#pragma once
// What the root container tells the content screen as it slides the content away from view and back.
// Every call is optional; the defaults do nothing.

class KNContentControllerDelegate {
public:
    virtual ~KNContentControllerDelegate() = default;
    virtual void viewWillOutside() {}
    virtual void viewDidOutSide() {}
    virtual void viewWillInside() {}
    virtual void viewDidInside() {}
    virtual void handleSwipeRight() {}
};
