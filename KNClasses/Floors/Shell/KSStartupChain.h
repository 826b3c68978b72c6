#pragma once
// The start-up chain as the shell's callers start it: by default the application context's own (KCStartup);
// tests install one of their own to watch it run. The program installs none.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"
#include "platform/base/SequenceChecker.h"

class KSStartupChain : public KCHookSlot<KSStartupChain> {
public:
    virtual ~KSStartupChain() = default;
    // 0 automatic, 1 after a sign-in or the feature introduction.
    virtual void startupForType(int type);

private:
    base::SequenceChecker sequence_;
};
