#pragma once
// An image window's picture from an "http://" address: the transfer runs on
// an I/O thread, the frame's progress bar follows it, Esc in the frame stops
// it, and the window opens only when the image has arrived.
#include "core/pxbitmap.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace sx {

class TImagingIO;
class TMainForm;

// True for a name that starts with "http://" in any letter case.
bool IsHttpAddress(const QString& name);

class TAddressLoad : public QObject {
public:
    // Starts the load; the object deletes itself once it has ended (the
    // window opened or the message shown).
    TAddressLoad(TMainForm& form, const QString& url);
    // Stops a load still running and waits for its thread.
    ~TAddressLoad() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // From the I/O thread to this object's thread, unless it is going.
    void Post(std::function<void()> call);
    void Finished();

    TMainForm& FForm;
    QString FUrl;
    TPxBitmap FImage;
    std::mutex FPostLock;
    bool FGoing = false; // under FPostLock
    std::unique_ptr<TImagingIO> FIO;
};

} // namespace sx
