/*
 * Thin front over the view's own file component and processor: settings and file calls go straight
 * to the object that holds them, and this class keeps no copy.
 */
#include "view/imaging.h"

#include "core/imagingproc.h"
#include "io/imagingio.h"

namespace sx {

TImaging::TImaging(QWidget* parent) : TImagingView(parent) {
    // The getters create their component on the first call, so both exist and are attached to the
    // view before any caller asks for them.
    GetOwnIO();
    GetOwnProc();
    GetOwnProc()->SetAutoUndo(true);
}

TImaging::~TImaging() = default;

bool TImaging::GetAutoUndo() { return GetOwnProc()->GetAutoUndo(); }
void TImaging::SetAutoUndo(bool value) { GetOwnProc()->SetAutoUndo(value); }
bool TImaging::GetStreamHeaders() { return GetOwnIO()->StreamHeaders; }
void TImaging::SetStreamHeaders(bool value) { GetOwnIO()->StreamHeaders = value; }
TIOParamsVals& TImaging::IOParams() { return GetOwnIO()->Params; }

void TImaging::LoadFromFile(const std::string& fileName) { GetOwnIO()->LoadFromFile(fileName); }
void TImaging::SaveToFile(const std::string& fileName) { GetOwnIO()->SaveToFile(fileName); }
void TImaging::ReadParamsFromFile(const std::string& fileName) { GetOwnIO()->ReadParamsFromFile(fileName); }
void TImaging::ReadParamsFromStream(TStream& stream) { GetOwnIO()->ReadParamsFromStream(stream); }

void TImaging::ReadParamsFromFileFormat(const std::string& fileName, TPxFileFormatId format) {
    GetOwnIO()->ReadParamsFromFileFormat(fileName, format);
}

void TImaging::ReadParamsFromStreamFormat(TStream& stream, TPxFileFormatId format) {
    GetOwnIO()->ReadParamsFromStreamFormat(stream, format);
}

void TImaging::Assign(TImaging* source) {
    // With a null source the parameters stay as they are, while the base call still runs and fills
    // the image with the background colour.
    if (source) GetOwnIO()->AssignParamsFrom(*source->GetOwnIO());
    TImagingView::Assign(static_cast<TImagingView*>(source));
}

void TImaging::Assign(TImagingIO* source) {
    if (source) GetOwnIO()->AssignParamsFrom(*source);
}

} // namespace sx
