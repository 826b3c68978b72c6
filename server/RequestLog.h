#pragma once
// Everything the stand-in received, in arrival order, for tests to look at: the decoded parameters, the
// headers, the raw body, what the signature check found and what was answered. Thread-safe; a test may block
// until a number of requests has arrived.

#include "server/Endpoint.h"
#include "server/Fault.h"
#include "server/FormParams.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class SignatureCheck {
    NotChecked, // not an API call, or refused before the check (unknown api_key, dead session)
    Valid,
    Missing,
    Invalid,
};

struct UploadedFile {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

// One call inside "batch/run".
struct InnerCall {
    std::string method; // as sent ("friends.accept")
    std::string query;  // the signed query text as it arrived
    FormParams params;  // decoded, "sig" included
    bool signatureValid = false;
    int errorCode = 0; // of its result; 0 when it succeeded
};

struct ReceivedRequest {
    uint64_t sequence = 0; // 0 for the first request the server received
    Endpoint endpoint = Endpoint::Api;
    std::string httpMethod; // "POST"
    std::string target;     // path and query as sent
    std::string path;
    std::string method; // the API method ("user/getInfo"), empty for other paths
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // raw, as received; empty for multipart posts, whose parts are in params and files
    FormParams params; // form fields (or query parameters of a GET), decoded, in order
    std::vector<UploadedFile> files;

    SignatureCheck signature = SignatureCheck::NotChecked;
    bool signedWithAppSecret = false;
    uint64_t uid = 0; // the member of a live session_key, 0 without one
    std::vector<InnerCall> innerCalls;

    std::optional<Fault> fault; // the fault switch that hit this request
    int status = 0;             // HTTP status answered, 0 when no reply was sent
    int errorCode = 0;          // error_code of the JSON reply, 0 for a success
    std::string reply;          // the reply body before compression
    bool replayed = false;      // answered with the first reply of an earlier copy of a publishing call

    // First header of the name, compared without regard to case; empty when missing.
    std::string header(std::string_view name) const;
};

class RequestLog {
public:
    // The oldest entries go beyond this many, so that a stand-in left running does not grow without end.
    static constexpr size_t kMaxEntries = 10000;

    // Returns the sequence number of the entry.
    uint64_t append(ReceivedRequest request);
    // Changes the entry if it is still kept (clear() drops entries).
    void update(uint64_t sequence, const std::function<void(ReceivedRequest&)>& change);

    std::vector<ReceivedRequest> all() const;
    std::vector<ReceivedRequest> forMethod(std::string_view method) const;
    // The latest entry of the API method (any request when empty).
    std::optional<ReceivedRequest> last(std::string_view method = {}) const;
    size_t size() const;
    // The number of requests received since the start, clear() notwithstanding.
    uint64_t received() const;
    void clear();

    // Blocks until received() reaches the count; false when the time-out passes first.
    bool waitForReceived(uint64_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<ReceivedRequest> entries_;
    uint64_t next_ = 0;
};

} // namespace server
