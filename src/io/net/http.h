#pragma once
// One HTTP GET (libcurl). Only "http://", also for redirects; the transfer
// ends on a slow or refused connection, an error status or a body past the
// cap, each with a message naming the cause. A long body goes to an unnamed
// temporary file rather than into memory.
#include "platform/streams.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

// Limits of the loader (tests make them short).
struct THttpLimits {
    long connectTimeoutMs = 10000;
    // Fewer than lowSpeedBytes in lowSpeedSeconds (also while waiting for
    // the answer) ends the transfer: a byte now and then keeps nothing alive.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 30;
    long maxRedirects = 5;
    // The body's bytes held in memory; a longer body goes, with them, to an
    // unnamed temporary file.
    int64_t memoryBytes = int64_t(64) << 20;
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

// An address as libcurl's parser reads it; a user name and password in it
// go to the named host only.
struct THttpAddress {
    std::string user, host;
    int port = 80;
    std::string path; // with its query
};
// False with a message when the address is no "http://" one (any case), has
// no "/" after the host, or does not parse.
bool ParseHttpAddress(const std::string& url, THttpAddress& address, std::string& error);

// The body of a successful GET (status below 400), positioned at its start;
// false with a message.
bool HttpGet(const THttpRequest& request, std::unique_ptr<TStream>& body, std::string& error);

// True for a name that starts with a scheme and "://" ("http://", "HTTPS://",
// "file://"): an address, which only the HTTP loader takes.
bool IsAddress(const std::string& name);
// The name as titles and messages show it: an address without the password
// of its login ("http://ann@host/a.png"); any other name as it is.
std::string AddressWithoutPassword(const std::string& name);

} // namespace sx
