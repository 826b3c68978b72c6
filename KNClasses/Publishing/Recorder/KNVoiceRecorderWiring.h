#pragma once
// What the program assembly installs of the voice status recorder: its screen class, which the news feed's
// speak button opens by name.

struct KNVoiceRecorderWiring {
    static void install();
};
