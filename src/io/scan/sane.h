#pragma once
// The scanner layer over SANE: every SANE call lives in sane.cpp and each
// operation returns success, leaving the SANE status text in the params'
// FLastMessage. A device is opened per operation and closed at its end; the
// library stays initialised while a TPxTWainParams holds it.
#include "core/pxprogress.h"
#include "io/scan/twainparams.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sx {

class TPxBitmap;
class TIOParamsVals;

// sane_init until the last holder lets go; false Ok() when SANE is absent.
struct TSaneSession {
    TSaneSession();
    ~TSaneSession();
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;
    bool Ok() const { return FOk; }

private:
    bool FOk = false;
};
// The process's session, made when nobody holds one.
std::shared_ptr<TSaneSession> SaneSession();

// One page of a feeder scan in multi-image mode. The handler takes the
// bitmap (it may keep its contents); params comes holding the page's fields
// (resolution, size, depth), and the handler may name a record of its own
// that they then go into.
using TPxAcquireArrival = std::function<void(TPxBitmap& bitmap, TIOParamsVals*& params)>;

// Every device SANE lists; false when SANE is absent.
bool TWainEnumSources(std::vector<TPxScanSource>& list, TPxTWainParams& params);
// Offers the sources to ScanSourceChooser; true and the chosen device name
// when one was chosen.
bool TWainSelectSource(std::string& name, TPxTWainParams& params);
// Opens the source, writes the changed settings first when `apply` is set,
// and reads the capabilities back. Without `apply` the lists' change flags
// are cleared.
bool TWainReadCapabilities(TPxTWainParams& params, bool apply);
// One acquisition. Single mode: the page goes into bitmap and ioParams only
// when the whole scan succeeded (a cancelled or failed scan leaves both as
// they were). Multi-image mode: every feeder page goes to `arrived` in a
// bitmap of its own until the device has no more documents or Aborting is
// set. True when an image was transferred.
bool TWainAcquire(TPxBitmap& bitmap, bool multiImage, TPxTWainParams& params, TPxProgressRec& progress,
                  TIOParamsVals& ioParams, const TPxAcquireArrival& arrived);
// Lets go of the SANE library.
void TWainReleaseShared(TPxTWainParams& params);

} // namespace sx
