#pragma once
// The engine as the client sees it: GTK and WebKit's UI side run in a helper process (HelperMain.cpp) that lives
// as long as WebKit does. The client maps none of their libraries; once WebKit ends, nothing of it stays in the
// client's memory. The helper starts with the backend and again with the first page or warm-up after endWebKit().
// A helper that ends unexpectedly or says something malformed is ended, and its pages are told Crashed; their
// next load starts a new one.

#include "platform/web/engine/WebBackend.h"

#include <memory>
#include <string>

namespace web::engine {

// Starts `program` (the helper) and waits for it to say whether the engine runs: startError() tells why not.
std::unique_ptr<Backend> startHelperBackend(const BackendOptions& options, const std::string& program);

} // namespace web::engine
