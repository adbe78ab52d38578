#pragma once
// The scanner layer over SANE. The SANE library and its backends run in a
// helper process per operation (io/scan/scanhelper.h), never in ours: a
// backend that crashes, hangs or stops sending ends that process, and the
// operation returns false with "the scanner stopped responding" after the
// params' response time-out. Each operation returns success, leaving the
// reason in the params' FLastMessage (SANE's status text where SANE gave one).
#include "core/pxprogress.h"
#include "io/scan/twainparams.h"

#include <functional>
#include <string>
#include <vector>

namespace sx {

class TPxBitmap;
class TIOParamsVals;

// One page of a feeder scan in multi-image mode. The handler takes the
// bitmap (it may keep its contents); params comes holding the page's fields
// (resolution, size, depth), and the handler may name a record of its own
// that they then go into.
using TPxAcquireArrival = std::function<void(TPxBitmap& bitmap, TIOParamsVals*& params)>;

// Every device SANE lists; false when SANE is absent or the helper failed.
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
// set. Aborting also stops a device that sends nothing: its helper is
// killed when the scan has not stopped a second later, and at once when the
// device has not yet answered a request (opening it, its options). True when
// an image was transferred.
bool TWainAcquire(TPxBitmap& bitmap, bool multiImage, TPxTWainParams& params, TPxProgressRec& progress,
                  TIOParamsVals& ioParams, const TPxAcquireArrival& arrived);

} // namespace sx
