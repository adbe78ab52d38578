#include "io/net/http.h"

#include "platform/numtext.h"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <memory>

namespace sx {

namespace {

// libcurl is set up on the first download and released when the program ends.
class TCurlLibrary {
public:
    static bool Ready() {
        static TCurlLibrary library;
        return library.ok_;
    }
    ~TCurlLibrary() {
        if (ok_) curl_global_cleanup();
    }

private:
    TCurlLibrary() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    bool ok_;
};

struct TTransfer {
    CURL* curl;
    const THttpRequest* request;
    std::vector<uint8_t>* body;
    bool tooLarge = false, stopped = false, stalled = false;
    int64_t lastCount = -1;
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    if (static_cast<int64_t>(t->body->size() + n) > t->request->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer
    }
    if (t->body->empty()) { // room for the announced length at once, within the cap
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            length <= t->request->maxBytes)
            t->body->reserve(static_cast<size_t>(length));
    }
    t->body->insert(t->body->end(), data, data + n);
    return n;
}

int OnTransferInfo(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTransfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (received != t->lastCount) {
        t->lastCount = received;
        t->lastByte = now;
    } else if (now - t->lastByte > std::chrono::milliseconds(t->request->limits.stallTimeoutMs)) {
        t->stalled = true;
        return 1;
    }
    if (t->request->progress && !t->request->progress(received, total)) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

} // namespace

bool SplitHttpAddress(const std::string& url, THttpAddress& address) {
    std::string scheme = url.substr(0, 7);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http://") return false;
    const std::string rest = url.substr(7);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    address.host = rest.substr(0, slash);
    address.path = rest.substr(slash);
    address.port = 80;
    if (const size_t colon = address.host.find(':'); colon != std::string::npos) {
        int port = 0;
        address.port = TryStrToInt(address.host.substr(colon + 1), port) ? port : 80;
        address.host.resize(colon);
    }
    return true;
}

bool HttpGet(const THttpRequest& request, std::vector<uint8_t>& body, std::string& error) {
    body.clear();
    if (!TCurlLibrary::Ready()) {
        error = "The HTTP library cannot be started";
        return false;
    }
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        error = "The HTTP library cannot be started";
        return false;
    }
    CURL* c = curl.get();
    TTransfer t{c, &request, &body};
    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; Seltrix)");
    // An empty proxy turns off the environment's too.
    curl_easy_setopt(c, CURLOPT_PROXY, request.proxyAddress.c_str());
    if (!request.proxyAddress.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
    }
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024); // fewer calls for large images
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (t.tooLarge) {
        error = "the image passes " + std::to_string(request.maxBytes) + " bytes";
    } else if (t.stopped) {
        error = "loading was stopped";
    } else if (t.stalled) {
        error = "the server sent nothing for " + std::to_string(request.limits.stallTimeoutMs) + " ms";
    } else if (rc == CURLE_OPERATION_TIMEDOUT && status == 0) {
        error = "no connection within " + std::to_string(request.limits.connectTimeoutMs) + " ms";
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        error = std::string("only \"http://\" addresses are loaded (") + (curlError[0] ? curlError : "") + ")";
    } else if (rc != CURLE_OK) {
        error = curlError[0] ? curlError : curl_easy_strerror(rc);
    } else if (status >= 400) {
        error = "the server answered with status " + std::to_string(status);
    } else {
        return true;
    }
    body.clear();
    return false;
}

} // namespace sx
