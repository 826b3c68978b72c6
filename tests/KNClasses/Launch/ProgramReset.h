#pragma once
// What the assembled program keeps in memory only, put back as a new process finds it: the application and
// its screen, the shell's and the accounts' interfaces, the screen registry, the installed services and the
// signed-in member (read again from disk on next use). Files stay, so calling it between two launches is a restart.

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Launch/KSAppLaunch.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KCCommon/KCUserLoader.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

namespace launchtest {

inline void resetProgram() {
    // A process that ends takes its workers with it: none may go on past the reset (a feed page being parsed
    // would meet a skin that is no longer there).
    base::DispatchQueue::global().drain();
    gfx::Screen::reset();
    testsupport::restart<ui::Application, ui::Keyboard>();
    testsupport::restartSlots(KSShellHooks::slots());
    KSStartupChain::install(nullptr);
    testsupport::restart<KSAppContext>();
    testsupport::restartSlots(KNAccountsHooks::slots());
    testsupport::restart<KNControllerFactory, FeatureIntroManager>();
    KCLoginSuccessSteps::install(nullptr);
    KCUserLoader::install(nullptr);
    KCFeedVoiceStore::install(nullptr);
    KCSendQueueNotifyWindow::install(nullptr);
    KCResManager::setNightModeSource(nullptr);
    testsupport::restart<KCResManager, KCMainUser>();
}

// As the program does: assembled, then launched on a device without a sign-in.
inline void assembleAndLaunch() {
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    const auto delegate = KSAppLaunch::prepare({});
    ASSERT_TRUE(delegate) << delegate.error();
    ui::Application::sharedInstance().launch(*delegate);
    base::RunLoop::main().runUntilIdle();
}

} // namespace launchtest
