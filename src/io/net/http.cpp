#include "io/net/http.h"

#include "platform/exceptions.h"
#include "platform/forksafe.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <strings.h>

namespace sx {

namespace {

// libcurl is set up on the first download, for the rest of the process (a
// download may still run on another thread while the process ends).
class TCurlLibrary {
public:
    static bool Ready() {
        constinit static TMadeOnce<bool> ok;
        return ok.Get([] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    }
};

struct TCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(char* s) const { curl_free(s); }
};
using TCurlText = std::unique_ptr<char, TCurlDeleter>;

// The body arrives in blocks of its own, so that no buffer is ever copied
// into a larger one while it grows: a refused download holds only what came.
constexpr size_t kBlock = size_t(1) << 20;

// A body held in memory as its blocks, read back as one stream.
class TBlockStream : public TStream {
public:
    TBlockStream(std::vector<std::vector<uint8_t>> blocks, int64_t size) : FBlocks(std::move(blocks)), FSize(size) {}
    int64_t Read(void* buffer, int64_t count) override {
        auto* d = static_cast<uint8_t*>(buffer);
        int64_t done = 0;
        while (done < count && FPos < FSize) {
            const std::vector<uint8_t>& b = FBlocks[static_cast<size_t>(FPos / kBlock)];
            const size_t at = static_cast<size_t>(FPos % kBlock);
            const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(b.size() - at));
            std::memcpy(d + done, b.data() + at, static_cast<size_t>(n));
            done += n;
            FPos += n;
        }
        return done;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t p = (origin == TSeekOrigin::Beginning ? 0 : origin == TSeekOrigin::Current ? FPos : FSize) + offset;
        if (p < 0) throw EStreamError("Stream seek error");
        FPos = p;
        return p;
    }
    void SetSize(int64_t) override { throw EStreamError("The downloaded body cannot be resized"); }
    int64_t Size() override { return FSize; }

private:
    std::vector<std::vector<uint8_t>> FBlocks; // each kBlock bytes but the last
    int64_t FSize;
    int64_t FPos = 0;
};

// The body as it arrives: in memory up to the limit, then all of it in an
// unnamed temporary file, the blocks freed.
class TBodySpool {
public:
    explicit TBodySpool(int64_t memoryBytes) : FMemoryBytes(memoryBytes) {}
    // False, with the message, when the temporary file cannot take it.
    bool Append(const char* data, size_t n) {
        if (!FFile && FSize + static_cast<int64_t>(n) > FMemoryBytes && !Spill()) return false;
        if (FFile) {
            if (FFile->Write(data, static_cast<int64_t>(n)) != static_cast<int64_t>(n)) return Failed(errno);
        } else {
            for (size_t done = 0; done < n;) {
                if (FBlocks.empty() || FBlocks.back().size() == kBlock) {
                    FBlocks.emplace_back();
                    FBlocks.back().reserve(kBlock);
                }
                std::vector<uint8_t>& b = FBlocks.back();
                const size_t part = std::min(n - done, kBlock - b.size());
                b.insert(b.end(), data + done, data + done + part);
                done += part;
            }
        }
        FSize += static_cast<int64_t>(n);
        return true;
    }
    // The whole body at its start.
    std::unique_ptr<TStream> Finish() {
        if (FFile) {
            FFile->SetPosition(0);
            return std::move(FFile);
        }
        return std::make_unique<TBlockStream>(std::move(FBlocks), FSize);
    }
    const std::string& Error() const { return FError; }

private:
    bool Spill() {
        try {
            FFile = TFileStream::CreateTemporary();
        } catch (const std::exception& e) {
            FError = std::string("the download cannot be kept: ") + e.what();
            return false;
        }
        for (std::vector<uint8_t>& b : FBlocks) {
            if (FFile->Write(b.data(), static_cast<int64_t>(b.size())) != static_cast<int64_t>(b.size()))
                return Failed(errno);
            std::vector<uint8_t>().swap(b);
        }
        FBlocks.clear();
        return true;
    }
    bool Failed(int e) {
        FError = std::string("the download cannot be kept in a temporary file: ") + std::strerror(e);
        return false;
    }
    int64_t FMemoryBytes;
    std::vector<std::vector<uint8_t>> FBlocks;
    std::unique_ptr<TFileStream> FFile;
    int64_t FSize = 0;
    std::string FError;
};

struct TTransfer {
    const THttpRequest* request;
    TBodySpool spool;
    int64_t received = 0;
    bool tooLarge = false, stopped = false, unkept = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    if (t->received + static_cast<int64_t>(n) > t->request->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer
    }
    if (!t->spool.Append(data, n)) {
        t->unkept = true;
        return 0;
    }
    t->received += static_cast<int64_t>(n);
    return n;
}

int OnTransferInfo(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<TTransfer*>(user);
    if (t->request->progress && !t->request->progress(received, total)) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

std::string Part(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(u, part, &text, flags) != CURLUE_OK) return {};
    return TCurlText(text).get();
}

// The address in libcurl's parsed form, or nullptr with the message.
std::unique_ptr<CURLU, TCurlDeleter> ParseUrl(const std::string& url, std::string& error) {
    if (strncasecmp(url.c_str(), "http://", 7) != 0) {
        error = "only \"http://\" addresses are loaded";
        return nullptr;
    }
    // The path starts the text after the host; an address without it names no file.
    const size_t end = url.find_first_of("/?#", 7);
    if (end == std::string::npos || url[end] != '/') {
        error = "no \"/\" after the host";
        return nullptr;
    }
    std::unique_ptr<CURLU, TCurlDeleter> u(curl_url());
    if (!u) {
        error = "The HTTP library cannot be started";
        return nullptr;
    }
    if (const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
        error = std::string("the address cannot be read (") + curl_url_strerror(rc) + ")";
        return nullptr;
    }
    return u;
}

} // namespace

namespace {

// The length of "scheme" in "scheme://" at the name's start; 0 for none
// (a letter, then letters, digits, "+", "-" or "."; two characters at least).
size_t SchemeLength(const std::string& name) {
    size_t n = 0;
    while (n < name.size() && (std::isalpha(static_cast<unsigned char>(name[n])) ||
                               (n > 0 && (std::isdigit(static_cast<unsigned char>(name[n])) || name[n] == '+' ||
                                          name[n] == '-' || name[n] == '.'))))
        ++n;
    return n >= 2 && name.compare(n, 3, "://") == 0 ? n : 0;
}

} // namespace

bool IsAddress(const std::string& name) { return SchemeLength(name) > 0; }

std::string AddressWithoutPassword(const std::string& name) {
    const size_t scheme = SchemeLength(name);
    if (scheme == 0) return name;
    const size_t host = scheme + 3;
    const size_t end = std::min(name.find_first_of("/?#", host), name.size());
    // "user:password@": everything from the first ":" to the last "@".
    const size_t at = name.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < host) return name;
    const size_t colon = name.find(':', host);
    if (colon >= at) return name;
    return name.substr(0, colon) + name.substr(at);
}

bool ParseHttpAddress(const std::string& url, THttpAddress& address, std::string& error) {
    auto u = ParseUrl(url, error);
    if (!u) return false;
    address.user = Part(u.get(), CURLUPART_USER);
    address.host = Part(u.get(), CURLUPART_HOST);
    address.port = std::atoi(Part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
    address.path = Part(u.get(), CURLUPART_PATH);
    if (const std::string query = Part(u.get(), CURLUPART_QUERY); !query.empty()) address.path += "?" + query;
    return true;
}

bool HttpGet(const THttpRequest& request, std::unique_ptr<TStream>& body, std::string& error) {
    body.reset();
    if (!TCurlLibrary::Ready()) {
        error = "The HTTP library cannot be started";
        return false;
    }
    auto url = ParseUrl(request.url, error);
    if (!url) return false;
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        error = "The HTTP library cannot be started";
        return false;
    }
    CURL* c = curl.get();
    TTransfer t{&request, TBodySpool(request.limits.memoryBytes)};
    char curlError[CURL_ERROR_SIZE] = {};
    // The parsed address: "user:password@host" names the host, and the login
    // goes to it alone (libcurl drops it on a redirect to another host or port).
    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, request.limits.maxRedirects);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.limits.connectTimeoutMs);
    // Bytes per second, averaged over the whole period.
    const long seconds = std::max(1L, request.limits.lowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, (request.limits.lowSpeedBytes + seconds - 1) / seconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    // An announced length past the cap is refused before the body comes; an
    // error status ends the transfer before its body is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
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
    curl_off_t connected = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
    if (t.unkept) {
        error = t.spool.Error();
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        error = "the image passes " + std::to_string(request.maxBytes) + " bytes";
    } else if (t.stopped) {
        error = "loading was stopped";
    } else if (rc == CURLE_OPERATION_TIMEDOUT && connected == 0) {
        error = "time-out: no connection within " + std::to_string(request.limits.connectTimeoutMs) + " ms";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        error = "time-out: the server sent less than " + std::to_string(request.limits.lowSpeedBytes) +
                " bytes in " + std::to_string(seconds) + " s";
    } else if (rc == CURLE_HTTP_RETURNED_ERROR || (rc == CURLE_OK && status >= 400)) {
        error = "the server answered with status " + std::to_string(status);
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        error = std::string("only \"http://\" addresses are loaded (") + (curlError[0] ? curlError : "") + ")";
    } else if (rc != CURLE_OK) {
        error = curlError[0] ? curlError : curl_easy_strerror(rc);
    } else {
        body = t.spool.Finish();
        return true;
    }
    return false;
}

} // namespace sx
