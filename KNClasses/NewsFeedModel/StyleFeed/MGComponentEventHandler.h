#pragma once
// The shared receiver of the style components' events. No component sends any yet.

#include <memory>

class MGComponentEventHandler {
public:
    static const std::shared_ptr<MGComponentEventHandler>& sharedHandler();
};
