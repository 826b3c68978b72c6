/*
 * Sends HTTP requests through one libcurl easy handle and gathers each answer into a reply object.
 * A request method resets the handle, sets its own options and ends in perform(), which attaches
 * the callbacks that fill the body and headers and then blocks until the transfer is over. The
 * handle is shared state, so one client serves one thread at a time. A separate helper unpacks
 * gzip bodies that were left compressed.
 */
#include "tests/server/HttpClient.h"

#include <strings.h>
#include <zlib.h>

#include <memory>

namespace servertest {

namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning any number other
// than the bytes handed in would make libcurl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<HttpReply*>(target)->body.append(data, size * count);
    return size * count;
}

// Called once per header line. The status line and the closing blank line normally hold no colon
// and are skipped, yet their size must still be returned. "Content-Type: text/html\r\n" is stored
// as "Content-Type" and "text/html"; a value of nothing but spaces and the line end becomes empty.
size_t appendHeader(char* data, size_t size, size_t count, void* target) {
    std::string line(data, size * count);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        static_cast<HttpReply*>(target)->headers.emplace_back(line.substr(0, colon), value);
    }
    return size * count;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

} // namespace

std::string HttpReply::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return {};
}

HttpClient::HttpClient() : curl_(curl_easy_init()) {}

HttpClient::~HttpClient() {
    curl_easy_cleanup(curl_);
}

HttpReply HttpClient::perform() {
    HttpReply reply;
    // The callbacks write into this local reply, so its address has to be set anew for every
    // transfer.
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // A guard against a hung test, far beyond any reply of the stand-in.
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 60L);
    reply.code = curl_easy_perform(curl_);
    // Stays 0 when no response arrived. A transfer cut off midway can have a status and part of a
    // body beside a failing code, so callers check both.
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

HttpReply HttpClient::post(const std::string& url, const std::string& body, const Options& options) {
    // Clears the options of the previous call but keeps open connections, which is what lets the
    // next request reuse one.
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, which is enough because perform() returns before body can go
    // away. The explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, ("Content-Type: " + options.contentType).c_str()));
    // No "Expect: 100-continue" round trip for larger bodies.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    // Appending returns the same list head, so ownership is released first; otherwise reset()
    // would free the list just extended.
    for (const auto& header : options.headers)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
    if (options.decodeContent)
        curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "gzip");
    return perform();
}

HttpReply HttpClient::get(const std::string& url) {
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    return perform();
}

HttpReply HttpClient::getTrusting(const std::string& url, const std::string& caPem) {
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_blob ca{const_cast<char*>(caPem.data()), caPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl_, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(curl_, CURLOPT_CAPATH, nullptr);
    return perform();
}

HttpReply HttpClient::getUnverified(const std::string& url) {
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 0L);
    return perform();
}

HttpReply HttpClient::postMultipart(const std::string& url,
                                    const std::vector<std::pair<std::string, std::string>>& fields,
                                    const std::string& fileField, const std::string& fileName,
                                    const std::string& data) {
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    // The handle refers to this structure during the transfer, so it is freed only after perform()
    // has returned.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(curl_));
    for (const auto& [name, value] : fields) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
    }
    curl_mimepart* file = curl_mime_addpart(mime.get());
    curl_mime_name(file, fileField.c_str());
    curl_mime_filename(file, fileName.c_str());
    curl_mime_type(file, "image/jpeg");
    curl_mime_data(file, data.data(), data.size());
    curl_easy_setopt(curl_, CURLOPT_MIMEPOST, mime.get());
    return perform();
}

std::string gunzip(const std::string& data) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib accept only a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    // Each round yields at most 16384 bytes: 40000 bytes of output come as 16384, 16384 and 7232.
    // Truncated input ends the loop too, since inflate reports an error once it can make no
    // progress.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

} // namespace servertest
