#pragma once
// The export dialog: copy, save or mail a chart as a picture (one page entry
// per registered picture format), as a native chart file or as series data.
// TPlotExportFormBase works on any panel; TPlotExportForm adds what only a
// chart has (the data page, the native chart file). The layout is
// exportdialog.ui; file dialogs, modal runs and messages go through their
// hooks so tests can answer them.
#include "chart/base/plotutils.h"
#include "chartedit/export/exportformat.h"
#include "ui_exportdialog.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;
class TCustomPlotPanel;
class TMemoryStream;

class TPlotExportFormBase : public QDialog, public Ui::PlotExportForm {
    Q_OBJECT
public:
    explicit TPlotExportFormBase(QWidget* parent = nullptr);
    ~TPlotExportFormBase() override;

    // Set before showing: becomes ExportPanel when the form shows.
    TCustomPlotPanel* Tag = nullptr;
    TCustomPlotPanel* ExportPanel = nullptr;
    double AspectRatio = 0;
    // Mutes the aspect coupling while the form sets the sizes itself.
    bool Updating = false;
    std::string NativeExtension = "plot";
    std::string NativeFilter = "PlotChart files (*.plot)|*.plot";
    std::string MailSubject = "PlotChart";
    static constexpr const char* DataFilter =
        "Space delimited text files|*.txt|Tab delimited text files|*.txt|Comma delimited text files|*.csv|"
        "Custom delimited text files|*.txt|XML files|*.xml|HTML files|*.htm|Microsoft Excel files|*.xls";

    // The picture save dialog's filter, rebuilt at every show.
    const std::string& PictureFilter() const { return FPictureFilter; }
    // The format instances of this show, in LBFormat's order.
    const std::vector<std::unique_ptr<TPlotExportFormat>>& Formats() const { return FFormats; }
    TPlotExportFormat* SelectedFormat() const;

    // The delimiter CBDelim and ECustom choose.
    char SelectedDelimiter() const;
    // The data save dialog's entry for the current choice.
    int DataFilterIndex() const;
    // The extension (without dot) of that entry.
    std::string DataExtension() const;

    // ---- Handlers (public for the tests)
    void FormShow();
    void LBFormatClick();
    void EWidthChange();
    void EHeightChange();
    void EnableButtons();
    void RGTextClick();
    void CBDelimChange();
    void BCopyClick();
    void BSaveClick();
    void BSendClick();
    void UpdateFileSize();

    // ---- What a chart dialog does differently
    // The data exporter of the data page's choices; none here.
    virtual std::unique_ptr<TPlotExportData> CreateDataExporter();
    // Writes the native file (replacing an existing one only when written).
    virtual void SaveNativeFile(const std::string& fileName, bool includeData);
    virtual bool HasSeries() const { return false; }
    // The native form of the panel in memory.
    virtual std::unique_ptr<TMemoryStream> NativeStream();
    // Hides the data page and the data box of the native page.
    virtual void PrepareDataPage();

protected:
    void showEvent(QShowEvent* event) override;
    bool NativeTextForm() const { return CBNativeFormat->currentIndex() == 1; }
    // 0 Text, 1 XML, 2 HTML, 3 Excel.
    int DataFormat() const;
    void SetDataFormat(int index);

private:
    // Writes the current page's export to fileName (as Save does).
    void SaveCurrentPage(const std::string& fileName);
    void SavePicture(const std::string& fileName);
    void SaveData(const std::string& fileName);
    // Runs a click: an exception is shown as an error box, the cursor reset.
    template <typename F> void Guarded(F&& f);

    std::vector<std::unique_ptr<TPlotExportFormat>> FFormats;
    std::string FPictureFilter;
};

// The dialog of a chart: data page and native chart file.
class TPlotExportForm : public TPlotExportFormBase {
    Q_OBJECT
public:
    explicit TPlotExportForm(QWidget* parent = nullptr) : TPlotExportFormBase(parent) {}
    std::unique_ptr<TPlotExportData> CreateDataExporter() override;
    void SaveNativeFile(const std::string& fileName, bool includeData) override;
    bool HasSeries() const override;
    std::unique_ptr<TMemoryStream> NativeStream() override;
    void PrepareDataPage() override;

private:
    // CBSeries' entries after "(all)".
    std::vector<std::pair<std::string, TChartSeries*>> FSeriesList;
};

} // namespace sx
