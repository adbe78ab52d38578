#include "app/addressload.h"

#include "app/childwin.h"
#include "app/mainform.h"
#include "io/imagingio.h"
#include "platform/messages.h"
#include "qtglue/filenames.h"
#include "view/imagingview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>

namespace sx {

bool IsHttpAddress(const QString& name) { return name.startsWith("http://", Qt::CaseInsensitive); }

TAddressLoad::TAddressLoad(TMainForm& form, const QString& url)
    : QObject(&form), FForm(form), FUrl(url), FIO(std::make_unique<TImagingIO>()) {
    // A bitmap of its own as the target: the component hands the whole
    // transfer and decoding to one of its workers.
    FIO->AttachPxBitmap(&FImage);
    FIO->FAsyncMode = true;
    FIO->OnProgress = [this](void*, int per) {
        if (per < 100) Post([this, per] { FForm.SetProgress(per); });
    };
    FIO->OnFinishWork = [this](TImagingIO*) { Post([this] { Finished(); }); };
    qApp->installEventFilter(this);
    FForm.SetStatusText(0, "Loading " + FileNameCaption(url) + " (Esc stops)");
    FIO->LoadFromURL(FileNameToBytes(url));
}

TAddressLoad::~TAddressLoad() {
    {
        std::lock_guard<std::mutex> lock(FPostLock);
        FGoing = true;
    }
    qApp->removeEventFilter(this);
    FIO->WaitForThreads(true);
}

void TAddressLoad::Post(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(FPostLock);
    if (!FGoing) QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool TAddressLoad::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == &FForm) FIO->Aborting = true;
    }
    return false;
}

void TAddressLoad::Finished() {
    // No window opens under a running filter: it waits for the run's end.
    if (FForm.Busy()) {
        QTimer::singleShot(100, this, [this] { Finished(); });
        return;
    }
    qApp->removeEventFilter(this);
    // The worker ends right after the finish notice.
    FIO->WaitForThreads(false);
    FForm.SetProgress(0);
    FForm.SetStatusText(0, QString());
    deleteLater();
    const std::string shown = FileNameCaption(FUrl).toStdString();
    if (FIO->Aborting) {
        ShowError(FIO->LastError().empty() ? "Cannot load \"" + shown + "\"" : FIO->LastError());
        return;
    }
    // As for a file: no window of 0 x 0 pixels.
    if (FImage.GetWidth() <= 0 || FImage.GetHeight() <= 0) {
        ShowError("The file holds no image: " + shown);
        return;
    }
    TMDIChild* child = FForm.OpenImageWindow(FUrl, true);
    child->TakeImage(FImage, *FIO);
    // The window fits the image as one opened from a file does.
    if (QMdiSubWindow* sub = FForm.MdiArea()->activeSubWindow(); sub && sub->widget() == child) {
        sub->resize(sub->size() - child->size() + child->ViewExtent());
        const QSize room = FForm.MdiArea()->viewport()->size();
        sub->resize(std::min(sub->width(), room.width()), std::min(sub->height(), room.height()));
    }
    child->Modified = false;
    FForm.UpdateMenuItems();
}

} // namespace sx
