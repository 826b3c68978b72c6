#pragma once
// What the discussion groups give the running program: the member's room service as a per-user service, and
// the chat core's room slot (recognising and handing over group stanzas, rooms and members for the core's
// sessions and messages).

struct KNChatMucWiring {
    static void install();
};
