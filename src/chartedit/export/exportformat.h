#pragma once
// Picture formats of the export dialog. Each format is a class registered in
// a process-wide list; the dialog makes one instance of every registered
// class each time it shows. Two exist: the bitmap (in any pixel format,
// reached by nearest colour so that probes stay exact) and the metafile
// (enhanced or not).
#include "core/pxtypes.h"
#include "core/tbitmap.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;

namespace sx {

class TCustomPlotPanel;
class TStream;

// The palette of a paletted export format: black and white (1 bit); the
// sixteen standard colours clBlack .. clWhite (4 bits); those sixteen, a
// 6 x 6 x 6 cube and 24 grays (8 bits). Empty for the other formats.
std::vector<TRGBTriple> ExportPalette(TPixelFormat format);
// A copy of a 24-bit bitmap in format, each pixel the palette's nearest
// colour (squared distance, the lowest index on ties) or its top bits at 15
// and 16 bits; pfDevice means 24 bits. The copy is a plain memory bitmap.
std::unique_ptr<TBitmap> ConvertToPixelFormat(TBitmap& source, TPixelFormat format);

class TPlotExportFormat {
public:
    virtual ~TPlotExportFormat();

    // 1-based index of the format's first entry in the picture save filter.
    int FilterIndex = 0;
    // Picture size in pixels; 0 means the panel's.
    int Height = 0;
    TCustomPlotPanel* Panel = nullptr;
    int Width = 0;

    virtual void CopyToClipboard() = 0;
    // The filter entry to preselect.
    virtual int GetFilterIndex() const { return FilterIndex; }
    // counter + 1 becomes FilterIndex and the new counter.
    virtual void AssignFilterIndex(int& counter) { FilterIndex = ++counter; }
    virtual std::string Description() const = 0;
    // Without the dot.
    virtual std::string FileExtension() const = 0;
    virtual std::string FileFilter() const = 0;
    virtual void WriteToStream(TStream& stream) = 0;
    // The options form, made on demand when create is set; none by default.
    virtual QWidget* Options(bool create = true);

protected:
    // The dialog embeds the form; whoever goes first deletes it.
    QPointer<QWidget> FOptions;
};

using TPlotExportFormatClass = std::function<std::unique_ptr<TPlotExportFormat>()>;
struct TExportFormatEntry {
    std::string Name;
    TPlotExportFormatClass Create;
};

// Adds a class by name (again: replaces it in place) / removes it.
void RegisterExportFormat(const std::string& name, TPlotExportFormatClass create);
void UnregisterExportFormat(const std::string& name);
// The registered classes in registration order; the bitmap and metafile
// formats are registered on first use.
const std::vector<TExportFormatEntry>& ExportFormatRegistry();

// Both raise Exception "Panel property is not set in Export format" without
// a panel, make the options form, replace a zero size by the panel's, then
// copy, or write the file whole before it replaces an older one.
void CopyFormat(TPlotExportFormat& format);
void SaveFormatToFile(TPlotExportFormat& format, const std::string& fileName);

class TBMPOptions : public QWidget {
    Q_OBJECT
public:
    explicit TBMPOptions(QWidget* parent = nullptr);
    QCheckBox* CBMono;
    QComboBox* CBColors;

protected:
    void showEvent(QShowEvent* event) override;
};

class TBMPExportFormat : public TPlotExportFormat {
public:
    void CopyToClipboard() override;
    std::string Description() const override { return "as &Bitmap"; }
    std::string FileExtension() const override { return "bmp"; }
    std::string FileFilter() const override { return "Bitmaps (*.bmp)|*.bmp"; }
    void WriteToStream(TStream& stream) override;
    QWidget* Options(bool create = true) override;
    // The format the options choose (the panel's solid 3D forces 24 bits).
    TPixelFormat ChosenFormat();
    // The picture in the chosen format.
    std::unique_ptr<TBitmap> Bitmap();
};

class TEMFOptions : public QWidget {
    Q_OBJECT
public:
    explicit TEMFOptions(QWidget* parent = nullptr);
    QCheckBox* CBEnhanced;
};

class TEMFExportFormat : public TPlotExportFormat {
public:
    void CopyToClipboard() override;
    // Two entries: enhanced, then Windows metafiles.
    void AssignFilterIndex(int& counter) override { FilterIndex = ++counter, ++counter; }
    int GetFilterIndex() const override { return Enhanced() ? FilterIndex : FilterIndex + 1; }
    std::string Description() const override { return "as &Metafile"; }
    std::string FileExtension() const override { return Enhanced() ? "emf" : "wmf"; }
    std::string FileFilter() const override { return "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf"; }
    void WriteToStream(TStream& stream) override;
    QWidget* Options(bool create = true) override;
    // Enhanced until the options form exists, then as it is ticked.
    bool Enhanced() const;
};

// There is no help folder on this platform: always empty.
std::string HelpFilePath(const std::string& helpFile);

} // namespace sx
