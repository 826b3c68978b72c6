#pragma once
// What the program assembly installs of the audio feature: the voice file cache (the publish posts' voice
// store), the launch hook that gives the audio manager its default players and recorder, and the feed voices'
// part of the shell's cache count and clean-up. Installed after the hybrid pages' hooks, which it extends.

struct KNAudioWiring {
    static void install();
};
