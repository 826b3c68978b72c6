#pragma once
// The root of the client's screens. When memory runs low, a screen whose view is in no window gives up its
// view, and first hears kelvorViewDidUnload: the one place where a screen lets go of what belongs to its view
// (overrides call the inherited hook last). The next use of the view builds it again.
//
// backActionHookFun is sent by the client's navigation controller just before it pops the screen; screens that
// must stop work or save state when the user leaves override it.
//
// Main thread only.

#include "platform/ui/ViewController.h"

#include <functional>

class KNMemoryWarningViewController : public ui::ViewController {
public:
    KNMemoryWarningViewController() = default;

    void viewDidUnload() override;
    void didReceiveMemoryWarning() override;

    virtual void kelvorViewDidUnload() {}
    virtual void backActionHookFun() {}
};

// The view dropping that the screen root and the navigation root share.
struct KNMemoryWarning {
    // Older platforms unload the view themselves and then call viewDidUnload: send the hook and make sure the
    // view is gone.
    static void viewDidUnload(ui::ViewController& screen, const std::function<void()>& kelvorViewDidUnload);
    // Newer platforms keep every view: drop a loaded view that is in no window, after the hook.
    static void dropViewIfOffscreen(ui::ViewController& screen, const std::function<void()>& kelvorViewDidUnload);
};
