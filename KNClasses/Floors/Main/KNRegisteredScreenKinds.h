#pragma once
// The content stacks' screen kinds answered from the screen registry's classes: the features register their
// classes by name, so the stacks can tell the video page, the photo viewer, the chat home and the public
// home pages apart without linking to them. The talk list's stand-in root counts as the chat home.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationScreenKinds.h"
#include "platform/base/SequenceChecker.h"

class KNRegisteredScreenKinds : public KNNavigationScreenKinds {
public:
    bool isRotating(const ui::ViewController& screen) const override;
    bool isInstantMessage(const ui::ViewController& screen) const override;
    bool isPublicHome(const ui::ViewController& screen) const override;
    // Hybrid pages answer through their own kinds; none here.
    std::shared_ptr<KNNavigationBar> navBarOf(const ui::ViewController& screen) const override;

private:
    base::SequenceChecker sequence_;
};
