#pragma once
// A plain libcurl client for the stand-in's tests: one easy handle, reused (and so keeping its connection
// alive) from call to call. Independent of the client's own HTTP engine on purpose.

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace servertest {

struct HttpReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body; // as received (still compressed unless decoding was asked for)
    std::vector<std::pair<std::string, std::string>> headers;

    bool ok() const { return code == CURLE_OK; }
    // First header of the name, without regard to case; empty when missing.
    std::string header(const std::string& name) const;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    struct Options {
        std::string contentType = "application/x-www-form-urlencoded; charset=utf-8";
        std::vector<std::string> headers;
        bool decodeContent = false; // let curl ask for and undo Content-Encoding
    };

    HttpReply post(const std::string& url, const std::string& body, const Options& options);
    HttpReply post(const std::string& url, const std::string& body) { return post(url, body, Options{}); }
    HttpReply get(const std::string& url);
    // A GET over TLS that trusts only the authority `caPem` (an empty one trusts nothing).
    HttpReply getTrusting(const std::string& url, const std::string& caPem);
    // A GET over TLS that takes any certificate.
    HttpReply getUnverified(const std::string& url);
    // A multipart/form-data post: fields, then one file part.
    HttpReply postMultipart(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                            const std::string& fileField, const std::string& fileName, const std::string& data);

private:
    HttpReply perform();
    CURL* curl_;
};

// The data of a gzip stream; empty when the bytes are not one.
std::string gunzip(const std::string& data);

} // namespace servertest
