#pragma once
// What the notices give the program: the message centre under its screen name, the start-up chain's notice
// fetch and the notice types through the shell's
// notifications interface, and a fresh fetch whenever the chat connection announces a notice. Each
// extends the interface installed before it, so the push registration and the chat strip keep working.
//
// Main thread, once at launch (again after a test reset).

struct KNNotificationsWiring {
    static void install();
};
