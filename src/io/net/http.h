#pragma once
// One HTTP GET into memory (libcurl). Only "http://", also for redirects; the
// transfer ends on a stalled or refused connection, an error status or a body
// past the cap, each with a message naming the cause.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sx {

// Limits of the loader (tests make them short).
struct THttpLimits {
    long connectTimeoutMs = 10000;
    long stallTimeoutMs = 30000; // no byte for this long ends the transfer
    long maxRedirects = 5;
};

struct THttpRequest {
    std::string url;
    // Only the proxy sees the credentials; an empty address means no proxy
    // at all, whatever the environment says.
    std::string proxyAddress, proxyUser, proxyPassword;
    THttpLimits limits;
    int64_t maxBytes = 0;
    // Called while the transfer runs with the bytes so far and the length
    // (0 while unknown); returning false stops it.
    std::function<bool(int64_t received, int64_t total)> progress;
};

// An address split as the loader takes it: "http://" (any case), the host up
// to the first "/", an optional ":port" (80 when it is no number), the path
// from that "/". False when the scheme is not http or there is no "/".
struct THttpAddress {
    std::string host;
    int port = 80;
    std::string path;
};
bool SplitHttpAddress(const std::string& url, THttpAddress& address);

// The body of a successful GET (status below 400); false with a message.
bool HttpGet(const THttpRequest& request, std::vector<uint8_t>& body, std::string& error);

} // namespace sx
