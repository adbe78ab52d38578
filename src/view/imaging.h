#pragma once
// The all-in-one view: an image view that owns its file component and its
// processor from the start and republishes their common settings, so that
// one object loads, shows, processes and saves an image.
#include "io/formats.h"
#include "view/imagingview.h"

#include <string>

namespace sx {

class TIOParamsVals;
class TStream;

// No meta-object of its own: it adds no signals or slots.
class TImaging : public TImagingView {
public:
    explicit TImaging(QWidget* parent = nullptr);
    ~TImaging() override;

    bool GetAutoUndo();
    void SetAutoUndo(bool value);
    bool GetStreamHeaders();
    void SetStreamHeaders(bool value);
    TIOParamsVals& IOParams();

    // File operations of the own file component.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);
    virtual void ReadParamsFromFile(const std::string& fileName);
    virtual void ReadParamsFromStream(TStream& stream);
    virtual void ReadParamsFromFileFormat(const std::string& fileName, TPxFileFormatId format);
    virtual void ReadParamsFromStreamFormat(TStream& stream, TPxFileFormatId format);

    // From another all-in-one view: its parameters, then the image,
    // background and resolution. From a file component: the parameters only.
    void Assign(TImaging* source);
    void Assign(TImagingIO* source);
    using TImagingView::Assign;
};

} // namespace sx
