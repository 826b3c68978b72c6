#pragma once
// The shared receiver of the style components' events; no component sends it any, so it has no handlers.

#include <memory>

class MGComponentEventHandler {
public:
    static std::shared_ptr<MGComponentEventHandler> sharedHandler();
};
