#pragma once
// TScanHelper: the scanner helper process (seltrix-sane, beside this
// program) of one scanner operation, spoken to over a socket
// (io/scan/scanwire.h). The helper and any process its backend starts form a
// process group of their own, which ends with the operation: asked to end,
// and killed when it does not end in time. The helper also dies with the
// thread that started it, so a program killed in the middle of a scan leaves
// none behind; that thread is the one that ends it.
//
// Silence past the time-out, a helper that dies and a message that makes no
// sense are all the same to the caller: the group is killed at once and
// Failed() holds "the scanner stopped responding". Nothing here waits
// without a limit.
#include "io/scan/scanwire.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace sx {

extern const char* const kScannerStoppedResponding;
// SANE's text for a cancelled operation, also when the helper is ended for it.
extern const char* const kScanCancelled;

// A message from the helper: its kind and the fields after the kind byte.
struct TScanMessage {
    scanwire::TKind kind{};
    std::vector<uint8_t> body;
    scanwire::TWireReader Reader() const { return {body.data(), body.size()}; }
};

class TScanHelper {
public:
    // `timeout`: the longest the helper may stay silent while an answer is due.
    explicit TScanHelper(std::chrono::milliseconds timeout);
    ~TScanHelper();
    TScanHelper(const TScanHelper&) = delete;
    TScanHelper& operator=(const TScanHelper&) = delete;

    // Starts the helper and waits for its Ready, whose status (SANE's
    // initialisation) goes into `initStatus`. False, with Message(), when it
    // cannot be started or does not answer.
    // Start and Call stop waiting for the answer as soon as *aborting is set:
    // the helper is then killed, and Message() is kScanCancelled.
    bool Start(scanwire::TStatus& initStatus, const std::atomic<bool>* aborting = nullptr);
    bool Send(scanwire::TWireWriter& request);
    // Send, then the one answer, which must be of the kind expected.
    bool Call(scanwire::TWireWriter& request, scanwire::TKind expected, TScanMessage& reply,
              const std::atomic<bool>* aborting = nullptr);

    enum class TWait { Message, Failed, Aborting };
    // The next message, waiting at most `within` (the time-out when zero).
    // Aborting as soon as *aborting is set: nothing is then read or changed.
    TWait Receive(TScanMessage& message, const std::atomic<bool>* aborting = nullptr,
                  std::chrono::milliseconds within = std::chrono::milliseconds(0));

    // Closes the socket, which asks the helper to end, gives it `grace` and
    // then kills the group. Nothing when it is not running.
    void Stop(std::chrono::milliseconds grace);
    // Kills the group at once and fails with the message.
    void Fail(const std::string& message);

    bool Running() const { return FPid > 0; }
    bool Failed() const { return FFailed; }
    const std::string& Message() const { return FMessage; }

    // Where the helper is looked for: beside the running program.
    static std::string HelperPath();

private:
    // A whole message from the front of the buffer; false when none is there
    // yet. A length out of bounds fails the helper.
    bool TakeMessage(TScanMessage& message);
    // The answer due: false when the helper failed or *aborting was set.
    bool Answer(TScanMessage& message, const std::atomic<bool>* aborting);
    void EndProcess(std::chrono::milliseconds grace);

    std::chrono::milliseconds FTimeout;
    int FFd = -1;
    int FPid = 0;
    std::vector<uint8_t> FBuffer;
    bool FFailed = false;
    std::string FMessage;
};

} // namespace sx
