#include "app/startup.h"

#include "io/procimageio.h"
#include "platform/qt/qtbitmap.h"
#include "platform/qt/qthooks.h"

namespace sx {

void InitLibraries() {
    InstallLocaleDecimalSeparator();
    InstallQtBitmapFactory();
    // Before the first processor: its result files and reference images.
    InstallProcessorImageIO();
}

} // namespace sx
