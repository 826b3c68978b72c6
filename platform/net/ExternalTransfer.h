#pragma once
// A transfer that another loader makes (the web views' engine fetches pages itself), counted with the HTTP
// layer's own while it lives, so that a test waiting for every transfer to end
// (UrlConnection::waitUntilTransfersEndedForTesting) waits for it too.

namespace net {

class ExternalTransfer {
public:
    ExternalTransfer();
    ~ExternalTransfer();
    ExternalTransfer(const ExternalTransfer&) = delete;
    ExternalTransfer& operator=(const ExternalTransfer&) = delete;
};

} // namespace net
