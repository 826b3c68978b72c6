#pragma once
// What the program assembly installs of the audio feature: the voice file cache (the publish posts' voice
// store) and the launch hook that gives the audio manager its default players and recorder.

struct KNAudioWiring {
    static void install();
};
