#pragma once
// Installs the shell's screens (KSShellScreens) answered by the root container and the navigation operations
// of this library: what a launch opens, the roots opened at launch, the main container's content position and
// reveals, the root's modals, the wrapper and back arrow of the delegate's modal screens, the news feed's tip
// icon and the registration of the named screens; and, unless the program installed its own, the content stacks' screen
// kinds answered from the registered classes. The program calls install() once, after the features registered their
// classes.
//
// Main thread.

struct KNMainShell {
    static void install();
};
