/*
 * Describes one HTTP request, hands it to a queue as a transfer, and turns the transfer's outcome
 * into calls of the registered handlers. Setters change the request and its body; makeTransfer
 * takes a snapshot of them, and the transfer's started, progressed and finished events come back
 * through weak pointers. Each handler is stored with a shared cancelled flag, so one request can
 * serve several merged operations and each can be cancelled alone. finishOnMain is the common end
 * for responses, failures and time-outs, and outcomeStarted_ lets it do its work once. The setters
 * and events check that they run on the operation's sequence.
 */
#include "KCCommon/Netvane/NetvaneOperation.h"

#include "KCCommon/Netvane/NSDictionaryRequestEncoding.h"
#include "KCCommon/Netvane/NSStringNetvaneKitAdditions.h"

#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageDecoder.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace {

// Fields that encode in a few microseconds: a worker would cost more than the encoding.
bool isSmallForm(const base::Dictionary& fields) {
    // The limit is 16384 bytes, and exactly that much still counts as small. A field costs its
    // key, its text and 16 bytes extra; a value that gives no string adds no text. With one-byte
    // keys and empty values a field costs 17, so 963 fields (16371) pass and the 964th (16388)
    // ends the loop with false.
    constexpr size_t kSmallFormBytes = 16 * 1024;
    size_t bytes = 0;
    for (const auto& [key, value] : fields) {
        bytes += key.size() + value.asString().value_or(std::string_view()).size() + 16;
        if (bytes > kSmallFormBytes) {
            return false;
        }
    }
    return true;
}

bool isMethod(std::string_view method, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), method) != names.end();
}

// "<preferred languages>, en-us": the user's languages in order, else the device locale's.
std::string acceptLanguage() {
    // Preferences "fr" and "de" give "fr, de, en-us". Entries that are not strings or are empty
    // are skipped; if nothing is left, a device locale such as "zh_CN" is rewritten with a hyphen
    // and gives "zh-CN, en-us".
    std::vector<std::string> languages;
    if (const auto preferred = base::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages")) {
        for (const auto& language : *preferred) {
            if (auto text = language.asString(); text && !text->empty()) {
                languages.emplace_back(*text);
            }
        }
    }
    if (languages.empty()) {
        std::string locale = base::Date::deviceLocale();
        std::replace(locale.begin(), locale.end(), '_', '-');
        languages.push_back(std::move(locale));
    }
    return base::text::join(languages, ", ") + ", en-us";
}

// An HTTP error status for the error handlers: the status as code, the header fields as userInfo.
net::Error httpStatusError(const NetvaneResponse& response) {
    return net::Error(std::string(net::kURLErrorDomain), response.status, response.allHeaderFields());
}

// A handler and the cancelled flag of the operation that registered it: cancelling that operation silences
// the handler wherever it went (merged into an equal operation, or copied).
template <class F> struct Bound {
    F handler;
    std::shared_ptr<bool> silenced;
    // Needs both a callable handler and an unset flag. The flag is shared rather than copied, so
    // setting it silences copies of this entry in other lists too.
    bool live() const { return handler && !*silenced; }
};

// Compares the flag pointers, not their values: it removes the entries of one operation and keeps
// those of others, even if these are cancelled.
template <class F> void eraseBoundTo(std::vector<Bound<F>>& list, const std::shared_ptr<bool>& flag) {
    std::erase_if(list, [&](const Bound<F>& entry) { return entry.silenced == flag; });
}

template <class F> bool anyLive(const std::vector<Bound<F>>& list) {
    return std::any_of(list.begin(), list.end(), [](const Bound<F>& entry) { return entry.live(); });
}

// Calls every live handler of a copy of the list: a handler may register or cancel others meanwhile.
template <class F, class... Args> void callLive(std::vector<Bound<F>> list, const Args&... args) {
    for (const auto& entry : list) {
        // Tested just before each call, not once for the list. If operation B was merged in and an
        // earlier handler cancels B, B's later handlers in this same pass are skipped.
        if (entry.live()) {
            entry.handler(args...);
        }
    }
}

} // namespace

// The four handler lists of one operation, including entries taken over from merged operations. An
// entry's flag tells which operation it belongs to, so the lists need no other record of the
// owner.
struct NetvaneOperation::HandlerSet {
    // A restored operation has no lists of its own (only its copies do): registrations are dropped.
    bool disabled = false;
    std::vector<Bound<CompletionHandler>> completion;
    std::vector<Bound<ErrorHandler>> error;
    std::vector<Bound<ProgressHandler>> upload;
    std::vector<Bound<ProgressHandler>> download;

    template <class F> void forEachList(F&& f) {
        f(completion);
        f(error);
        f(upload);
        f(download);
    }
    void eraseBoundTo(const std::shared_ptr<bool>& flag) {
        // The leading :: is needed: inside the struct the plain name would find this member and
        // not the free function.
        forEachList([&](auto& list) { ::eraseBoundTo(list, flag); });
    }
    bool anyLive() const {
        return ::anyLive(completion) || ::anyLive(error) || ::anyLive(upload) || ::anyLive(download);
    }
    // The flags belong to the operations that registered the handlers, so this also marks merged
    // operations as cancelled, and their isCancelled() then returns true.
    void silenceAll() {
        forEachList([](auto& list) {
            for (auto& entry : list) {
                *entry.silenced = true;
            }
            list.clear();
        });
    }
    // Gives every entry one new owner. Entries that came from several merged operations then
    // answer to this single flag.
    void rebind(const std::shared_ptr<bool>& flag) {
        forEachList([&](auto& list) {
            for (auto& entry : list) {
                entry.silenced = flag;
            }
        });
    }
    // Entries are copied with their own flags, so cancelling the operation they came from still
    // silences them here.
    void append(const HandlerSet& other) {
        auto appendAll = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
        appendAll(completion, other.completion);
        appendAll(error, other.error);
        appendAll(upload, other.upload);
        appendAll(download, other.download);
    }
};

// --- Creation ------------------------------------------------------------------------------------------------

NetvaneOperation::NetvaneOperation()
    : handlers_(std::make_unique<HandlerSet>()), cancelled_(std::make_shared<bool>(false)) {}

NetvaneOperation::NetvaneOperation(std::string_view urlString, std::optional<base::Dictionary> params,
                                   std::string_view httpMethod)
    : NetvaneOperation() {
    // The delegated constructor has already created handlers_ and cancelled_; initWithURLString
    // writes through handlers_ and would fail without it.
    initWithURLString(urlString, std::move(params), httpMethod);
}

std::shared_ptr<NetvaneOperation> NetvaneOperation::create(std::string_view urlString,
                                                           std::optional<base::Dictionary> params,
                                                           std::string_view httpMethod) {
    return std::make_shared<NetvaneOperation>(urlString, std::move(params), httpMethod);
}

void NetvaneOperation::initWithURLString(std::string_view urlString, std::optional<base::Dictionary> params,
                                         std::string_view httpMethod) {
    sequence_.check();
    // Holds the URL string as given, before any query is added; decodeWithCoder fills it from the
    // restored request's URL instead.
    engineClassName_ = std::string(urlString);
    *handlers_ = HandlerSet();
    body_.clearParts();
    downloadStreams_.clear();
    credentialPersistence_ = 1;
    body_.fields() = params ? std::move(*params) : base::Dictionary();
    body_.setStringEncoding(kUTF8StringEncoding);

    NetvaneRequest request;
    request.url = std::string(urlString);
    // GET and DELETE carry their fields in the URL: a non-empty dictionary is appended once, here,
    // as "?" and the encoded pairs. Fields set later do not change this URL.
    if (isMethod(httpMethod, {"GET", "DELETE"}) && !body_.fields().empty()) {
        request.url += "?" + NSDictionaryRequestEncoding::urlEncodedKeyValueString(body_.fields());
    }
    request.httpMethod = std::string(httpMethod);
    request.timeoutInterval = kRequestTimeout;
    request.cachePolicy = 1;
    request.setHeader("Accept-Language", acceptLanguage());
    request_ = std::move(request);
    if (isMethod(httpMethod, {"POST", "PUT"}) && !body_.fields().empty()) {
        setPostDataEncoding(PostDataEncoding::URL);
    }
    setState(State::Ready);
}

// Others may still hold the transfer, so it is told to stop and its timer is disarmed here. Its
// events hold weak pointers and cannot keep this object alive.
NetvaneOperation::~NetvaneOperation() {
    requestIdentifier_.reset();
    abortTransfer();
    if (transfer_) {
        transfer_->idleTimeout()->cancel();
    }
}

// --- Set-up --------------------------------------------------------------------------------------------------

NetvaneOperation::PostDataEncoding NetvaneOperation::postDataEncoding() const {
    sequence_.check();
    return body_.encoding();
}

void NetvaneOperation::setPostDataEncoding(PostDataEncoding encoding) {
    sequence_.check();
    // An unchanged encoding returns before the header is touched, so a Content-Type set by hand
    // stays. A changed one replaces the header, unless the body names no content type.
    if (encoding == body_.encoding()) {
        return;
    }
    body_.setEncoding(encoding);
    if (request_) {
        if (const auto type = body_.contentType()) {
            request_->setHeader("Content-Type", *type);
        }
    }
}

// The charset is read from the body now and written into the header: "text/xml" becomes "text/xml;
// charset=" and the charset's name. Call setStringEncoding first, since changing it afterwards
// leaves this header as it is.
void NetvaneOperation::setCustomPostDataEncodingHandler(EncodingHandler handler, std::string_view contentType) {
    sequence_.check();
    body_.setEncoding(PostDataEncoding::Custom);
    body_.setCustomEncoder(std::move(handler));
    if (request_) {
        request_->setHeader("Content-Type", std::string(contentType) +
                                                "; charset=" + NetvaneRequestBody::charsetName(body_.stringEncoding()));
    }
}

NetvaneOperation::EncodingHandler NetvaneOperation::postDataEncodingHandler() const {
    sequence_.check();
    return body_.customEncoder();
}

std::string NetvaneOperation::encodedPostDataString() const {
    return body_.encodedString(postDataEncodingHandler());
}

// Returns a copy; changes to it do not reach the request. Use setField and removeField for that.
base::Dictionary NetvaneOperation::fieldsToBePosted() const {
    sequence_.check();
    return body_.fields();
}

void NetvaneOperation::setField(std::string key, base::Value value) {
    sequence_.check();
    body_.fields().set(std::move(key), std::move(value));
}

void NetvaneOperation::removeField(std::string_view key) {
    sequence_.check();
    body_.fields().erase(key);
}

// An operation made with the default constructor has no request until one is decoded, copied or
// initialised into it; headers added before that are ignored.
void NetvaneOperation::addHeaders(const NetvaneHeaders& headers) {
    sequence_.check();
    if (!request_) {
        return;
    }
    for (const auto& [name, value] : headers) {
        request_->addHeader(name, value);
    }
}

// Turns each value into text with the same helper the body offers for its fields, then hands the
// list to the overload above, which checks for a request.
void NetvaneOperation::addHeaders(const base::Dictionary& headers) {
    NetvaneHeaders list;
    for (const auto& [name, value] : headers) {
        list.emplace_back(name, NetvaneRequestBody::fieldText(value));
    }
    addHeaders(list);
}

void NetvaneOperation::setHeader(std::string_view name, std::string_view value) {
    sequence_.check();
    if (request_) {
        request_->setHeader(name, value);
    }
}

void NetvaneOperation::setMaxBodyBytes(int64_t bytes) {
    sequence_.check();
    if (request_) {
        request_->maxBodyBytes = bytes;
    }
}

void NetvaneOperation::setAuthorizationHeaderValue(std::string_view value, std::string_view authType) {
    setHeader("Authorization", std::string(authType) + " " + std::string(value));
}

void NetvaneOperation::setUsername(std::string_view username, std::string_view password) {
    sequence_.check();
    username_ = std::string(username);
    password_ = std::string(password);
}

// The bool selects this overload and its value is not used. Besides storing the credentials it
// sends them up front: "a" and "b" are joined to "a:b" and give the header "Basic YTpi".
void NetvaneOperation::setUsername(std::string_view username, std::string_view password, bool) {
    setUsername(username, password);
    const std::string credentials = std::string(username) + ":" + std::string(password);
    // One line: a header value must not break, however long the credentials.
    setAuthorizationHeaderValue(
        NSDataBase64::base64Encode(std::span(reinterpret_cast<const uint8_t*>(credentials.data()), credentials.size())),
        "Basic");
}

// Attaching data turns the request into a POST, whatever its method was, because makeTransfer
// builds a body for POST and PUT only. addFile does the same.
void NetvaneOperation::addData(base::Bytes data, std::string_view key, std::string_view mimeType,
                               std::string_view fileName) {
    sequence_.check();
    if (request_) {
        request_->httpMethod = "POST";
    }
    body_.addData(std::move(data), key, mimeType, fileName);
}

void NetvaneOperation::addFile(std::string_view filePath, std::string_view key, std::string_view mimeType) {
    sequence_.check();
    if (request_) {
        request_->httpMethod = "POST";
    }
    body_.addFile(filePath, key, mimeType);
}

// A stream takes the place of the fields, data and files: makeTransfer builds no body source when
// one is set.
void NetvaneOperation::setUploadStream(std::shared_ptr<std::istream> stream) {
    sequence_.check();
    uploadStream_ = std::move(stream);
}

// With at least one stream the response body is written to the streams and not kept in
// mutableData_. A null stream is ignored, so the loops in finishOnMain need no check.
void NetvaneOperation::addDownloadStream(DownloadStream stream) {
    sequence_.check();
    if (stream) {
        downloadStreams_.push_back(std::move(stream));
    }
}

bool NetvaneOperation::freezable() const {
    sequence_.check();
    return freezable_;
}

void NetvaneOperation::setFreezable(bool freezable) {
    sequence_.check();
    // A GET ignores the call, so its flag and identifier stay as they were.
    if (request_ && request_->httpMethod == "GET") {
        return;
    }
    freezable_ = freezable;
    // The identifier is made the first time the operation becomes freezable and is kept from then
    // on, even if the flag is turned off and on again.
    if (freezable && !uniqueId_) {
        uniqueId_ = NSStringNetvaneKitAdditions::uniqueString();
    }
}

std::optional<std::string> NetvaneOperation::uniqueId() const {
    sequence_.check();
    return uniqueId_;
}

std::optional<std::string> NetvaneOperation::requestIdentifier() const {
    sequence_.check();
    return requestIdentifier_;
}

void NetvaneOperation::setRequestIdentifier(std::optional<std::string> identifier) {
    sequence_.check();
    requestIdentifier_ = std::move(identifier);
}

uint32_t NetvaneOperation::stringEncoding() const {
    sequence_.check();
    return body_.stringEncoding();
}

void NetvaneOperation::setStringEncoding(uint32_t encoding) {
    sequence_.check();
    body_.setStringEncoding(encoding);
}

std::optional<std::string> NetvaneOperation::clientCertificate() const {
    sequence_.check();
    return clientCertificate_;
}

void NetvaneOperation::setClientCertificate(std::optional<std::string> path) {
    sequence_.check();
    clientCertificate_ = std::move(path);
}

uint32_t NetvaneOperation::credentialPersistence() const {
    sequence_.check();
    return credentialPersistence_;
}

void NetvaneOperation::setCredentialPersistence(uint32_t persistence) {
    sequence_.check();
    credentialPersistence_ = persistence;
}

void NetvaneOperation::setOperationStateChangedHandler(StateChangedHandler handler) {
    sequence_.check();
    stateChangedHandler_ = std::move(handler);
}

// --- Handlers ------------------------------------------------------------------------------------------------

void NetvaneOperation::onCompletion(CompletionHandler completion, ErrorHandler error) {
    sequence_.check();
    if (handlers_->disabled) {
        return;
    }
    if (completion) {
        // Stored with this operation's own flag, which goes along when the entry is merged into
        // another operation. An entry bound to the receiving operation's flag could not be
        // cancelled by its real owner.
        handlers_->completion.push_back({std::move(completion), cancelled_});
    }
    if (error) {
        handlers_->error.push_back({std::move(error), cancelled_});
    }
}

void NetvaneOperation::onUploadProgressChanged(ProgressHandler handler) {
    sequence_.check();
    if (!handlers_->disabled && handler) {
        handlers_->upload.push_back({std::move(handler), cancelled_});
        // The running transfer holds this same flag object (see makeTransfer), so a handler
        // registered after the start is noticed as well.
        progressFollowed_->store(true, std::memory_order_release);
    }
}

void NetvaneOperation::onDownloadProgressChanged(ProgressHandler handler) {
    sequence_.check();
    if (!handlers_->disabled && handler) {
        handlers_->download.push_back({std::move(handler), cancelled_});
        progressFollowed_->store(true, std::memory_order_release);
    }
}

void NetvaneOperation::updateHandlersFromOperation(const NetvaneOperation& other) {
    sequence_.check();
    // Merging an operation into itself would insert a vector's own range into that vector, which
    // is undefined, and would double the handlers.
    if (&other == this || handlers_->disabled) {
        return;
    }
    handlers_->append(*other.handlers_);
    // The streams come along too, so one response body is written to the destinations of both
    // operations.
    downloadStreams_.insert(downloadStreams_.end(), other.downloadStreams_.begin(), other.downloadStreams_.end());
    if (!handlers_->upload.empty() || !handlers_->download.empty()) {
        progressFollowed_->store(true, std::memory_order_release);
    }
}

bool NetvaneOperation::mergeFrom(const NetvaneOperation& other) {
    sequence_.check();
    // Once the outcome has started, the handler lists are being called from copies and are then
    // dropped, so a handler added now could be lost without a call. False tells the caller that
    // nothing was taken over.
    if (outcomeStarted_ || *cancelled_) {
        return false;
    }
    updateHandlersFromOperation(other);
    return true;
}

bool NetvaneOperation::hasLiveHandlers() const {
    sequence_.check();
    // An operation that is not cancelled counts as live even with no handlers, so a request nobody
    // listens to still runs to its end. A cancelled one counts only while a merged caller is
    // waiting.
    return !*cancelled_ || handlers_->anyLive();
}

void NetvaneOperation::dropHandlers() {
    // Never called again: letting them go breaks the cycles of handlers that hold their operation. They go
    // once the set is empty, in case letting one go comes back to this operation.
    const HandlerSet dropped = std::exchange(*handlers_, HandlerSet());
    // The fresh set starts enabled, so a restored operation's refusal of registrations has to be
    // carried over.
    handlers_->disabled = dropped.disabled;
}

// --- Running -------------------------------------------------------------------------------------------------

NetvaneOperation::State NetvaneOperation::state() const {
    sequence_.check();
    return state_;
}

bool NetvaneOperation::isCancelled() const {
    sequence_.check();
    return *cancelled_;
}

void NetvaneOperation::setState(State state) {
    state_ = state;
    // Calls a copy, so the handler may replace or clear stateChangedHandler_ while it runs.
    if (const StateChangedHandler handler = stateChangedHandler_) {
        handler(state);
    }
}

// Suppose B was merged into A. Cancelling A removes A's handlers and returns early, and the
// request goes on for B. If B is then cancelled, its flag silences its entries in A, and
// finishOnMain finds nobody left and ends quietly. Without merged callers the first cancel drops
// the data, aborts the transfer and leaves the queue. After the operation has finished it does
// nothing.
void NetvaneOperation::cancel() {
    if (isFinished()) {
        return;
    }
    *cancelled_ = true;
    handlers_->eraseBoundTo(cancelled_);
    if (handlers_->anyLive()) {
        return; // the request goes on for the callers merged into it
    }
    downloadStreams_.clear();
    mutableData_.reset();
    downloadedDataSize_ = 0;
    abortTransfer();
    // An operation that has not started keeps its state and reports no change; it just leaves the
    // queue.
    if (isExecuting()) {
        setState(State::Finished);
    }
    leaveQueue();
}

void NetvaneOperation::leaveQueue() {
    if (queue_) {
        queue_->operationDidFinish(*this);
    }
}

void NetvaneOperation::cancelWithMergedHandlers() {
    sequence_.check();
    // Must come before cancel(), which would otherwise find live merged handlers and let the
    // request go on.
    handlers_->silenceAll();
    cancel();
}

void NetvaneOperation::abortTransfer() {
    if (transfer_) {
        transfer_->abort();
    }
}

// Copies what the transfer needs, so later changes to headers, credentials or method do not affect
// it. The upload stream and the progress flag are shared with it instead.
std::shared_ptr<NetvaneTransfer> NetvaneOperation::makeTransfer(NetvaneOperationQueue& queue) {
    sequence_.check();
    queue_ = &queue;
    NetvaneTransfer::Snapshot snapshot;
    // Never bound to a URL: it fails as a bad URL.
    snapshot.request = request_.value_or(NetvaneRequest());
    snapshot.username = username_;
    snapshot.password = password_;
    snapshot.clientCertificate = clientCertificate_;
    snapshot.uploadStream = uploadStream_;
    if (!uploadStream_ && isMethod(snapshot.request.httpMethod, {"POST", "PUT"})) {
        snapshot.body = bodySource();
        // Light means a form of small fields alone; any file or data part rules it out, whatever
        // its size.
        snapshot.bodyIsLight = body_.files().empty() && body_.dataParts().empty() && isSmallForm(body_.fields());
    }
    snapshot.timesPictureLoad = isPhotoUrl(snapshot.request.url);
    // Worked out afresh from the lists, because copyInto brings progress handlers over without
    // setting the copy's flag.
    progressFollowed_->store(!handlers_->upload.empty() || !handlers_->download.empty(), std::memory_order_release);
    snapshot.progressFollowed = progressFollowed_;

    // The operation must be owned by a shared_ptr, otherwise this pointer is empty and no event
    // arrives. A strong pointer would form a cycle, since the operation holds the transfer and the
    // transfer its events.
    const std::weak_ptr<NetvaneOperation> weak = weak_from_this();
    NetvaneTransfer::Events events;
    events.started =
        base::bindWeak(weak, [](NetvaneOperation& operation, const NetvaneRequest& sent, int32_t startPosition) {
            operation.transferDidStart(sent, startPosition);
        });
    events.progressed = base::bindWeak(weak, [](NetvaneOperation& operation, bool upload, double progress) {
        operation.transferProgressed(upload, progress);
    });
    events.finished = base::bindWeak(weak, [](NetvaneOperation& operation, NetvaneTransfer::Outcome outcome) {
        operation.finishOnMain(std::move(outcome));
    });
    transfer_ = std::make_shared<NetvaneTransfer>(std::move(snapshot), std::move(events));
    return transfer_;
}

void NetvaneOperation::transferDidStart(const NetvaneRequest& sent, int32_t startPosition) {
    sequence_.check();
    // A start that arrives after the outcome, or when every caller has cancelled, must not set the
    // state back to Executing or arm a timer.
    if (outcomeStarted_ || !hasLiveHandlers()) {
        return;
    }
    // Takes over the request as it was sent. This has to precede armTimeout, which reads the
    // interval from request_.
    request_ = sent;
    startPosition_ = startPosition;
    downloadedDataSize_ = static_cast<uint32_t>(startPosition);
    setState(State::Executing);
    armTimeout();
}

void NetvaneOperation::transferProgressed(bool upload, double progress) {
    sequence_.check();
    if (outcomeStarted_) {
        return;
    }
    callLive(upload ? handlers_->upload : handlers_->download, progress);
}

// --- Outcome (main run loop) ---------------------------------------------------------------------------------

void NetvaneOperation::armTimeout() {
    // The callback holds a weak pointer, so a pending timer does not keep the operation alive. On
    // expiry it aborts the transfer and delivers a TimedOut error through the same path as any
    // other failure.
    transfer_->idleTimeout()->arm(request_->timeoutInterval, [weak = weak_from_this()] {
        auto operation = weak.lock();
        if (!operation || operation->outcomeStarted_) {
            return;
        }
        operation->abortTransfer();
        NetvaneTransfer::Outcome outcome;
        outcome.error = net::Error::urlError(net::URLErrorCode::TimedOut, operation->url(), "The request timed out.");
        operation->finishOnMain(std::move(outcome));
    });
}

void NetvaneOperation::finishOnMain(NetvaneTransfer::Outcome outcome) {
    sequence_.check();
    if (outcomeStarted_) {
        return; // timed out already; this is the aborted transfer coming back
    }
    // Set before any handler runs: from here on mergeFrom refuses, and late progress, start or
    // time-out events are ignored.
    outcomeStarted_ = true;
    // Handlers may release the last outside reference, and so may leaving the queue; this one
    // keeps the object alive until the method returns.
    auto self = shared_from_this();
    transfer_->idleTimeout()->cancel();
    if (outcome.aborted || !hasLiveHandlers()) {
        // Cancelled: no handler, no statistics.
        if (!isFinished()) {
            setState(State::Finished);
        }
        dropHandlers();
        leaveQueue();
        return;
    }

    const std::string url = this->url();
    if (isPhotoUrl(url)) {
        // Reached only for operations that were not cancelled. The last argument is true when the
        // connection failed; a 404 is a response and passes false.
        KLTelemetry::endTimedRecord(KLTelemetry::kLoadImageIdentifier, {url}, outcome.error.has_value());
    }
    // A copy keeps the loops below valid if the state handler, called between them, adds a stream.
    const std::vector<DownloadStream> streams = downloadStreams_;
    if (outcome.error) {
        mutableData_.reset();
        downloadedDataSize_ = 0;
        // The state changes before the handlers are called, so they see a finished operation and a
        // cancel() from inside them has no effect.
        setState(State::Finished);
        for (const auto& stream : streams) {
            stream->flush();
        }
        operationFailedWithError(*outcome.error);
        // The queue hears of the failure after the handlers, which keeps the order promised to the
        // connection observer.
        changeHostNameIfNeeded(*outcome.error);
    } else {
        const long status = outcome.response.status;
        // The bytes from before the start position count as well: starting at 100 with a body of
        // 50 gives 150.
        downloadedDataSize_ = static_cast<uint32_t>(startPosition_ + outcome.body.size());
        if (streams.empty()) {
            mutableData_ = std::move(outcome.body);
        } else {
            mutableData_.reset();
            for (const auto& stream : streams) {
                stream->write(reinterpret_cast<const char*>(outcome.body.data()),
                              static_cast<std::streamsize>(outcome.body.size()));
            }
        }
        // Stored before the state changes, so a state handler can already read it. The status was
        // read earlier because this line moves the response away.
        response_ = std::move(outcome.response);
        setState(State::Finished);
        for (const auto& stream : streams) {
            stream->flush();
        }
        // Any status outside 2xx ends in the error handlers (1xx, 304 and >= 600 too), so no caller waits for
        // ever.
        if (status >= 200 && status <= 299) {
            operationSucceeded();
        } else {
            operationFailedWithError(httpStatusError(*response_));
        }
        // Reported for every response: a 500 runs the error handlers and still counts as a
        // completed connection.
        if (queue_) {
            queue_->connectionCompleted();
        }
    }
    dropHandlers();
    leaveQueue();
}

void NetvaneOperation::operationSucceeded() {
    sequence_.check();
    callLive(handlers_->completion, shared_from_this());
}

void NetvaneOperation::operationFailedWithError(const net::Error& error) {
    sequence_.check();
    // Kept before the handlers run, so they can also find the error on the operation.
    error_ = error;
    callLive(handlers_->error, error);
}

// Changes no host itself; it passes the error to the queue. finishOnMain calls it for failed
// connections, not for HTTP error statuses.
void NetvaneOperation::changeHostNameIfNeeded(const net::Error& error) {
    if (queue_) {
        queue_->connectionFailed(error);
    }
}

// --- Archiving and copying -----------------------------------------------------------------------------------

void NetvaneOperation::encodeWithCoder(base::KeyedArchiver& coder) const {
    sequence_.check();
    coder.encodeInt64(body_.stringEncoding(), "stringEncoding");
    if (uniqueId_) {
        coder.encodeString(*uniqueId_, "uniqueId");
    }
    if (request_) {
        coder.encodeValue(request_->toValue(), "request");
    }
    if (response_) {
        coder.encodeValue(response_->toValue(), "response");
    }
    coder.encodeValue(base::Value(body_.fields()), "fieldsToBePosted");
    coder.encodeValue(base::Value(body_.files()), "filesToBePosted");
    coder.encodeValue(base::Value(body_.dataParts()), "dataToBePosted");
    if (username_) {
        coder.encodeString(*username_, "username");
    }
    if (password_) {
        coder.encodeString(*password_, "password");
    }
    if (clientCertificate_) {
        coder.encodeString(*clientCertificate_, "clientCertificate");
    }
    // An archived operation always restores as ready.
    coder.encodeInt64(static_cast<int32_t>(State::Ready), "state");
    coder.encodeBool(*cancelled_, "isCancelled");
    if (mutableData_) {
        coder.encodeBytes(*mutableData_, "mutableData");
    }
    coder.encodeInt64(downloadedDataSize_, "downloadedDataSize");
    coder.encodeInt64(startPosition_, "startPosition");
    coder.encodeInt64(credentialPersistence_, "credentialPersistence");
}

void NetvaneOperation::decodeWithCoder(base::KeyedUnarchiver& coder) {
    sequence_.check();
    // Registrations on the restored object are ignored from now on. To attach handlers, make a
    // copy, for which copyInto clears this mark.
    handlers_->disabled = true;
    body_.setStringEncoding(static_cast<uint32_t>(coder.decodeInt64ForKey("stringEncoding")));
    uniqueId_ = coder.decodeStringForKey("uniqueId");
    // The archive has no such key when the operation had no request, and request_ is then left as
    // it was.
    if (coder.containsValueForKey("request")) {
        request_ = NetvaneRequest::fromValue(coder.decodeValueForKey("request"));
        engineClassName_ = request_->url;
    }
    if (coder.containsValueForKey("response")) {
        response_ = NetvaneResponse::fromValue(coder.decodeValueForKey("response"));
    }
    body_.fields() = coder.decodeValueForKey("fieldsToBePosted").asDictionary();
    body_.setParts(coder.decodeValueForKey("filesToBePosted").asArray(),
                   coder.decodeValueForKey("dataToBePosted").asArray());
    username_ = coder.decodeStringForKey("username");
    password_ = coder.decodeStringForKey("password");
    clientCertificate_ = coder.decodeStringForKey("clientCertificate");
    state_ = static_cast<State>(coder.decodeInt64ForKey("state"));
    *cancelled_ = coder.decodeBoolForKey("isCancelled");
    mutableData_ = coder.decodeBytesForKey("mutableData");
    downloadedDataSize_ = static_cast<uint32_t>(coder.decodeInt64ForKey("downloadedDataSize"));
    startPosition_ = static_cast<int32_t>(coder.decodeInt64ForKey("startPosition"));
    credentialPersistence_ = static_cast<uint32_t>(coder.decodeInt64ForKey("credentialPersistence"));
}

namespace {

// Built during static initialisation, it gives the unarchiver a way to create the object from its
// name: an empty operation first, then the decoded members.
const base::ArchiveRegistration netvaneOperationRegistration("NetvaneOperation", [](base::KeyedUnarchiver& coder) {
    auto operation = std::make_shared<NetvaneOperation>();
    operation->decodeWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(operation);
});

} // namespace

// Copies the description and any results, but no transfer or queue: the target gets these from its
// own makeTransfer.
void NetvaneOperation::copyInto(NetvaneOperation& target) const {
    sequence_.check();
    target.body_.setStringEncoding(body_.stringEncoding());
    target.uniqueId_ = uniqueId_;
    target.request_ = request_;
    target.response_ = response_;
    target.body_.fields() = body_.fields();
    target.body_.setParts(body_.files(), body_.dataParts());
    target.username_ = username_;
    target.password_ = password_;
    target.clientCertificate_ = clientCertificate_;
    target.engineClassName_ = engineClassName_;
    // The same handlers, answering for the copy: cancelling the copy silences them there.
    *target.handlers_ = *handlers_;
    target.handlers_->disabled = false;
    // Needed because the copied entries still point to the flags of the source or of operations
    // merged into it; without it, cancelling the copy would leave them live.
    target.handlers_->rebind(target.cancelled_);
    // Assigned directly and not through setState, so copying calls no state handler. The cancelled
    // value below is copied too, but each operation keeps its own flag object.
    target.state_ = state_;
    *target.cancelled_ = *cancelled_;
    target.mutableData_ = mutableData_;
    target.downloadedDataSize_ = downloadedDataSize_;
    // The pointers are copied, not the streams: if both operations run, both write to the same
    // streams.
    target.downloadStreams_ = downloadStreams_;
    target.startPosition_ = startPosition_;
    target.credentialPersistence_ = credentialPersistence_;
}

std::shared_ptr<NetvaneOperation> NetvaneOperation::copy() const {
    // Made by make_shared so that the copy can hand out weak pointers to itself when it is queued.
    auto operation = std::make_shared<NetvaneOperation>();
    copyInto(*operation);
    return operation;
}
