#pragma once
// The commands of a chart window: copy, save, print, print preview,
// background colour, zoom reset, legend and the chart editor, as actions of
// the window (their keys work inside it only) and its pop-up menu; the
// chart's right click opens the menu and its double click the editor. The
// histogram window and the chart windows share them.
#include <QObject>
#include <QPoint>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QColorDialog;
class QDialog;
class QFileDialog;
class QMenu;
class QWidget;

namespace sx {

class TChart;
class TChartEditor;
class TChartPreviewer;

// One action, in the pop-up menu's order; a row with the name "-" is a
// separator. An action with no command ("Action1") shows disabled.
struct TChartActionDef {
    enum TPicture { None, Save };
    std::string_view name;
    std::string_view caption;
    std::string_view shortcut;
    TPicture picture = None;
};
const std::vector<TChartActionDef>& ChartActionTable();

// What the save command can write, in the order of its dialog's filters.
enum class TChartSaveKind { Wmf, Emf, Bmp, Png, Native };

class TChartCommands : public QObject {
public:
    // The actions go on window; runDialog runs the dialogs the commands open
    // (the frame's, so that tests answer them).
    // With suffixFollowsType the name decides what is written: a typed
    // extension of one of saveKinds chooses that kind, and any other name
    // gets the extension of the type chosen in the save dialog. Without it
    // (the histogram window) the type chosen decides, and a name typed
    // without an extension gets the one of the last save's type.
    TChartCommands(QWidget* window, TChart* chart, std::function<int(QDialog*)> runDialog,
                   std::vector<TChartSaveKind> saveKinds, bool suffixFollowsType = false);
    ~TChartCommands() override;

    QMenu* Popup1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    std::unique_ptr<TChartPreviewer> ChartPreviewer1;
    std::unique_ptr<TChartEditor> ChartEditor1;

    QAction* Action(const std::string& name) const;

    void ACopyExecute();
    void ASaveExecute();
    void APrintExecute();
    void APreviewExecute();
    void AChartEditExecute();
    void ABackgroundExecute();
    void AZoom100Execute();
    void ALegendExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A command's failure is shown and leaves the window open.
    void Run(const std::string& name);

    QWidget* FWindow;
    TChart* FChart;
    std::function<int(QDialog*)> FRunDialog;
    std::vector<TChartSaveKind> FSaveKinds;
    bool FNameDecides;
    std::map<std::string, QAction*> FActions;
    std::map<std::string, std::function<void()>> FHandlers;
    QPoint FRightPress{-100, -100}; // where the right button went down
};

} // namespace sx
