/*
 * Carries one HTTP request from set-up to the delivery of its result. Set-up methods fill the
 * request, the fields and the multipart parts under mutex_; startOnWorker then builds the body,
 * runs libcurl through transfer and posts the outcome to the main queue. There finishOnMain stores
 * the result and calls the handlers, and the idle time-out enters by the same method, with
 * outcomeStarted letting just the first of the two through. Handlers carry the cancelled flag of
 * the operation that registered them, so merged callers can leave one by one. Archiving and
 * copying at the end move the request state to another object.
 */
#include "KCCommon/NetvaneOperation.h"

#include "KCCommon/NSDictionaryRequestEncoding.h"
#include "KCCommon/NSStringNetvaneKitAdditions.h"
#include "KCCommon/NetvaneEngine.h"

#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/Date.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/net/CurlHandle.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/IdleTimeout.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The sizes are compared first, since std::equal with three iterators would read past the end of a
// shorter b. The casts matter because std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> findHeader(const NetvaneHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

// Headers become a list of pairs rather than a dictionary, so their order and any repeated names
// survive the round trip through headersFromValue.
base::Value headersToValue(const NetvaneHeaders& headers) {
    base::Array list;
    for (const auto& [key, value] : headers) {
        list.push_back(base::Value(base::Array{base::Value(key), base::Value(value)}));
    }
    return base::Value(std::move(list));
}

NetvaneHeaders headersFromValue(const base::Value& value) {
    NetvaneHeaders headers;
    for (const auto& pair : value.asArray()) {
        auto key = pair[0].asString();
        auto text = pair[1].asString();
        // A pair in which either half is not a string is left out; the rest of the list is still
        // read.
        if (key && text) {
            headers.emplace_back(std::string(*key), std::string(*text));
        }
    }
    return headers;
}

std::optional<std::string> optionalString(const base::Value& value) {
    if (auto text = value.asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

// Fields shared with the worker are read and written under the operation's mutex.
template <class T> T lockedRead(std::mutex& mutex, const T& field) {
    std::lock_guard lock(mutex);
    // The result is copied before the guard is destroyed, so the caller gets its own value and
    // holds no reference into guarded state.
    return field;
}

template <class T, class V> void lockedWrite(std::mutex& mutex, T& field, V&& value) {
    std::lock_guard lock(mutex);
    field = std::forward<V>(value);
}

bool isMethod(std::string_view method, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), method) != names.end();
}

// ICU converter names of the text encodings the client uses.
const char* converterName(uint32_t encoding) {
    switch (encoding) {
    case NetvaneOperation::kASCIIStringEncoding:
        return "US-ASCII";
    case NetvaneOperation::kISOLatin1StringEncoding:
        return "ISO-8859-1";
    case NetvaneOperation::kMacOSRomanStringEncoding:
        return "macintosh";
    // UTF-8 and any encoding number not listed above end here. charsetName has the same cases and
    // must change together with this function, or the declared charset would no longer match the
    // bytes sent.
    default:
        return "UTF-8";
    }
}

// The IANA charset name that goes into Content-Type.
std::string charsetName(uint32_t encoding) {
    switch (encoding) {
    case NetvaneOperation::kASCIIStringEncoding:
        return "us-ascii";
    case NetvaneOperation::kISOLatin1StringEncoding:
        return "iso-8859-1";
    case NetvaneOperation::kMacOSRomanStringEncoding:
        return "macintosh";
    default:
        return "utf-8";
    }
}

// Converts between encodings; nothing when a byte or character has no form in the target.
std::optional<std::string> convertText(std::string_view text, const char* from, const char* to) {
    // Empty text converts to empty text, which differs from the missing result that means a failed
    // conversion.
    if (text.empty()) {
        return std::string();
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls return at once when status already holds an error. A failure in the first open
    // therefore passes through the second, and one check afterwards covers both; the converter
    // that did open is still closed at the end.
    UConverter* source = ucnv_open(from, &status);
    UConverter* target = ucnv_open(to, &status);
    std::optional<std::string> result;
    if (U_SUCCESS(status)) {
        // By default ICU puts substitution characters where it cannot convert. The STOP callbacks
        // turn that into an error status, which makes the function return nothing instead of
        // altered text.
        ucnv_setToUCallBack(source, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(target, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        // Room for four output bytes per input byte and a little more: 10 input bytes get 56.
        // Should the output still not fit, ICU reports an overflow error and the result stays
        // empty.
        std::string out(text.size() * 4 + 16, '\0');
        char* outCursor = out.data();
        const char* inCursor = text.data();
        UChar pivot[256];
        UChar* pivotSource = pivot;
        UChar* pivotTarget = pivot;
        // The two true arguments are reset and flush: the whole input is converted in this one
        // call, so a character cut off at the end of the input counts as an error instead of being
        // kept for a later call.
        ucnv_convertEx(target, source, &outCursor, out.data() + out.size(), &inCursor, text.data() + text.size(), pivot,
                       &pivotSource, &pivotTarget, pivot + 256, true, true, &status);
        if (U_SUCCESS(status)) {
            out.resize(static_cast<size_t>(outCursor - out.data()));
            result = std::move(out);
        }
    }
    if (source) {
        ucnv_close(source);
    }
    if (target) {
        ucnv_close(target);
    }
    return result;
}

std::string encodeText(std::string_view text, uint32_t encoding) {
    // UTF-8 is the internal form, so it is copied as it stands and never passes through ICU.
    if (encoding == NetvaneOperation::kUTF8StringEncoding) {
        return std::string(text);
    }
    // A character without a form in the encoding cannot be sent; its UTF-8 bytes are better than nothing.
    return convertText(text, "UTF-8", converterName(encoding)).value_or(std::string(text));
}

// Strings are used as they are; other values take their textual description. Form fields,
// multipart names and header values from a dictionary go through here.
std::string valueText(const base::Value& value) {
    if (auto text = value.asString()) {
        return std::string(*text);
    }
    return NSObjectKNAdditions::description(value);
}

void append(base::Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

std::string lastPathComponent(std::string_view path) {
    // Trailing slashes go first, but a lone "/" is kept: "/tmp/a.jpg" and "/tmp/a.jpg/" both give
    // "a.jpg", and "/" gives "/". A path without a slash is returned whole.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

std::optional<base::Bytes> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no value, while an empty file gives an empty array.
    // bodyData relies on the difference to tell a missing upload from an empty one.
    if (!in) {
        return std::nullopt;
    }
    base::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// A first "Range: bytes=N-" header resumes a download at N.
int32_t rangeStart(const NetvaneRequest& request) {
    auto range = request.header("Range");
    // Just the open-ended form counts. "bytes=500-" passes, and cutting the six characters of
    // "bytes=" leaves "500-" for the number; "bytes=0-99" does not end in a dash and yields 0, as
    // does a missing header.
    if (!range || !range->starts_with("bytes=") || !range->ends_with("-")) {
        return 0;
    }
    return static_cast<int32_t>(base::text::intValue(std::string_view(*range).substr(6)));
}

// "<preferred languages>, en-us": the user's languages in order, else the device locale's.
std::string acceptLanguage() {
    std::vector<std::string> languages;
    // Preferences "fr" and "de" give "fr, de, en-us". With no usable preference, a device locale
    // of "pt_BR" has its underscore replaced, since language tags use hyphens, and gives "pt-BR,
    // en-us".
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
    // The HTTP status doubles as the error code, so a 404 reaches the error handlers as code 404
    // in the URL error domain.
    return net::Error(std::string(net::kURLErrorDomain), response.status, response.allHeaderFields());
}

} // namespace

// --- Request and response ------------------------------------------------------------------------------------

std::optional<std::string> NetvaneRequest::header(std::string_view name) const {
    return findHeader(headers, name);
}

// Removes each field of that name, whatever its case, before appending the new one, so the name
// occurs once at most afterwards. An empty value therefore serves to delete a header.
void NetvaneRequest::setHeader(std::string_view name, std::string_view value) {
    std::erase_if(headers, [&](const auto& entry) { return equalsIgnoringCase(entry.first, name); });
    if (!value.empty()) {
        headers.emplace_back(std::string(name), std::string(value));
    }
}

// Unlike setHeader this keeps what is there: adding "b" to a field that holds "a" gives "a, b".
// The first field whose name matches takes the value, and it keeps the spelling of its name.
void NetvaneRequest::addHeader(std::string_view name, std::string_view value) {
    for (auto& [key, present] : headers) {
        if (equalsIgnoringCase(key, name)) {
            present += ", ";
            present += value;
            return;
        }
    }
    headers.emplace_back(std::string(name), std::string(value));
}

// The keys written here are those fromValue reads, so both have to change together. The body is
// written just when there is one, which keeps "no body" apart from "empty body" after restoring.
base::Value NetvaneRequest::toValue() const {
    base::Value value;
    value.set("url", base::Value(url));
    value.set("httpMethod", base::Value(httpMethod));
    value.set("headers", headersToValue(headers));
    if (body) {
        value.set("body", base::Value(*body));
    }
    value.set("timeoutInterval", base::Value(timeoutInterval));
    value.set("cachePolicy", base::Value(cachePolicy));
    return value;
}

// Missing or wrongly typed entries fall back to defaults: an empty URL, GET, the standard time-out
// and cache policy 1. Reading an incomplete value thus still gives a filled-in request.
NetvaneRequest NetvaneRequest::fromValue(const base::Value& value) {
    NetvaneRequest request;
    request.url = optionalString(value["url"]).value_or("");
    request.httpMethod = optionalString(value["httpMethod"]).value_or("GET");
    request.headers = headersFromValue(value["headers"]);
    if (value["body"].isBytes()) {
        request.body = value["body"].asBytes();
    }
    request.timeoutInterval = value["timeoutInterval"].asDouble().value_or(NetvaneOperation::kRequestTimeout);
    request.cachePolicy = static_cast<int>(value["cachePolicy"].asInt64().value_or(1));
    return request;
}

base::Value NetvaneResponse::allHeaderFields() const {
    // Starts as a dictionary, so a response without headers yields an empty dictionary and not a
    // null value.
    base::Value fields{base::Dictionary()};
    for (const auto& [key, value] : headers) {
        std::string joined = value;
        // A dictionary holds one value per key, so repeated fields are joined in order of arrival:
        // "a" followed by "b" under the same name becomes "a, b".
        if (auto present = fields[key].asString()) {
            joined = std::string(*present) + ", " + value;
        }
        fields.set(key, base::Value(joined));
    }
    return fields;
}

base::Value NetvaneResponse::toValue() const {
    base::Value value;
    value.set("url", base::Value(url));
    value.set("statusCode", base::Value(status));
    value.set("headers", headersToValue(headers));
    value.set("expectedContentLength", base::Value(expectedContentLength));
    return value;
}

// A missing status reads as 0, the same number HTTPStatusCode returns when there is no response,
// and a missing length reads as -1.
NetvaneResponse NetvaneResponse::fromValue(const base::Value& value) {
    NetvaneResponse response;
    response.url = optionalString(value["url"]).value_or("");
    response.status = static_cast<long>(value["statusCode"].asInt64().value_or(0));
    response.headers = headersFromValue(value["headers"]);
    response.expectedContentLength = value["expectedContentLength"].asInt64().value_or(-1);
    return response;
}

// --- Private parts -------------------------------------------------------------------------------------------

namespace {

// A handler and the cancelled flag of the operation that registered it: cancelling that operation silences
// the handler wherever it went (merged into an equal operation, or copied).
template <class F> struct Bound {
    F handler;
    std::shared_ptr<std::atomic<bool>> silenced;
    // Has to be asked right before each call, because the flag may change after the handler was
    // copied into a local list. The acquire load pairs with the release stores in cancel and
    // silenceAll. The flag pointer must not be null.
    bool live() const { return handler && !silenced->load(std::memory_order_acquire); }
};

// Compares the pointers and not the flags' values: it removes what one operation registered and
// leaves handlers merged in from other operations, even if those are cancelled too.
template <class F> void eraseBoundTo(std::vector<Bound<F>>& list, const std::shared_ptr<std::atomic<bool>>& flag) {
    std::erase_if(list, [&](const Bound<F>& entry) { return entry.silenced == flag; });
}

template <class F> bool anyLive(const std::vector<Bound<F>>& list) {
    return std::any_of(list.begin(), list.end(), [](const Bound<F>& entry) { return entry.live(); });
}

} // namespace

// The callbacks of an operation, in order of registration and with merged ones behind. The lists
// are guarded by the operation's mutex_. Copying the set copies the functions but shares the
// flags, so silencing an entry also reaches copies that are already being worked through.
struct NetvaneOperation::HandlerSet {
    // A restored operation has no lists of its own (only its copies do): registrations are dropped.
    bool disabled = false;
    std::vector<Bound<CompletionHandler>> completion;
    std::vector<Bound<ErrorHandler>> error;
    std::vector<Bound<ProgressHandler>> upload;
    std::vector<Bound<ProgressHandler>> download;

    void eraseBoundTo(const std::shared_ptr<std::atomic<bool>>& flag) {
        ::eraseBoundTo(completion, flag);
        ::eraseBoundTo(error, flag);
        ::eraseBoundTo(upload, flag);
        ::eraseBoundTo(download, flag);
    }
    bool anyLive() const {
        return ::anyLive(completion) || ::anyLive(error) || ::anyLive(upload) || ::anyLive(download);
    }
    void silenceAll() {
        auto silence = [](auto& list) {
            for (auto& entry : list) {
                // The flag is set before the list is cleared, because delivery loops run over
                // copies of the lists and would go on calling them. Each flag is the cancelled
                // flag of the operation that registered the handler, so those operations count as
                // cancelled afterwards too.
                entry.silenced->store(true, std::memory_order_release);
            }
            list.clear();
        };
        silence(completion);
        silence(error);
        silence(upload);
        silence(download);
    }
    // Makes all entries answer to one flag. copyInto needs this so that the copied handlers follow
    // the copy and no longer the operations that registered them.
    void rebind(const std::shared_ptr<std::atomic<bool>>& flag) {
        auto apply = [&](auto& list) {
            for (auto& entry : list) {
                entry.silenced = flag;
            }
        };
        apply(completion);
        apply(error);
        apply(upload);
        apply(download);
    }
};

// State shared by the worker and the main thread while the request runs. The atomics are written
// during the transfer without taking the operation's mutex. Nothing below sets abort or
// outcomeStarted back to false, so an operation delivers one outcome at most; copy() gives an
// operation with a Run of its own.
struct NetvaneOperation::Run {
    std::atomic<bool> abort{false};
    // Touched whenever a byte moves; it expires after the request's time-out without one.
    const std::shared_ptr<net::IdleTimeout> idle = net::IdleTimeout::create();
    std::atomic<double> uploadProgress{0};
    std::atomic<double> downloadProgress{0};
    std::atomic<bool> uploadPending{false};
    std::atomic<bool> downloadPending{false};

    // The worker running the transfer, so that an abort can shut its sockets.
    std::mutex slotMutex;
    // Set just for the time transfer uses the slot, and guarded by slotMutex. Where both locks are
    // needed, slotMutex is taken before the slot's own mutex; the opposite order somewhere else
    // could deadlock.
    WorkerSlot* slot = nullptr;

    // Under the operation's mutex: the outcome is being (or has been) delivered.
    bool outcomeStarted = false;
};

// What transfer hands to finishOnMain. An aborted outcome has neither error nor response;
// otherwise the presence of error decides, and response and body mean something when it is absent.
struct NetvaneOperation::TransferOutcome {
    bool aborted = false;
    std::optional<net::Error> error;
    NetvaneResponse response;
    base::Bytes body;
};

// What a worker lends to the operation it is running: a curl handle and the bookkeeping of its
// sockets. libcurl may keep a connection open for reuse, so the list can hold sockets opened for
// an earlier operation, and an abort must reach those as well.
struct NetvaneOperation::WorkerSlot {
    net::CurlHandle handle;
    // Sockets of the handle's connections; an abort shuts them so that a waiting transfer wakes at once.
    std::mutex mutex;
    std::vector<curl_socket_t> sockets;
    // Points into the Run of the current operation. transfer sets it before the transfer and
    // clears it afterwards, so that it does not outlast that Run.
    const std::atomic<bool>* abort = nullptr;
};

std::shared_ptr<NetvaneOperation::WorkerSlot> NetvaneOperation::makeWorkerSlot() {
    return std::make_shared<WorkerSlot>();
}

// --- Creation ------------------------------------------------------------------------------------------------

NetvaneOperation::NetvaneOperation()
    : handlers_(std::make_shared<HandlerSet>()), cancelled_(std::make_shared<std::atomic<bool>>(false)),
      run_(std::make_shared<Run>()) {}

NetvaneOperation::NetvaneOperation(std::string_view urlString, std::optional<base::Dictionary> params,
                                   std::string_view httpMethod)
    : NetvaneOperation() {
    initWithURLString(urlString, std::move(params), httpMethod);
}

std::shared_ptr<NetvaneOperation> NetvaneOperation::create(std::string_view urlString,
                                                           std::optional<base::Dictionary> params,
                                                           std::string_view httpMethod) {
    return std::make_shared<NetvaneOperation>(urlString, std::move(params), httpMethod);
}

void NetvaneOperation::initWithURLString(std::string_view urlString, std::optional<base::Dictionary> params,
                                         std::string_view httpMethod) {
    {
        std::lock_guard lock(mutex_);
        // Holds the URL the operation was created with, without the query added below.
        // decodeWithCoder fills it from the restored request, since it is not archived.
        engineClassName_ = std::string(urlString);
        handlers_ = std::make_shared<HandlerSet>();
        filesToBePosted_.clear();
        dataToBePosted_.clear();
        downloadStreams_.clear();
        credentialPersistence_ = 1;
        fieldsToBePosted_ = params ? std::move(*params) : base::Dictionary();
        stringEncoding_ = kUTF8StringEncoding;

        NetvaneRequest request;
        request.url = std::string(urlString);
        if (isMethod(httpMethod, {"GET", "DELETE"}) && !fieldsToBePosted_.empty()) {
            request.url += "?" + NSDictionaryRequestEncoding::urlEncodedKeyValueString(fieldsToBePosted_);
        }
        request.httpMethod = std::string(httpMethod);
        request.timeoutInterval = kRequestTimeout;
        request.cachePolicy = 1;
        request.setHeader("Accept-Language", acceptLanguage());
        request_ = std::move(request);
    }
    // This part runs after the lock is released, because fieldsToBePosted, setPostDataEncoding and
    // setState each lock mutex_ themselves, and a std::mutex locked twice by one thread deadlocks.
    if (isMethod(httpMethod, {"POST", "PUT"}) && !fieldsToBePosted().empty()) {
        setPostDataEncoding(PostDataEncoding::URL);
    }
    setState(State::Ready);
}

NetvaneOperation::~NetvaneOperation() {
    requestIdentifier_.reset();
    // A worker keeps a shared pointer to the operation while transfer runs, so destruction cannot
    // happen in the middle of a transfer.
    abortTransfer();
    run_->idle->cancel();
}

// --- Set-up --------------------------------------------------------------------------------------------------

NetvaneOperation::PostDataEncoding NetvaneOperation::postDataEncoding() const {
    return lockedRead(mutex_, postDataEncoding_);
}

void NetvaneOperation::setPostDataEncoding(PostDataEncoding encoding) {
    std::lock_guard lock(mutex_);
    // Choosing the encoding already in force leaves the headers alone, including a Content-Type
    // the caller set by hand.
    if (encoding == postDataEncoding_) {
        return;
    }
    postDataEncoding_ = encoding;
    if (!request_) {
        return;
    }
    // The charset is taken from the string encoding at this moment. setStringEncoding does not
    // rewrite the header, so it has to be called before the post encoding is chosen for the two to
    // agree.
    const std::string charset = charsetName(stringEncoding_);
    switch (encoding) {
    case PostDataEncoding::URL:
        request_->setHeader("Content-Type", "application/x-www-form-urlencoded; charset=" + charset);
        break;
    case PostDataEncoding::JSON:
        request_->setHeader("Content-Type", "application/json; charset=" + charset);
        break;
    case PostDataEncoding::PList:
        request_->setHeader("Content-Type", "application/x-plist; charset=" + charset);
        break;
    // The custom content type is known to setCustomPostDataEncodingHandler, which writes the
    // header itself, so it is left unchanged here.
    case PostDataEncoding::Custom:
        break;
    }
}

void NetvaneOperation::setCustomPostDataEncodingHandler(EncodingHandler handler, std::string_view contentType) {
    std::lock_guard lock(mutex_);
    // Assigned directly, since setPostDataEncoding would lock mutex_ again. The handler and the
    // encoding change under one lock, so no other thread sees one without the other.
    postDataEncoding_ = PostDataEncoding::Custom;
    customEncodingHandler_ = std::move(handler);
    if (request_) {
        request_->setHeader("Content-Type", std::string(contentType) + "; charset=" + charsetName(stringEncoding_));
    }
}

NetvaneOperation::EncodingHandler NetvaneOperation::postDataEncodingHandler() const {
    std::lock_guard lock(mutex_);
    return customEncodingHandler_;
}

std::string NetvaneOperation::encodedPostDataString() const {
    // Works on copies, so the handler runs without the mutex and may call the operation's own
    // methods.
    const EncodingHandler handler = postDataEncodingHandler();
    const base::Dictionary fields = fieldsToBePosted();
    // A custom handler takes precedence over the encoding setting, even when another encoding was
    // chosen after it was set.
    if (handler) {
        return handler(fields);
    }
    switch (postDataEncoding()) {
    case PostDataEncoding::URL:
        return NSDictionaryRequestEncoding::urlEncodedKeyValueString(fields);
    case PostDataEncoding::JSON:
        return NSDictionaryRequestEncoding::jsonEncodedKeyValueString(fields);
    case PostDataEncoding::PList:
        // Fields that have no property list form give an empty body rather than an error.
        return NSDictionaryRequestEncoding::plistEncodedKeyValueString(fields).value_or("");
    case PostDataEncoding::Custom:
        break;
    }
    return {};
}

base::Dictionary NetvaneOperation::fieldsToBePosted() const {
    return lockedRead(mutex_, fieldsToBePosted_);
}

void NetvaneOperation::setField(std::string key, base::Value value) {
    std::lock_guard lock(mutex_);
    // Changes the dictionary and nothing else. The body is encoded from it when the worker starts,
    // so a field set before then is still sent with a POST or PUT.
    fieldsToBePosted_.set(std::move(key), std::move(value));
}

void NetvaneOperation::removeField(std::string_view key) {
    std::lock_guard lock(mutex_);
    fieldsToBePosted_.erase(key);
}

void NetvaneOperation::addHeaders(const NetvaneHeaders& headers) {
    std::lock_guard lock(mutex_);
    if (!request_) {
        return;
    }
    for (const auto& [name, value] : headers) {
        // Values are added to existing fields and do not replace them, so adding a name that
        // set-up has already filled gives a comma-separated list.
        request_->addHeader(name, value);
    }
}

void NetvaneOperation::addHeaders(const base::Dictionary& headers) {
    NetvaneHeaders list;
    for (const auto& [name, value] : headers) {
        list.emplace_back(name, valueText(value));
    }
    addHeaders(list);
}

void NetvaneOperation::setHeader(std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex_);
    if (request_) {
        request_->setHeader(name, value);
    }
}

void NetvaneOperation::setAuthorizationHeaderValue(std::string_view value, std::string_view authType) {
    setHeader("Authorization", std::string(authType) + " " + std::string(value));
}

void NetvaneOperation::setUsername(std::string_view username, std::string_view password) {
    std::lock_guard lock(mutex_);
    username_ = std::string(username);
    password_ = std::string(password);
}

void NetvaneOperation::setUsername(std::string_view username, std::string_view password, bool) {
    // Does more than the two-argument form, whose stored credentials let libcurl answer a server's
    // challenge: this one also puts them into the Authorization header, so they go out with the
    // first request. The value of the unnamed bool plays no part.
    setUsername(username, password);
    const std::string credentials = std::string(username) + ":" + std::string(password);
    // One line: a header value must not break, however long the credentials.
    setAuthorizationHeaderValue(
        NSDataBase64::base64Encode(std::span(reinterpret_cast<const uint8_t*>(credentials.data()), credentials.size())),
        "Basic");
}

void NetvaneOperation::addData(base::Bytes data, std::string_view key, std::string_view mimeType,
                               std::string_view fileName) {
    std::lock_guard lock(mutex_);
    if (request_) {
        // Multipart data travels in the body, and startOnWorker calls bodyData for POST and PUT
        // alone. Whatever the method was before, it is POST from here on; fields already in the
        // URL stay there.
        request_->httpMethod = "POST";
    }
    base::Value part;
    part.set("data", base::Value(std::move(data)));
    part.set("name", base::Value(key));
    part.set("mimetype", base::Value(mimeType));
    part.set("filename", base::Value(fileName));
    dataToBePosted_.push_back(std::move(part));
}

void NetvaneOperation::addFile(std::string_view filePath, std::string_view key, std::string_view mimeType) {
    std::lock_guard lock(mutex_);
    if (request_) {
        request_->httpMethod = "POST";
    }
    // Stores the path and not the contents. bodyData opens the file on the worker, so it must
    // still be there when the request starts.
    base::Value part;
    part.set("filepath", base::Value(filePath));
    part.set("name", base::Value(key));
    part.set("mimetype", base::Value(mimeType));
    filesToBePosted_.push_back(std::move(part));
}

void NetvaneOperation::setUploadStream(std::shared_ptr<std::istream> stream) {
    // A stream set here becomes the whole body, whatever the method, and fields and multipart
    // parts are then not encoded. A null pointer takes the stream away again.
    lockedWrite(mutex_, uploadStream_, std::move(stream));
}

void NetvaneOperation::addDownloadStream(DownloadStream stream) {
    std::lock_guard lock(mutex_);
    // Null streams are turned away here because finishOnMain writes to each entry without
    // checking.
    if (stream) {
        downloadStreams_.push_back(std::move(stream));
    }
}

bool NetvaneOperation::freezable() const {
    return lockedRead(mutex_, freezable_);
}

void NetvaneOperation::setFreezable(bool freezable) {
    std::lock_guard lock(mutex_);
    // A GET keeps its present setting: the call has no effect on it in either direction.
    if (request_ && request_->httpMethod == "GET") {
        return;
    }
    freezable_ = freezable;
    // The id is made once and then kept, even if the operation stops being freezable, so its
    // identity is the same when it is switched back on.
    if (freezable && !uniqueId_) {
        uniqueId_ = NSStringNetvaneKitAdditions::uniqueString();
    }
}

std::optional<std::string> NetvaneOperation::uniqueId() const {
    return lockedRead(mutex_, uniqueId_);
}

std::optional<std::string> NetvaneOperation::requestIdentifier() const {
    return lockedRead(mutex_, requestIdentifier_);
}

void NetvaneOperation::setRequestIdentifier(std::optional<std::string> identifier) {
    lockedWrite(mutex_, requestIdentifier_, std::move(identifier));
}

uint32_t NetvaneOperation::stringEncoding() const {
    return lockedRead(mutex_, stringEncoding_);
}

void NetvaneOperation::setStringEncoding(uint32_t encoding) {
    lockedWrite(mutex_, stringEncoding_, encoding);
}

std::optional<std::string> NetvaneOperation::clientCertificate() const {
    return lockedRead(mutex_, clientCertificate_);
}

void NetvaneOperation::setClientCertificate(std::optional<std::string> path) {
    lockedWrite(mutex_, clientCertificate_, std::move(path));
}

uint32_t NetvaneOperation::credentialPersistence() const {
    return lockedRead(mutex_, credentialPersistence_);
}

void NetvaneOperation::setCredentialPersistence(uint32_t persistence) {
    lockedWrite(mutex_, credentialPersistence_, persistence);
}

void NetvaneOperation::setOperationStateChangedHandler(StateChangedHandler handler) {
    lockedWrite(mutex_, stateChangedHandler_, std::move(handler));
}

// --- Handlers ------------------------------------------------------------------------------------------------

void NetvaneOperation::onCompletion(CompletionHandler completion, ErrorHandler error) {
    std::lock_guard lock(mutex_);
    // A restored operation takes no handlers. The call is dropped silently; handlers are accepted
    // again on a copy of it.
    if (handlers_->disabled) {
        return;
    }
    if (completion) {
        // The handler is stored together with this operation's own flag, which goes along when the
        // entry is merged into another operation. A handler registered after the outcome was
        // delivered is not called.
        handlers_->completion.push_back({std::move(completion), cancelled_});
    }
    if (error) {
        handlers_->error.push_back({std::move(error), cancelled_});
    }
}

void NetvaneOperation::onUploadProgressChanged(ProgressHandler handler) {
    std::lock_guard lock(mutex_);
    if (!handlers_->disabled && handler) {
        handlers_->upload.push_back({std::move(handler), cancelled_});
    }
}

void NetvaneOperation::onDownloadProgressChanged(ProgressHandler handler) {
    std::lock_guard lock(mutex_);
    if (!handlers_->disabled && handler) {
        handlers_->download.push_back({std::move(handler), cancelled_});
    }
}

void NetvaneOperation::updateHandlersFromOperation(const NetvaneOperation& other) {
    // Merging an operation into itself would append its lists to themselves and call each handler
    // twice.
    if (&other == this) {
        return;
    }
    HandlerSet taken;
    std::vector<DownloadStream> streams;
    {
        // The lists are copied out under the other operation's lock, and that lock is released
        // before this one's is taken. The two mutexes are never held together here, so two
        // operations merging into each other cannot deadlock.
        std::lock_guard lock(other.mutex_);
        taken = *other.handlers_;
        streams = other.downloadStreams_;
    }
    std::lock_guard lock(mutex_);
    if (handlers_->disabled) {
        return;
    }
    auto appendAll = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    // The entries keep the flags of the operation they come from. Cancelling that operation later
    // silences its handlers here and leaves the others working.
    appendAll(handlers_->completion, taken.completion);
    appendAll(handlers_->error, taken.error);
    appendAll(handlers_->upload, taken.upload);
    appendAll(handlers_->download, taken.download);
    appendAll(downloadStreams_, streams);
}

// Joins another caller to a request that is already under way. The result true means its handlers
// were in place before the outcome began; false means the caller has to send a request of its own.
bool NetvaneOperation::mergeFrom(const NetvaneOperation& other) {
    {
        std::lock_guard lock(mutex_);
        if (run_->outcomeStarted || cancelled_->load()) {
            return false;
        }
    }
    // Between this check and the merge only the main thread can start the outcome; enqueueing and delivery
    // both happen there in the client, and a lost race would only cost a second request.
    updateHandlersFromOperation(other);
    std::lock_guard lock(mutex_);
    return !run_->outcomeStarted;
}

bool NetvaneOperation::hasLiveHandlers() const {
    std::lock_guard lock(mutex_);
    // An operation that is not cancelled counts as wanted even without any handler, so a request
    // whose result interests nobody is still sent. The answer is false just when it is cancelled
    // and the callers merged into it are gone as well.
    return !cancelled_->load(std::memory_order_acquire) || handlers_->anyLive();
}

// --- Running -------------------------------------------------------------------------------------------------

bool NetvaneOperation::isCancelled() const {
    return cancelled_->load(std::memory_order_acquire);
}

void NetvaneOperation::setState(State state) {
    // The new state is visible before the handler runs, so a handler that asks the operation sees
    // it. The handler is copied under the lock and called outside it, on the calling thread:
    // startOnWorker reports Executing from the worker, finishOnMain reports Finished from the main
    // thread.
    state_.store(state, std::memory_order_release);
    StateChangedHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = stateChangedHandler_;
    }
    if (handler) {
        handler(state);
    }
}

void NetvaneOperation::cancel() {
    // Once finished, cancelling does nothing and the flag stays clear, so isCancelled does not
    // turn true for a request that completed.
    if (isFinished()) {
        return;
    }
    bool othersWait = false;
    {
        std::lock_guard lock(mutex_);
        // Removing the entries is not enough, as a delivery loop may hold a copy of them. Through
        // the flag such a copy turns dead as well.
        cancelled_->store(true, std::memory_order_release);
        handlers_->eraseBoundTo(cancelled_);
        othersWait = handlers_->anyLive();
        if (!othersWait) {
            downloadStreams_.clear();
            mutableData_.reset();
            downloadedDataSize_ = 0;
        }
    }
    if (othersWait) {
        return; // the request goes on for the callers merged into it
    }
    abortTransfer();
    // An operation still waiting for a worker keeps its state here; startOnWorker finds no live
    // handlers later and finishes it. For a running one the aborted transfer still comes back
    // through finishOnMain, which calls operationDidFinish a second time.
    if (isExecuting()) {
        setState(State::Finished);
    }
    NetvaneEngine::operationDidFinish(this);
}

void NetvaneOperation::cancelWithMergedHandlers() {
    {
        std::lock_guard lock(mutex_);
        // With the lists emptied first, cancel finds nobody else waiting and really aborts the
        // transfer. Even if the operation is finished already and cancel returns early, handlers
        // not yet reached by a running delivery loop stay silent.
        handlers_->silenceAll();
    }
    cancel();
}

void NetvaneOperation::abortTransfer() {
    Run& run = *run_;
    // The flag is set before the sockets are visited. A socket opened after the loop is then
    // caught by the open callback, which checks the flag and shuts it down itself.
    run.abort.store(true, std::memory_order_release);
    std::lock_guard slotLock(run.slotMutex);
    if (run.slot) {
        std::lock_guard lock(run.slot->mutex);
        // The sockets are shut down but not closed. That wakes a waiting transfer, while the
        // descriptors stay libcurl's to close through the close callback.
        for (curl_socket_t socket : run.slot->sockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
}

void NetvaneOperation::startOnWorker(WorkerSlot& slot) {
    // Keeps the operation alive through the transfer, even if the callers let go of it in the
    // meantime.
    auto self = shared_from_this();
    if (!hasLiveHandlers()) {
        setState(State::Finished); // cancelled while it waited
        return;
    }
    const std::string url = this->url();
    if (isPhotoUrl(url)) {
        // finishOnMain ends this record under the same URL when there is an outcome to deliver; a
        // cancelled request leaves without ending it.
        KLTelemetry::beginTimedRecord(KLTelemetry::kLoadImageIdentifier, {url});
    }
    std::optional<base::Bytes> body;
    std::shared_ptr<std::istream> uploadStream;
    const std::string method = HTTPMethod();
    {
        std::lock_guard lock(mutex_);
        uploadStream = uploadStream_;
    }
    bool bodyReadable = true;
    if (uploadStream) {
        // The stream is read from its current position to its end into memory. It is used up
        // afterwards and would give an empty body if read again.
        body = base::Bytes((std::istreambuf_iterator<char>(*uploadStream)), std::istreambuf_iterator<char>());
    } else if (isMethod(method, {"POST", "PUT"})) {
        // Has to come before the request is copied below, because bodyData writes the multipart
        // Content-Type and Content-Length into request_.
        body = bodyData();
        bodyReadable = body.has_value();
    }
    NetvaneRequest request;
    {
        std::lock_guard lock(mutex_);
        if (!request_) {
            request_ = NetvaneRequest(); // never bound to a URL: fails below as a bad URL
        }
        // Without a new body the one already in request_ stays, such as one restored from an
        // archive.
        if (body) {
            request_->body = body;
        }
        request = *request_;
        // With "Range: bytes=500-" both numbers start at 500, so that progress and size include
        // the part the caller already has.
        startPosition_ = rangeStart(request);
        downloadedDataSize_ = static_cast<uint32_t>(startPosition_);
    }
    // Starts the idle period now, before the main queue gets round to arming the timer. The posted
    // block holds a weak pointer and so does not prolong the operation's life.
    run_->idle->touch();
    base::mainQueue().async([weak = weak_from_this()] {
        if (auto operation = weak.lock()) {
            operation->armTimeout();
        }
    });
    setState(State::Executing);

    TransferOutcome outcome;
    if (!bodyReadable) {
        outcome.error =
            net::Error::urlError(net::URLErrorCode::FileDoesNotExist, request.url, "A file to upload cannot be read.");
    } else {
        outcome = transfer(slot, request);
    }
    // The worker's reference moves into the block, and delivery happens on the main queue. The
    // lambda is mutable because it moves the outcome, with the whole body, onwards instead of
    // copying it.
    base::mainQueue().async([operation = std::move(self), outcome = std::move(outcome)]() mutable {
        operation->finishOnMain(std::move(outcome));
    });
}

NetvaneOperation::TransferOutcome NetvaneOperation::transfer(WorkerSlot& slot, const NetvaneRequest& request) {
    // The body is kept whole; bytes and progress keep the idle time-out from expiring.
    class Transfer : public net::CurlTransfer {
    public:
        Transfer(NetvaneOperation& operation, int32_t startPosition)
            : operation_(operation), startPosition_(startPosition) {}
        base::Bytes body;

    private:
        // Read from the transfer as it runs, hence an atomic and no lock. It stops a transfer that
        // has no socket for abortTransfer to shut down.
        bool stopRequested() const override { return operation_.run_->abort.load(std::memory_order_acquire); }
        void bytesMoved() override { operation_.run_->idle->touch(); }
        void bodyReceived(std::span<const uint8_t> chunk) override {
            body.insert(body.end(), chunk.begin(), chunk.end());
        }
        void progressed(bool upload, int64_t now, int64_t total) override {
            // While the total is unknown there is no fraction to report, and dividing by it would
            // give no usable number.
            if (total <= 0) {
                return;
            }
            Run& run = *operation_.run_;
            if (upload) {
                run.uploadProgress.store(static_cast<double>(now) / total);
            } else {
                // A resumed download counts what it had already.
                const double start = startPosition_;
                // Resuming at 500 with 500 bytes to come, 250 received bytes give (500 + 250) /
                // (500 + 500) = 0.75, where the plain fraction would jump back to 0.5.
                run.downloadProgress.store((start + now) / (start + total));
            }
            operation_.scheduleProgress(upload);
        }

        NetvaneOperation& operation_;
        int32_t startPosition_;
    };

    TransferOutcome outcome;
    if (!slot.handle.valid()) {
        outcome.error = net::Error::urlError(net::URLErrorCode::Unknown, request.url, "No HTTP handle.");
        return outcome;
    }
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> certificate;
    int32_t startPosition = 0;
    {
        // Copied out so that mutex_ is free during the transfer, which can take long; holding it
        // would block cancel and every getter that locks.
        std::lock_guard lock(mutex_);
        username = username_;
        password = password_;
        certificate = clientCertificate_;
        startPosition = startPosition_;
    }
    {
        std::lock_guard slotLock(run_->slotMutex);
        // From here on abortTransfer can find the sockets. An abort that came earlier saw a null
        // slot, but it left the flag set, and the open callback below reads that flag through
        // slot.abort.
        run_->slot = &slot;
        std::lock_guard lock(slot.mutex);
        slot.abort = &run_->abort;
    }

    Transfer transfer(*this, startPosition);
    // Redirects keep the method, headers and body of the request.
    transfer.configure(slot.handle, request, {.acceptCompressed = true, .keepPostOnRedirect = true});
    CURL* curl = slot.handle.raw();
    // Both halves are needed. CURLAUTH_ANY lets libcurl pick an authentication method from those
    // the server offers.
    if (username && password) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        curl_easy_setopt(curl, CURLOPT_USERNAME, username->c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password->c_str());
    }
    if (certificate && !certificate->empty()) {
        curl_easy_setopt(curl, CURLOPT_SSLCERT, certificate->c_str());
    }
    // The worker's sockets are known, so that a cancel can shut them and a waiting transfer wakes at once.
    curl_easy_setopt(
        curl, CURLOPT_OPENSOCKETFUNCTION, +[](void* clientp, curlsocktype, curl_sockaddr* address) -> curl_socket_t {
            auto* workerSlot = static_cast<WorkerSlot*>(clientp);
            // SOCK_CLOEXEC keeps the socket from being inherited by programs the process starts.
            const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
            if (socket == CURL_SOCKET_BAD) {
                return socket;
            }
            std::lock_guard lock(workerSlot->mutex);
            // The socket is listed first and the flag checked next, under the lock the abort loop
            // needs too. Either that loop finds the socket in the list or this check finds the
            // flag set, so no socket slips between them.
            workerSlot->sockets.push_back(socket);
            if (workerSlot->abort && workerSlot->abort->load(std::memory_order_acquire)) {
                ::shutdown(socket, SHUT_RDWR);
            }
            return socket;
        });
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &slot);
    curl_easy_setopt(
        curl, CURLOPT_CLOSESOCKETFUNCTION, +[](void* clientp, curl_socket_t socket) -> int {
            auto* workerSlot = static_cast<WorkerSlot*>(clientp);
            std::lock_guard lock(workerSlot->mutex);
            // Removed and closed under one lock. If the descriptor were closed while still listed,
            // the system could give its number to something else, and an abort would shut that
            // down.
            std::erase(workerSlot->sockets, socket);
            return ::close(socket);
        });
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &slot);

    const int code = slot.handle.perform();

    {
        // Takes the slot back before the worker uses it for another operation. Without this, a
        // late abort of this operation would shut down sockets that serve the next one.
        std::lock_guard slotLock(run_->slotMutex);
        run_->slot = nullptr;
        std::lock_guard lock(slot.mutex);
        slot.abort = nullptr;
    }
    // Asked before the result code, since a shut socket makes perform fail as well. Reported as an
    // error, a cancelled request would reach the error path and count as a connection failure.
    if (run_->abort.load(std::memory_order_acquire)) {
        outcome.aborted = true;
        return outcome;
    }
    if (code != CURLE_OK) {
        outcome.error = net::CurlTransfer::errorForResult(code, request.url);
        return outcome;
    }
    // An HTTP error status is no transfer error: finishOnMain judges the status.
    outcome.response = NetvaneResponse(transfer.responseHead());
    outcome.body = std::move(transfer.body);
    return outcome;
}

void NetvaneOperation::scheduleProgress(bool upload) {
    std::atomic<bool>& pending = upload ? run_->uploadPending : run_->downloadPending;
    // At most one block per direction waits on the main queue. If a hundred chunks arrive before
    // it runs, one call with the newest fraction goes out instead of a hundred.
    if (pending.exchange(true, std::memory_order_acq_rel)) {
        return; // the post in flight will carry the latest value
    }
    base::mainQueue().async([weak = weak_from_this(), upload] {
        if (auto operation = weak.lock()) {
            operation->flushProgress(upload);
        }
    });
}

void NetvaneOperation::flushProgress(bool upload) {
    Run& run = *run_;
    (upload ? run.uploadPending : run.downloadPending).store(false, std::memory_order_release);
    // The pending mark is cleared before the value is read. A value stored after this read
    // therefore posts a new block; in the opposite order the last update could be lost.
    const double progress = (upload ? run.uploadProgress : run.downloadProgress).load(std::memory_order_acquire);
    std::vector<Bound<ProgressHandler>> handlers;
    {
        std::lock_guard lock(mutex_);
        // Once delivery of the outcome has begun, progress that was still queued is dropped, so
        // handlers hear of no progress after the end.
        if (run.outcomeStarted) {
            return;
        }
        handlers = upload ? handlers_->upload : handlers_->download;
    }
    for (const auto& entry : handlers) {
        // Checked per entry, because an earlier handler in this loop may have cancelled the
        // operation a later one belongs to.
        if (entry.live()) {
            entry.handler(progress);
        }
    }
}

// --- Outcome (main thread) -----------------------------------------------------------------------------------

void NetvaneOperation::armTimeout() {
    double interval = kRequestTimeout;
    {
        std::lock_guard lock(mutex_);
        // A short transfer may be over before this block runs; arming the timer then would leave
        // it ticking for a finished request.
        if (run_->outcomeStarted) {
            return;
        }
        if (request_) {
            interval = request_->timeoutInterval;
        }
    }
    run_->idle->arm(interval, [weak = weak_from_this()] {
        auto operation = weak.lock();
        if (!operation) {
            return;
        }
        {
            // The outcome may have begun before the timer fired. In that case the transfer must
            // not be aborted and no second result delivered.
            std::lock_guard lock(operation->mutex_);
            if (operation->run_->outcomeStarted) {
                return;
            }
        }
        // The time-out is delivered at once without waiting for the worker. When the worker
        // returns with its aborted outcome, finishOnMain finds outcomeStarted set and ignores it.
        operation->abortTransfer();
        TransferOutcome outcome;
        outcome.error = net::Error::urlError(net::URLErrorCode::TimedOut, operation->url(), "The request timed out.");
        operation->finishOnMain(std::move(outcome));
    });
}

void NetvaneOperation::finishOnMain(TransferOutcome outcome) {
    // Dropping the handlers or telling the engine may release the last outside reference, so the
    // operation holds on to itself until this method returns.
    auto self = shared_from_this();
    {
        // Test and set happen under one lock, so of a time-out and a returning transfer exactly
        // one goes on to deliver.
        std::lock_guard lock(mutex_);
        if (run_->outcomeStarted) {
            return; // timed out already; this is the aborted transfer coming back
        }
        run_->outcomeStarted = true;
    }
    run_->idle->cancel();
    // The second condition covers a cancel that came too late to abort the transfer: the data
    // arrived, but nobody wants it any more.
    if (outcome.aborted || !hasLiveHandlers()) {
        dropHandlers();
        NetvaneEngine::operationDidFinish(this);
        return; // cancelled: no handler, no statistics
    }

    const std::string url = this->url();
    if (isPhotoUrl(url)) {
        // The last argument tells of a transfer error alone, so a picture answered with 404 is
        // recorded as one without error.
        KLTelemetry::endTimedRecord(KLTelemetry::kLoadImageIdentifier, {url}, outcome.error.has_value());
    }
    std::vector<DownloadStream> streams;
    if (outcome.error) {
        {
            std::lock_guard lock(mutex_);
            // No partial data survives a failure, so responseData gives nothing in the error
            // handlers.
            mutableData_.reset();
            downloadedDataSize_ = 0;
            streams = downloadStreams_;
        }
        setState(State::Finished);
        for (const auto& stream : streams) {
            stream->flush();
        }
        operationFailedWithError(*outcome.error);
        // Comes after the error handlers. HTTP error statuses take the other branch and are
        // reported to the observer as completed loads.
        changeHostNameIfNeeded(*outcome.error);
    } else {
        const long status = outcome.response.status;
        {
            std::lock_guard lock(mutex_);
            streams = downloadStreams_;
            // A download resumed at 500 that received 300 bytes ends with a size of 800.
            downloadedDataSize_ = static_cast<uint32_t>(startPosition_ + outcome.body.size());
            // The body goes either into memory or to the streams. With a stream attached
            // responseData stays empty, and the stream gets the body whatever the status. The
            // writes happen under mutex_, so a stream must not call back into this operation.
            if (streams.empty()) {
                mutableData_ = std::move(outcome.body);
            } else {
                mutableData_.reset();
                for (const auto& stream : streams) {
                    stream->write(reinterpret_cast<const char*>(outcome.body.data()),
                                  static_cast<std::streamsize>(outcome.body.size()));
                }
            }
            response_ = outcome.response;
        }
        // Has to precede the handlers, because responseData and what builds on it return nothing
        // until the operation is finished.
        setState(State::Finished);
        for (const auto& stream : streams) {
            stream->flush();
        }
        // Any status outside 2xx ends in the error handlers (1xx, 304 and >= 600 too), so no caller waits for
        // ever.
        if (status >= 200 && status <= 299) {
            operationSucceeded();
        } else {
            operationFailedWithError(httpStatusError(outcome.response));
        }
        if (const auto observer = NetvaneEngine::connectionObserver()) {
            observer->loadCompleted();
        }
    }
    dropHandlers();
    NetvaneEngine::operationDidFinish(this);
}

void NetvaneOperation::dropHandlers() {
    // Never called again: letting them go breaks the cycles of handlers that hold their operation.
    std::lock_guard lock(mutex_);
    // The mark is carried over to the new set, otherwise a restored operation would begin to
    // accept handlers after its first outcome.
    const bool disabled = handlers_->disabled;
    handlers_ = std::make_shared<HandlerSet>();
    handlers_->disabled = disabled;
}

void NetvaneOperation::operationSucceeded() {
    std::vector<Bound<CompletionHandler>> handlers;
    {
        std::lock_guard lock(mutex_);
        // The loop runs over a copy and without the lock, so a handler may cancel, register or
        // read results on the same operation.
        handlers = handlers_->completion;
    }
    auto self = shared_from_this();
    for (const auto& entry : handlers) {
        if (entry.live()) {
            entry.handler(self);
        }
    }
}

void NetvaneOperation::operationFailedWithError(const net::Error& error) {
    std::vector<Bound<ErrorHandler>> handlers;
    {
        std::lock_guard lock(mutex_);
        // Stored before the handlers run, so that error() already answers inside them.
        error_ = error;
        handlers = handlers_->error;
    }
    for (const auto& entry : handlers) {
        if (entry.live()) {
            entry.handler(error);
        }
    }
}

void NetvaneOperation::changeHostNameIfNeeded(const net::Error& error) {
    // Does nothing when no observer is installed.
    if (const auto observer = NetvaneEngine::connectionObserver()) {
        observer->connectionFailed(error);
    }
}

// --- Results -------------------------------------------------------------------------------------------------

std::optional<base::Bytes> NetvaneOperation::responseData() const {
    if (!isFinished()) {
        return std::nullopt; // no cached response is ever kept
    }
    std::lock_guard lock(mutex_);
    return mutableData_;
}

std::optional<std::string> NetvaneOperation::responseString() const {
    return responseStringWithEncoding(stringEncoding());
}

std::optional<std::string> NetvaneOperation::responseStringWithEncoding(uint32_t encoding) const {
    // A missing body and an empty one differ here: the first gives no string, the second an empty
    // one. Bytes that are not valid in the encoding give no string either, instead of damaged
    // text.
    const auto data = responseData();
    if (!data) {
        return std::nullopt;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
    if (encoding == kUTF8StringEncoding) {
        if (!base::text::isValidUtf8(bytes)) {
            return std::nullopt;
        }
        return std::string(bytes);
    }
    return convertText(bytes, converterName(encoding), "UTF-8");
}

base::Value NetvaneOperation::responseJSON() const {
    const auto data = responseData();
    // An empty body is not passed to the parser; it gives a null value, the same as no body at
    // all.
    if (!data || data->empty()) {
        return base::Value();
    }
    return base::Json::read(std::span<const uint8_t>(*data)).value;
}

gfx::ImagePtr NetvaneOperation::responseImage() const {
    const auto data = responseData();
    return data && !data->empty() ? gfx::ImageDecoder::decode(std::span<const uint8_t>(*data)) : nullptr;
}

std::optional<net::Error> NetvaneOperation::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// --- Views ---------------------------------------------------------------------------------------------------

std::string NetvaneOperation::url() const {
    std::lock_guard lock(mutex_);
    return request_ ? request_->url : std::string();
}

NetvaneRequest NetvaneOperation::readonlyRequest() const {
    std::lock_guard lock(mutex_);
    return request_ ? *request_ : NetvaneRequest();
}

std::optional<NetvaneResponse> NetvaneOperation::readonlyResponse() const {
    std::lock_guard lock(mutex_);
    return response_;
}

std::string NetvaneOperation::HTTPMethod() const {
    std::lock_guard lock(mutex_);
    return request_ ? request_->httpMethod : std::string();
}

long NetvaneOperation::HTTPStatusCode() const {
    std::lock_guard lock(mutex_);
    // Returns 0 until a response is there, and also after a failure without one, such as a
    // time-out.
    return response_ ? response_->status : 0;
}

// --- Identity ------------------------------------------------------------------------------------------------

std::string NetvaneOperation::uniqueIdentifier() const {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = (request_ ? request_->httpMethod : std::string()) + " " + (request_ ? request_->url : std::string());
        if (username_ || password_) {
            text += " [" + username_.value_or("") + ":" + password_.value_or("") + "]";
        }
        // The unique id keeps two freezable operations apart even when method and URL are the
        // same, as with two identical posts.
        if (freezable_) {
            text += uniqueId_.value_or("");
        }
    }
    return NSStringNetvaneKitAdditions::md5(text).value_or("");
}

bool NetvaneOperation::isEqual(const NetvaneOperation& other) const {
    // Requests that may change something on the server are never equal, not even to themselves, so
    // they are not taken for duplicates. The other operation's method needs no check, as it is
    // part of the identifier.
    if (!isMethod(HTTPMethod(), {"GET", "HEAD"})) {
        return false;
    }
    return uniqueIdentifier() == other.uniqueIdentifier();
}

bool NetvaneOperation::isCacheable() const {
    return HTTPMethod() == "GET";
}

std::string NetvaneOperation::description() const {
    std::string text =
        base::Date::now().format("yyyy-MM-dd HH:mm:ss Z") + "\nRequest\n-------\n" + curlCommandLineString();
    const auto response = responseString();
    if (response && !response->empty()) {
        text += "\n--------\nResponse\n--------\n" + *response + "\n";
    }
    return text;
}

std::string NetvaneOperation::curlCommandLineString() const {
    // Encoded before the lock is taken, because encodedPostDataString locks mutex_ itself.
    const std::string body = encodedPostDataString();
    std::lock_guard lock(mutex_);
    if (!request_) {
        return "curl";
    }
    const NetvaneRequest& request = *request_;
    std::string line = "curl -X " + request.httpMethod;
    // The headers are left out when there are parts: for -F curl writes a multipart Content-Type
    // with its own boundary, and a copied header would contradict it.
    if (filesToBePosted_.empty() && dataToBePosted_.empty()) {
        for (const auto& [name, value] : request.headers) {
            line += " -H \"" + name + ": " + value + "\"";
        }
    }
    line += " \"" + request.url + "\"";
    if (isMethod(request.httpMethod, {"POST", "PUT"})) {
        // The JSON, property list and custom forms appear as one encoded text. The URL form is
        // listed field by field, as -d "a=1", or with -F when files go along, since curl does not
        // mix the two options in one request.
        if (postDataEncoding_ != PostDataEncoding::URL) {
            line += " -d \"" + body + "\"";
        } else {
            const std::string option = filesToBePosted_.empty() ? " -d" : " -F";
            for (const auto& [key, value] : fieldsToBePosted_) {
                line += option + " \"" + key + "=" + valueText(value) + "\"";
            }
        }
        for (const auto& part : filesToBePosted_) {
            line += " -F \"" + valueText(part["name"]) + "=@" + valueText(part["filepath"]) +
                    ";type=" + valueText(part["mimetype"]) + "\"";
        }
    }
    return line;
}

bool NetvaneOperation::isPhotoUrl(std::string_view url) {
    if (url.empty()) {
        return false;
    }
    std::string_view component = url;
    if (const size_t slash = component.rfind('/'); slash != std::string_view::npos) {
        component = component.substr(slash + 1);
    }
    const size_t dot = component.rfind('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view extension = component.substr(dot + 1);
    for (std::string_view picture : {"jpg", "png", "gif", "jpeg", "bmp"}) {
        if (equalsIgnoringCase(extension, picture)) {
            return true;
        }
    }
    return false;
}

// --- Body ----------------------------------------------------------------------------------------------------

std::optional<base::Bytes> NetvaneOperation::bodyData() {
    base::Dictionary fields;
    base::Array files;
    base::Array data;
    uint32_t encoding = kUTF8StringEncoding;
    {
        // Takes a snapshot, so the files below are read and the body is built without holding the
        // lock.
        std::lock_guard lock(mutex_);
        fields = fieldsToBePosted_;
        files = filesToBePosted_;
        data = dataToBePosted_;
        encoding = stringEncoding_;
    }
    base::Bytes body;
    // Without parts the body is the encoded field text, and the Content-Type chosen by the post
    // encoding stays as it is.
    if (files.empty() && data.empty()) {
        append(body, encodeText(encodedPostDataString(), encoding));
        return body;
    }
    const std::string boundary(kMultipartBoundary);
    auto text = [&](std::string_view piece) { append(body, encodeText(piece, encoding)); };
    // Each field becomes a section of its own: the boundary line, the disposition with the name,
    // an empty line, the value and a line break. The empty line separates headers from content and
    // may not be left out.
    for (const auto& [name, value] : fields) {
        text("--" + boundary + std::string(kCRLF));
        text("Content-Disposition: form-data; name=\"" + name + "\"" + std::string(kCRLF) + std::string(kCRLF));
        text(valueText(value));
        text(kCRLF);
    }
    auto part = [&](const base::Value& entry, std::string_view fileName, const base::Bytes& bytes) {
        text("--" + boundary + std::string(kCRLF));
        text("Content-Disposition: form-data; name=\"" + valueText(entry["name"]) + "\"; filename=\"" +
             std::string(fileName) + "\"" + std::string(kCRLF));
        text("Content-Type: " + valueText(entry["mimetype"]) + std::string(kCRLF));
        text("Content-Transfer-Encoding: binary" + std::string(kCRLF) + std::string(kCRLF));
        // The file's bytes go in unchanged. Sending them through the text lambda would convert
        // them to the string encoding and spoil binary data.
        body.insert(body.end(), bytes.begin(), bytes.end());
        text(kCRLF);
    };
    for (const auto& entry : files) {
        const std::string path = valueText(entry["filepath"]);
        const auto bytes = readFile(path);
        // One unreadable file gives up the whole body. startOnWorker then reports FileDoesNotExist
        // without contacting the server, so no upload goes out with a part missing.
        if (!bytes) {
            base::log(base::LogLevel::Warning, "upload file cannot be read: " + path);
            return std::nullopt;
        }
        // The server is told the last component of the path and not the local directory:
        // "/tmp/a.jpg" is sent as "a.jpg".
        part(entry, lastPathComponent(path), *bytes);
    }
    for (const auto& entry : data) {
        part(entry, valueText(entry["filename"]), entry["data"].asBytes());
    }
    // The two dashes behind the boundary mark the end of the multipart body.
    text("--" + boundary + "--" + std::string(kCRLF));

    std::lock_guard lock(mutex_);
    if (request_) {
        // Replaces the Content-Type of the post encoding. It is written once the body is complete,
        // because Content-Length needs the final size.
        request_->setHeader("Content-Type",
                            "multipart/form-data; charset=" + charsetName(encoding) + "; boundary=" + boundary);
        request_->setHeader("Content-Length", std::to_string(body.size()));
    }
    return body;
}

// --- Archiving and copying -----------------------------------------------------------------------------------

void NetvaneOperation::encodeWithCoder(base::KeyedArchiver& coder) const {
    std::lock_guard lock(mutex_);
    coder.encodeInt64(stringEncoding_, "stringEncoding");
    // Optional members are written just when they are set, so a restored operation can tell an
    // absent value from an empty one. Handlers and streams are not archived. The key names must
    // stay the same as in decodeWithCoder.
    if (uniqueId_) {
        coder.encodeString(*uniqueId_, "uniqueId");
    }
    if (request_) {
        coder.encodeValue(request_->toValue(), "request");
    }
    if (response_) {
        coder.encodeValue(response_->toValue(), "response");
    }
    coder.encodeValue(base::Value(fieldsToBePosted_), "fieldsToBePosted");
    coder.encodeValue(base::Value(filesToBePosted_), "filesToBePosted");
    coder.encodeValue(base::Value(dataToBePosted_), "dataToBePosted");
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
    coder.encodeBool(cancelled_->load(), "isCancelled");
    if (mutableData_) {
        coder.encodeBytes(*mutableData_, "mutableData");
    }
    coder.encodeInt64(downloadedDataSize_, "downloadedDataSize");
    coder.encodeInt64(startPosition_, "startPosition");
    coder.encodeInt64(credentialPersistence_, "credentialPersistence");
}

void NetvaneOperation::decodeWithCoder(base::KeyedUnarchiver& coder) {
    std::lock_guard lock(mutex_);
    // Set before anything else is read. The restored operation itself has no callers; whoever
    // wants its result makes a copy and registers there.
    handlers_->disabled = true;
    stringEncoding_ = static_cast<uint32_t>(coder.decodeInt64ForKey("stringEncoding"));
    uniqueId_ = coder.decodeStringForKey("uniqueId");
    if (coder.containsValueForKey("request")) {
        request_ = NetvaneRequest::fromValue(coder.decodeValueForKey("request"));
        engineClassName_ = request_->url;
    }
    if (coder.containsValueForKey("response")) {
        response_ = NetvaneResponse::fromValue(coder.decodeValueForKey("response"));
    }
    fieldsToBePosted_ = coder.decodeValueForKey("fieldsToBePosted").asDictionary();
    filesToBePosted_ = coder.decodeValueForKey("filesToBePosted").asArray();
    dataToBePosted_ = coder.decodeValueForKey("dataToBePosted").asArray();
    username_ = coder.decodeStringForKey("username");
    password_ = coder.decodeStringForKey("password");
    clientCertificate_ = coder.decodeStringForKey("clientCertificate");
    // Stored directly and not through setState, which would lock mutex_ a second time and also
    // call the state handler.
    state_.store(static_cast<State>(coder.decodeInt64ForKey("state")));
    cancelled_->store(coder.decodeBoolForKey("isCancelled"));
    mutableData_ = coder.decodeBytesForKey("mutableData");
    downloadedDataSize_ = static_cast<uint32_t>(coder.decodeInt64ForKey("downloadedDataSize"));
    startPosition_ = static_cast<int32_t>(coder.decodeInt64ForKey("startPosition"));
    credentialPersistence_ = static_cast<uint32_t>(coder.decodeInt64ForKey("credentialPersistence"));
}

namespace {

const base::ArchiveRegistration registration("NetvaneOperation", [](base::KeyedUnarchiver& coder) {
    // Constructed first, because decodeWithCoder writes into the handler set and the cancelled
    // flag that the constructor creates.
    auto operation = std::make_shared<NetvaneOperation>();
    operation->decodeWithCoder(coder);
    return std::static_pointer_cast<base::Archivable>(operation);
});

} // namespace

void NetvaneOperation::copyInto(NetvaneOperation& target) const {
    // Locks both mutexes without a fixed order and without the risk of deadlock. The target has to
    // be a different operation, since locking one mutex twice is not allowed.
    std::scoped_lock lock(mutex_, target.mutex_);
    target.stringEncoding_ = stringEncoding_;
    target.uniqueId_ = uniqueId_;
    target.request_ = request_;
    target.response_ = response_;
    target.fieldsToBePosted_ = fieldsToBePosted_;
    target.filesToBePosted_ = filesToBePosted_;
    target.dataToBePosted_ = dataToBePosted_;
    target.username_ = username_;
    target.password_ = password_;
    target.clientCertificate_ = clientCertificate_;
    target.engineClassName_ = engineClassName_;
    // The same handlers, answering for the copy: cancelling the copy silences them there.
    *target.handlers_ = *handlers_;
    // Lifts the mark taken over from a restored operation, so the copy accepts handlers.
    target.handlers_->disabled = false;
    target.handlers_->rebind(target.cancelled_);
    target.state_.store(state_.load());
    // The value is copied and not the pointer. The copy starts out cancelled if the source is, but
    // from then on cancelling one leaves the other alone.
    target.cancelled_->store(cancelled_->load());
    target.mutableData_ = mutableData_;
    target.downloadedDataSize_ = downloadedDataSize_;
    target.downloadStreams_ = downloadStreams_;
    target.startPosition_ = startPosition_;
    target.credentialPersistence_ = credentialPersistence_;
}

std::shared_ptr<NetvaneOperation> NetvaneOperation::copy() const {
    // The new operation brings its own Run, so abort flag, progress and outcome start afresh even
    // if the source has already delivered.
    auto operation = std::make_shared<NetvaneOperation>();
    copyInto(*operation);
    return operation;
}
