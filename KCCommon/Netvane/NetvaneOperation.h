#pragma once
// One HTTP request and its response. An operation is set up (URL, method, fields, headers, file and data
// parts, handlers), handed to NetvaneEngine::enqueueOperation, and its request runs on the network thread's
// libcurl multi handle; every handler (completion, error, progress) is called on the main run loop.
//
//     auto operation = NetvaneOperation::create(url, fields, "POST");
//     operation->onCompletion(
//         [weak](const std::shared_ptr<NetvaneOperation>& done) { ... done->responseData() ... },
//         [weak](const net::Error& error) { ... });
//     engine->enqueueOperation(operation);
//
// Exactly one outcome reaches the handlers: completion for HTTP 200 to 299, error for every other status
// (in kURLErrorDomain with the status as code and the header fields as userInfo) and for transport failures
// (negative kURLErrorDomain codes; a transfer in which no byte moves for 50 s on base::Clock ends as
// TimedOut). A cancelled operation calls no handler. Handlers are let go once the outcome is delivered, so a
// handler may hold its operation.
//
// Three parts do the work: the request body (NetvaneRequestBody: fields, multipart parts, charsets); the
// transfer (NetvaneTransfer), which runs on the network thread from a snapshot of the request taken when the operation
// is enqueued and posts back one outcome; and the operation itself (state, handlers, outcome, archiving),
// which lives on the main run loop: it is set up, enqueued, cancelled and answered there, and checks it.
// What is set on an operation after it was enqueued does not reach its request.
//
// Operations are always held by std::shared_ptr. They are archivable (queued posts survive restarts) and
// copyable; subclasses override the virtual steps below and register their own archive class.
//
// Not for: the API frame (KCBaseRequest signs and parses on top of this), caching of responses.

#include "KCCommon/Netvane/NetvaneRequest.h"
#include "KCCommon/Netvane/NetvaneRequestBody.h"
#include "KCCommon/Netvane/NetvaneTransfer.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/net/Error.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NetvaneOperation;

// What an operation tells the queue that took it to run (the engine's): that it left the queue (its outcome
// delivered, or cancelled), and how its connection ended. Main run loop.
class NetvaneOperationQueue {
public:
    virtual ~NetvaneOperationQueue() = default;
    virtual void operationDidFinish(const NetvaneOperation& operation) = 0;
    // A response arrived, whatever its HTTP status.
    virtual void connectionCompleted() = 0;
    // No response came.
    virtual void connectionFailed(const net::Error& error) = 0;
};

class NetvaneOperation : public base::Archivable, public std::enable_shared_from_this<NetvaneOperation> {
public:
    enum class State : int32_t { Initial = 0, Ready = 1, Executing = 2, Finished = 3 };
    using PostDataEncoding = NetvaneRequestBody::Encoding;

    // Text encodings, with the platform's numbers.
    static constexpr uint32_t kASCIIStringEncoding = NetvaneRequestBody::kASCIIStringEncoding;
    static constexpr uint32_t kUTF8StringEncoding = NetvaneRequestBody::kUTF8StringEncoding;
    static constexpr uint32_t kISOLatin1StringEncoding = NetvaneRequestBody::kISOLatin1StringEncoding;
    static constexpr uint32_t kMacOSRomanStringEncoding = NetvaneRequestBody::kMacOSRomanStringEncoding;

    static constexpr std::string_view kMultipartBoundary = NetvaneRequestBody::kMultipartBoundary;
    static constexpr double kRequestTimeout = NetvaneRequest::kDefaultTimeout;

    using CompletionHandler = std::function<void(const std::shared_ptr<NetvaneOperation>& operation)>;
    using ErrorHandler = std::function<void(const net::Error& error)>;
    using ProgressHandler = std::function<void(double progress)>;
    using EncodingHandler = NetvaneRequestBody::Encoder;
    using StateChangedHandler = std::function<void(State state)>;
    using DownloadStream = std::shared_ptr<std::ostream>;
    using BodySource = NetvaneTransfer::BodySource;

    // A ready operation. GET and DELETE carry the fields in the URL query, POST and PUT in the body.
    static std::shared_ptr<NetvaneOperation> create(std::string_view urlString,
                                                    std::optional<base::Dictionary> params = std::nullopt,
                                                    std::string_view httpMethod = "GET");
    NetvaneOperation(std::string_view urlString, std::optional<base::Dictionary> params, std::string_view httpMethod);
    ~NetvaneOperation() override;
    NetvaneOperation(const NetvaneOperation&) = delete;
    NetvaneOperation& operator=(const NetvaneOperation&) = delete;

    // --- Set-up (before the operation is enqueued)
    PostDataEncoding postDataEncoding() const;
    // Also sets Content-Type for URL form, JSON and property list; does nothing when the value is unchanged.
    void setPostDataEncoding(PostDataEncoding encoding);
    // Encoding Custom: the body text is handler(fields); Content-Type "<contentType>; charset=<charset>".
    void setCustomPostDataEncodingHandler(EncodingHandler handler, std::string_view contentType);
    // The custom encoder; subclasses with their own body text override it.
    virtual EncodingHandler postDataEncodingHandler() const;
    // The body text of the fields under the current encoding.
    std::string encodedPostDataString() const;

    // Fields: the operation's own dictionary; changes made before the operation is enqueued reach the body.
    base::Dictionary fieldsToBePosted() const;
    void setField(std::string key, base::Value value);
    void removeField(std::string_view key);

    // Each entry added with add-value semantics.
    void addHeaders(const NetvaneHeaders& headers);
    void addHeaders(const base::Dictionary& headers);
    // Sets (replaces) one request header.
    void setHeader(std::string_view name, std::string_view value);
    // The most reply bytes (decoded) the operation takes; net::ReplyCaps::kApi unless set.
    void setMaxBodyBytes(int64_t bytes);
    // "Authorization: <authType> <value>".
    void setAuthorizationHeaderValue(std::string_view value, std::string_view authType);
    void setUsername(std::string_view username, std::string_view password);
    // Also sets a Basic "Authorization" header, whatever the flag.
    void setUsername(std::string_view username, std::string_view password, bool basicAuth);

    // Parts of a multipart body; each makes the method POST.
    void addData(base::Bytes data, std::string_view key, std::string_view mimeType = "application/octet-stream",
                 std::string_view fileName = "file");
    void addFile(std::string_view filePath, std::string_view key,
                 std::string_view mimeType = "application/octet-stream");
    // The body read whole from the stream when the request starts (in place of fields and parts).
    void setUploadStream(std::shared_ptr<std::istream> stream);
    // The response body goes to each stream (instead of responseData) when the load completes.
    void addDownloadStream(DownloadStream stream);

    bool freezable() const;
    // Ignored on GET; when set, uniqueId becomes part of the identity (a fresh UUID when none exists).
    void setFreezable(bool freezable);
    std::optional<std::string> uniqueId() const;

    std::optional<std::string> requestIdentifier() const;
    void setRequestIdentifier(std::optional<std::string> identifier);
    uint32_t stringEncoding() const;
    void setStringEncoding(uint32_t encoding);
    std::optional<std::string> clientCertificate() const;
    // A PEM file offered when the server asks for a client certificate.
    void setClientCertificate(std::optional<std::string> path);
    uint32_t credentialPersistence() const;
    void setCredentialPersistence(uint32_t persistence);
    // Called with the new state after every change.
    void setOperationStateChangedHandler(StateChangedHandler handler);

    // --- Handlers (called on the main run loop)
    // Several owners may listen to one operation. Either handler may be empty.
    void onCompletion(CompletionHandler completion, ErrorHandler error);
    void onUploadProgressChanged(ProgressHandler handler);
    void onDownloadProgressChanged(ProgressHandler handler);
    // Takes over the other operation's handlers and download streams (an equal GET merged into this one).
    // Handlers so taken stay bound to the other operation: cancelling it silences them.
    void updateHandlersFromOperation(const NetvaneOperation& other);

    // --- Running
    State state() const;
    bool isReady() const { return state() == State::Ready; }
    bool isExecuting() const { return state() == State::Executing; }
    bool isFinished() const { return state() == State::Finished; }
    bool isCancelled() const;
    // No handler of this operation runs from the moment cancel() returns. A finished operation is left as it
    // is.
    virtual void cancel();

    // --- Results (once finished)
    // The body received, once finished; nothing before.
    virtual std::optional<base::Bytes> responseData() const;
    std::optional<std::string> responseString() const;
    // Nothing when the bytes do not decode in that encoding.
    std::optional<std::string> responseStringWithEncoding(uint32_t encoding) const;
    // The parsed JSON body; a null value when there is no body or it is not JSON.
    virtual base::Value responseJSON() const;
    // The picture in the body; nullptr when it is none.
    gfx::ImagePtr responseImage() const;
    // The error handed to the error handlers.
    std::optional<net::Error> error() const;

    // Outcome steps; subclasses override them to read the reply before the handlers run.
    virtual void operationSucceeded();
    virtual void operationFailedWithError(const net::Error& error);

    // --- Views
    std::string url() const;
    // The request as set up; once it has started, as it went out (its body and the fields describing it).
    NetvaneRequest readonlyRequest() const;
    std::optional<NetvaneResponse> readonlyResponse() const;
    base::Dictionary readonlyPostDictionary() const { return fieldsToBePosted(); }
    std::string HTTPMethod() const;
    // 0 while there is no response.
    long HTTPStatusCode() const;
    bool isCachedResponse() const { return false; }
    // The URL given at creation; names the operation in trace lines.
    const std::string& engineClassName() const { return engineClassName_; }

    // --- Identity
    // MD5 of "<method> <url>", then " [user:password]" when credentials are set, then uniqueId when freezable.
    std::string uniqueIdentifier() const;
    // Only GET and HEAD operations can be equal: same uniqueIdentifier.
    bool isEqual(const NetvaneOperation& other) const;
    bool isCacheable() const;
    std::string description() const;
    // A shell command that repeats the request, for debugging.
    std::string curlCommandLineString() const;

    // --- Archiving and copying
    std::string archiveClassName() const override { return "NetvaneOperation"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    // A fresh copy of an operation that has not started, with the same handlers (copyWithZone:).
    virtual std::shared_ptr<NetvaneOperation> copy() const;

    // Whether the URL text names a picture (extension jpg, png, gif, jpeg or bmp, without regard to case).
    static bool isPhotoUrl(std::string_view url);
    // Hands a connection failure to the queue that ran the operation, which tells the engine's connection
    // observer.
    void changeHostNameIfNeeded(const net::Error& error);

    // The plain initialiser: no request yet, state Initial. A subclass binds it to its URL later with
    // initWithURLString (queued posts are configured first); restoring and copying start from it.
    NetvaneOperation();
    // initWithCoder: assigns every archived key to an operation made with the plain initialiser; subclasses
    // call it from their archive factory. A restored operation drops handlers registered on it (only its
    // copies are sent).
    void decodeWithCoder(base::KeyedUnarchiver& coder);

protected:
    // copyWithZone: assigns this operation's copied fields to a fresh instance.
    void copyInto(NetvaneOperation& target) const;

    // What builds the request body of a POST or PUT: made when the operation is enqueued, from copies of what
    // it needs, and run on the global queue before the transfer starts. By default the encoded fields, or the
    // multipart form of fields, files and data parts (nothing, and so a failed request, for a file part that
    // cannot be read). Subclasses with a body of their own override it.
    virtual BodySource bodySource() const;
    // The body built now, its describing header fields set on the request.
    std::optional<base::Bytes> bodyData();

    // initWithURLString:params:httpMethod: on an existing object: a subclass made with the plain initialiser
    // binds itself to its URL with it (handler lists start empty again, the state becomes Ready).
    void initWithURLString(std::string_view urlString, std::optional<base::Dictionary> params,
                           std::string_view httpMethod);

private:
    friend class NetvaneEngine;
    struct HandlerSet;

    void setState(State state);
    // The engine: the transfer of this operation's request, from a snapshot taken now; the queue hears how
    // the operation ends.
    std::shared_ptr<NetvaneTransfer> makeTransfer(NetvaneOperationQueue& queue);
    void leaveQueue();
    // The transfer's events.
    void transferDidStart(const NetvaneRequest& sent, int32_t startPosition);
    void transferProgressed(bool upload, double progress);
    void finishOnMain(NetvaneTransfer::Outcome outcome);
    void armTimeout();
    void dropHandlers();
    // Owners still listening: this operation not cancelled, or handlers of merged operations still live.
    bool hasLiveHandlers() const;
    // Takes over an equal operation's handlers unless this one has begun delivering its outcome.
    bool mergeFrom(const NetvaneOperation& other);
    // Cancels this operation and silences every handler it carries, merged ones included.
    void cancelWithMergedHandlers();
    void abortTransfer();

    base::SequenceChecker sequence_;
    std::string engineClassName_;
    State state_ = State::Initial;
    bool freezable_ = false;
    std::optional<std::string> requestIdentifier_;
    std::optional<std::string> uniqueId_;
    std::optional<NetvaneRequest> request_;
    std::optional<NetvaneResponse> response_;
    NetvaneRequestBody body_;
    std::optional<std::string> username_;
    std::optional<std::string> password_;
    std::optional<std::string> clientCertificate_;
    StateChangedHandler stateChangedHandler_;
    std::unique_ptr<HandlerSet> handlers_;
    // Read by the transfer's thread: progress is reported only while somebody follows it.
    std::shared_ptr<std::atomic<bool>> progressFollowed_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<base::Bytes> mutableData_;
    uint32_t downloadedDataSize_ = 0;
    std::vector<DownloadStream> downloadStreams_;
    std::shared_ptr<std::istream> uploadStream_;
    uint32_t credentialPersistence_ = 1;
    int32_t startPosition_ = 0;
    std::optional<net::Error> error_;

    // Cancelled flag shared with the handlers this operation registered, wherever they were merged.
    std::shared_ptr<bool> cancelled_;
    std::shared_ptr<NetvaneTransfer> transfer_;
    // The queue that took the operation; it lives as long as the process.
    NetvaneOperationQueue* queue_ = nullptr;
    // The outcome is being (or has been) delivered.
    bool outcomeStarted_ = false;
};
