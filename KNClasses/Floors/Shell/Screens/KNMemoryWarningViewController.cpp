/*
 * Drops a screen's view along one of two paths chosen by KLUtility::isHigherIOS6: viewDidUnload
 * acts when it is false, dropViewIfOffscreen when it is true. On both paths the hook runs before
 * setView(nullptr), so an override can still reach the view it is letting go of.
 */
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h"

#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KLBaseLibs/KLUtility.h"
#include "KLBaseLibs/KVFileLog.h"

#include "platform/ui/View.h"

namespace {

std::string classNameOf(const ui::ViewController& screen) {
    return KNPageIdentity::classNameWithSource(screen).value_or(std::string());
}

} // namespace

void KNMemoryWarning::viewDidUnload(ui::ViewController& screen, const std::function<void()>& kelvorViewDidUnload) {
    if (!KLUtility::isHigherIOS6()) {
        kelvorViewDidUnload();
        screen.setView(nullptr);
    }
}

void KNMemoryWarning::dropViewIfOffscreen(ui::ViewController& screen,
                                          const std::function<void()>& kelvorViewDidUnload) {
    // isViewLoaded comes before view(), because asking an unloaded screen for its view would build
    // one just to test it.
    if (KLUtility::isHigherIOS6() && screen.isViewLoaded() && !screen.view()->window()) {
        kelvorViewDidUnload();
        screen.setView(nullptr);
    }
}

void KNMemoryWarningViewController::viewDidUnload() {
    KNMemoryWarning::viewDidUnload(*this, [this] { kelvorViewDidUnload(); });
    ui::ViewController::viewDidUnload();
}

void KNMemoryWarningViewController::didReceiveMemoryWarning() {
    const bool newer = KLUtility::isHigherIOS6();
    if (newer) {
        KVFileLog::writeLog("didReceiveMemoryWarning class =  " + classNameOf(*this) + " in");
    }
    KNMemoryWarning::dropViewIfOffscreen(*this, [this] { kelvorViewDidUnload(); });
    ui::ViewController::didReceiveMemoryWarning();
    // Written on both kinds of platform, unlike the "in" line above.
    KVFileLog::writeLog("didReceiveMemoryWarning class =  " + classNameOf(*this) + " out");
}
