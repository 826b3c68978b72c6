#pragma once
// What the hybrid pages give the running program: their screen classes (by name for the URL map and the
// screen registry), their plug-in classes, and the shell's page hooks (the page cache's map and files, the web
// view's agent).

struct KNTesWiring {
    // The page and plug-in classes; safe to call again.
    static void registerClasses();
    // registerClasses, then the shell's hooks. Once at launch.
    static void install();
};
