/*
 * Gathers the start-up registrations of the chart editors in one call: the compiled-in pictures
 * come first, then the pages, the forms and the function editors.
 */
#include "chartedit/charteditinit.h"

#include "chartedit/pages/pointereditor.h"
#include "chartedit/pages/typeforms.h"
#include "chartedit/editorform.h"
#include "chartedit/pages/functioneditor.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace.
static void InitChartEditResources() { Q_INIT_RESOURCE(chartedit); }

namespace sx {

void InitChartEditLibrary() {
    InitChartEditResources();
    RegisterPointerAndLinePages();
    RegisterBarPieShapeForms();
    RegisterEditorForm();
    RegisterFunctionEditors();
}

} // namespace sx
