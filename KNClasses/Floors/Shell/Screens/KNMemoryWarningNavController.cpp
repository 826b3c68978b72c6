/*
 * Routes both memory callbacks through the shared KNMemoryWarning helpers with this object's own
 * hook, and calls the base controller only after the view is dealt with.
 */
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningNavController.h"

#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h"

void KNMemoryWarningNavController::viewDidUnload() {
    KNMemoryWarning::viewDidUnload(*this, [this] { kelvorViewDidUnload(); });
    ui::NavigationController::viewDidUnload();
}

void KNMemoryWarningNavController::didReceiveMemoryWarning() {
    KNMemoryWarning::dropViewIfOffscreen(*this, [this] { kelvorViewDidUnload(); });
    ui::NavigationController::didReceiveMemoryWarning();
}
