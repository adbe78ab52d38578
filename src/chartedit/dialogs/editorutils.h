#pragma once
// Routines every chart editor shares: making and showing the property
// dialogs, embedding an editor form in a tab, confirmations, the value
// format list, moving list items and cursor names.
#include "chart/base/chartmath.h"
#include "chart/base/plotutils.h"

#include <QImage>

#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QListWidget;
class QMargins;
class QTabWidget;
class QWidget;

namespace sx {

class TObject;
class TPen;
class TChartBrush;
class TCustomPlotGradient;
class TPlotShadow;
class TFont;
class TPicture;
class TPlotCustomShape;
class TPlotShadowEditor;
class TPlotFontEditor;
class TFormPlotShape;

// The window a control sits in, or the widget itself.
QWidget* EditorOwnerForm(QWidget* component);
// Parents dialog to the owner's window (centred on it; on the screen
// without one) as a dialog with a border.
void PrepareEditorDialog(QDialog* dialog, QWidget* owner);

// The modal dialogs; true when closed with OK. They run through the dialog
// runner of qtglue/dialoghooks.h and are freed on every path.
bool ShowPenEditor(QWidget* owner, TPen& pen, bool hideColor = false);
bool ShowGradientEditor(QWidget* owner, TCustomPlotGradient& gradient, bool noEndColor = false,
                        bool hideVisible = false);
bool ShowShadowEditor(QWidget* owner, TPlotShadow& shadow);
bool ShowBrushEditor(QWidget* owner, TChartBrush& brush);
// The font dialog preset with the font; the choice is copied back on OK.
bool ShowFontDialog(QWidget* owner, TFont& font);

// The picture open dialog: the file chosen, empty when cancelled.
std::string BrowsePictureFile(QWidget* owner);
// Reads a picture file through the workbench's reader; a file that cannot
// be read raises with the reader's message and leaves picture as it was.
void LoadPictureFile(TPicture& picture, const std::string& fileName);
// The same, but a placeable WMF or an EMF stays a metafile: it is drawn from
// its records at whatever size the picture is shown, and saved as it came.
void LoadGraphicFile(TPicture& picture, const std::string& fileName);
// A picture with a graphic is cleared; otherwise a file is browsed and read
// (LoadGraphicFile).
void TogglePicture(QWidget* owner, TPicture& picture);

// Makes form a borderless part of parent, in parent's layout (made when
// missing, with these margins) at the form's own size hint: the containers
// placed by coordinates in it and around it grow to hold what they hold.
// Esc pressed in the form goes on to the window around it, as a page in a
// tab has no way out of its own: the window closes as its Close button does.
void EmbedForm(QWidget* form, QWidget* parent, const QMargins& margins);
// From w up to its window, each container without a layout holds its
// children where they were placed, and each container placed by coordinates
// grows to the size its contents need.
void GrowPlacedContainers(QWidget* w);
// EmbedForm at left 4 and top min(4, |parent height - form height| div 2)
// with tag as its subject.
void EmbedEditorForm(QWidget* form, QWidget* parent, TObject* tag);
TPlotShadowEditor* CreateShadowEditor(QWidget* tab);
TPlotFontEditor* CreateFontEditor(QWidget* tab);
TFormPlotShape* CreateShapeEditor(QWidget* owner, TPlotCustomShape* shape);
// A framed-shape editor whose tabs move into host; host's first tab becomes
// current.
TFormPlotShape* EmbedShapeEditor(QTabWidget* host, TPlotCustomShape* shape);

void SetControlsVisible(bool visible, const std::vector<QWidget*>& controls);

// Yes/No; true for Yes. The screen cursor returns to the default first.
bool ConfirmQuestion(const std::string& message, QWidget* control = nullptr);
// "Delete %s ?" with the name.
bool ConfirmDelete(const std::string& name, QWidget* control = nullptr);

// The number formats the editors offer, in their order.
void AddValueFormats(std::vector<std::string>& list);
void AddValueFormats(QComboBox* combo);

// The pictures "PLOTARROWUP" and "PLOTARROWDOWN".
bool LoadArrowBitmaps(QImage& up, QImage& down);

// Appends the selected items of source (text and data) to target in order,
// then removes them from source.
void MoveSelectedItems(QListWidget* source, QListWidget* target);
// Appends every item of source to target and empties source.
void MoveAllItems(QListWidget* source, QListWidget* target);

// ---- Cursors, by the class library's identifiers ("crDefault" = 0 down to
// "crSizeAll" = -22) and the chart's own hand "crPlotHand" (plotutils.h,
// which shows them: ShowCursorNumber).
using TCursor = int;
constexpr TCursor crDefault = 0;

bool CursorFromIdent(const std::string& ident, TCursor& cursor);
// "cr" + name, or the default when no cursor has that name.
TCursor CursorFromName(TCursor defaultCursor, const std::string& name);
bool CursorToIdentEx(TCursor cursor, std::string& ident);
std::string StripCursorPrefix(const std::string& ident);
// Every identifier without its "cr", sorted; the cursor's entry selected
// (none for a cursor without an identifier).
void FillCursorCombo(QComboBox* combo, TCursor cursor);

} // namespace sx
