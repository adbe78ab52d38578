#include "app/startup.h"

#include "io/procimageio.h"
#include "io/quant/quantizer.h"
#include "qtglue/qtbitmap.h"
#include "qtglue/metafilepainter.h"
#include "qtglue/qtclipboard.h"
#include "qtglue/qthooks.h"
#include "view/dialogwords.h"
#include "view/imagingview.h"

namespace sx {

void InitLibraries() {
    InstallLocaleDecimalSeparator();
    InstallQtBitmapFactory();
    InstallQtClipboard();
    // Metafile imports draw their records with it.
    InstallMetafilePainter();
    // The screen's resolution and metrics, before any file sets a view's DPI.
    ReadScreenMetrics();
    // Before the first processor: its result files and reference images.
    InstallProcessorImageIO();
    // Palette conversion and colour reduction build their palettes with it.
    InstallPxQuantizer();
    // The library's dialogs read their captions from the words.
    FillDialogWords();
}

} // namespace sx
