/*
 * Holds the helpers the chart's property dialogs share. The Show functions build a dialog, and
 * RunEditor places it over the owner's window, runs it modally and frees it. Other helpers load
 * pictures, with metafiles tried before the image reader, or embed editor forms in tabs and
 * enlarge the containers around them. The rest asks questions, moves list items and translates
 * between cursor numbers and names.
 */
#include "chartedit/dialogs/editorutils.h"

#include "chart/base/chartmessages.h"
#include "chart/base/drawsettings.h"
#include "chart/base/plotutils.h"
#include "chart/panel/plotshape.h"
#include "chartedit/dialogs/brushdialog.h"
#include "chartedit/dialogs/fonteditor.h"
#include "chartedit/dialogs/gradienteditor.h"
#include "chartedit/dialogs/pendialog.h"
#include "chartedit/dialogs/shadoweditor.h"
#include "chartedit/dialogs/shapeeditor.h"
#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "io/dialogs/filedialogs.h"
#include "io/imagingio.h"
#include "io/metafile/metafile.h"
#include "io/metafile/records.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "qtglue/canvas.h"
#include "qtglue/dialoghooks.h"
#include "qtglue/pxrender_qt.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

// For a widget that is itself a window this is the widget, so a form may be passed as well as a
// control on it.
QWidget* EditorOwnerForm(QWidget* component) {
    if (!component) return nullptr;
    return component->window();
}

void PrepareEditorDialog(QDialog* dialog, QWidget* owner) {
    QWidget* form = EditorOwnerForm(owner);
    // setParent replaces the window flags, so Qt::Dialog is passed along; without it the dialog
    // would turn into a child drawn inside the form.
    if (form && dialog->parentWidget() != form) dialog->setParent(form, Qt::Dialog);
    dialog->setWindowFlag(Qt::Dialog);
    const QRect around = form ? form->frameGeometry()
                              : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                                : QRect(0, 0, 800, 600));
    // Lays centre on centre: a form at (100, 100) of 800 x 600 has its centre at (499, 399), a 300
    // x 200 dialog at (149, 99), so the dialog goes to (350, 300).
    dialog->move(around.center() - dialog->rect().center());
}

namespace {

// Owns the dialog, which is freed on return or when the run raises. Deleting it also takes it out
// of its Qt parent's children, so the parent does not free it again. The edited object only has to
// outlive this call.
template <class Dialog> bool RunEditor(std::unique_ptr<Dialog> dialog, QWidget* owner) {
    PrepareEditorDialog(dialog.get(), owner);
    return RunModalDialog(dialog.get()) == QDialog::Accepted;
}

} // namespace

bool ShowPenEditor(QWidget* owner, TPen& pen, bool hideColor) {
    auto dialog = std::make_unique<TPenDialog>(nullptr, &pen);
    if (hideColor) dialog->BColor->hide();
    return RunEditor(std::move(dialog), owner);
}

bool ShowGradientEditor(QWidget* owner, TCustomPlotGradient& gradient, bool noEndColor, bool hideVisible) {
    auto dialog = std::make_unique<TPlotGradientEditor>();
    dialog->Tag = &gradient;
    dialog->NoEndColor = noEndColor;
    if (noEndColor) SetControlsVisible(false, {dialog->BEnd, dialog->BSwap});
    if (hideVisible) dialog->CBVisible->hide();
    return RunEditor(std::move(dialog), owner);
}

bool ShowShadowEditor(QWidget* owner, TPlotShadow& shadow) {
    auto dialog = std::make_unique<TPlotShadowEditor>();
    dialog->Tag = &shadow;
    dialog->BOK->show();
    return RunEditor(std::move(dialog), owner);
}

bool ShowBrushEditor(QWidget* owner, TChartBrush& brush) {
    return RunEditor(std::make_unique<TBrushDialog>(nullptr, &brush), owner);
}

bool ShowFontDialog(QWidget* owner, TFont& font) {
    // QFont wants a point size above zero, so a size of 0 or less is shown as 1.
    QFont chosen(QString::fromStdString(font.Name()), std::max(1, font.Size()));
    chosen.setBold(font.Style().Contains(fsBold));
    chosen.setItalic(font.Style().Contains(fsItalic));
    chosen.setUnderline(font.Style().Contains(fsUnderline));
    chosen.setStrikeOut(font.Style().Contains(fsStrikeOut));
    QColor colour = QColorOf(ColorToRGB(font.Color()));
    if (!RunFontDialog(EditorOwnerForm(owner), chosen, colour)) return false;
    font.SetName(chosen.family().toStdString());
    // pointSize() is -1 for a font measured in pixels; the old size then stays.
    if (chosen.pointSize() > 0) font.SetSize(chosen.pointSize());
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    font.SetStyle(style);
    font.SetColor(TColor(colour.red() | (colour.green() << 8) | (colour.blue() << 16)));
    return true;
}

// An empty string means the dialog was cancelled.
std::string BrowsePictureFile(QWidget* owner) {
    TFileDialogRequest request;
    request.Filter = QString::fromStdString(BuildFilter(false));
    return RunOpenFileDialog(EditorOwnerForm(owner), request) ? request.FileName.toStdString() : std::string();
}

// Reads into a local bitmap and sets the picture last, so a failure raises EInOutError with the
// picture unchanged. An aborted read counts as a failure, and so does a bitmap without width or
// height; when the reader gives no text, the message names the file.
void LoadPictureFile(TPicture& picture, const std::string& fileName) {
    TPxBitmap bitmap;
    TImagingIO io;
    io.AttachPxBitmap(&bitmap);
    io.LoadFromFile(fileName);
    // The reader does not raise for a file it cannot decode: it says why.
    if (io.Aborting || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        throw EInOutError(io.LastError().empty() ? "Cannot read " + fileName : io.LastError());
    picture.SetImage(PxBitmapToQImage(bitmap));
}

namespace {

// A placeable WMF or an EMF, by its first bytes: the kinds that carry their
// own size.
bool StartsAsMetafile(const uint8_t* b, int64_t n) {
    // Puts the bytes together lowest first, so 01 00 00 00 gives 1 whatever the byte order of the
    // machine.
    const auto le32 = [b](int at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    };
    if (n >= 4 && le32(0) == metafile::WmfPlaceableKey) return true;
    // An EMF starts with record type 1 and has its signature at bytes 40 to 43, hence the 44
    // bytes. The count is tested first, as a short file fills only part of the buffer.
    return n >= 44 && le32(0) == 1 && std::memcmp(b + 40, " EMF", 4) == 0;
}

// The file's bytes when it is a metafile of a size the players take; empty
// otherwise, or when it cannot be read (the image reader then says why).
std::vector<uint8_t> MetafileBytes(const std::string& fileName) {
    try {
        TFileStream in(fileName, TFileStream::fmOpenRead);
        uint8_t head[44];
        if (!StartsAsMetafile(head, in.Read(head, sizeof head))) return {};
        const int64_t size = in.Seek(0, TSeekOrigin::End);
        // Checked before the buffer is allocated, so an empty or oversized file costs no memory.
        if (size <= 0 || uint64_t(size) > metafile::MaxMetafileBytes) return {};
        std::vector<uint8_t> bytes(size_t(size), 0);
        in.Seek(0, TSeekOrigin::Beginning);
        if (in.Read(bytes.data(), size) != size) return {};
        return bytes;
    } catch (const EStreamError&) {
        return {};
    }
}

} // namespace

void LoadGraphicFile(TPicture& picture, const std::string& fileName) {
    // An empty result sends the file straight to the image reader. A metafile whose content raises
    // EReadError ends up there too, so the caller hears of a failure only from LoadPictureFile.
    if (std::vector<uint8_t> bytes = MetafileBytes(fileName); !bytes.empty()) {
        try {
            picture.SetMetafile(TMetafile::FromFile(std::move(bytes)));
            return;
        } catch (const EReadError&) {
            // the image reader gives its own verdict below
        }
    }
    LoadPictureFile(picture, fileName);
}

// A picture with a graphic is only cleared; an empty one is loaded. The file goes into a local
// picture first, so when the load raises, the exception reaches the caller with the old picture
// untouched.
void TogglePicture(QWidget* owner, TPicture& picture) {
    if (picture.HasGraphic()) {
        picture.Clear();
        return;
    }
    const std::string file = BrowsePictureFile(owner);
    if (file.empty()) return;
    TPicture loaded;
    LoadGraphicFile(loaded, file);
    picture.Assign(loaded);
    picture.Changed();
}

namespace {

// Passes Esc on to the parent of the widget it watches.
class TPassEscape : public QObject {
public:
    using QObject::QObject;
    // An embedded QDialog would answer Esc by rejecting itself and vanish from its page. Returning
    // true keeps the key from the form, and as the event is ignored, Qt offers it to the parent,
    // so the outer dialog can close instead. Other keys pass through unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Cancel) && !(key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier))
            return false;
        // Stopped here but not taken: the application hands it to the parent.
        key->ignore();
        return true;
    }
};

// Follows nested layouts, since a widget in an inner layout still has the same parent widget.
// Layouts that belong to child widgets are not searched.
bool LayoutHolds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && LayoutHolds(item->layout(), w))) return true;
    }
    return false;
}

// Placed by coordinates in its parent; a tab control's or a scroll area's
// own parts are placed by them.
bool PlacedByHand(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || qobject_cast<const QTabWidget*>(parent) ||
        qobject_cast<const QAbstractScrollArea*>(parent))
        return false;
    return !parent->layout() || !LayoutHolds(parent->layout(), w);
}

} // namespace

namespace {

// The widgets that only hold others: forms, their pages and hosts, group
// boxes and tab controls, as against controls and framed views.
bool HoldsOthers(const QWidget* w) {
    // A plain QFrame is a container, but its subclasses, such as labels and list views, are
    // controls; comparing the meta object tells them apart where qobject_cast would accept both.
    if (qobject_cast<const QFrame*>(w)) return w->metaObject() == &QFrame::staticMetaObject;
    return !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QAbstractSpinBox*>(w) &&
           !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QLineEdit*>(w) &&
           !qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QTabBar*>(w) &&
           !qobject_cast<const QProgressBar*>(w);
}

// Works in two steps: a widget without a layout first gets a minimum size that covers its
// children, then a widget placed by hand is resized to its minimum. Both steps use expandedTo, so
// nothing shrinks.
void GrowOne(QWidget* w) {
    if (!w->layout() && !qobject_cast<QTabWidget*>(w)) {
        // Its children stay where they were placed, so it holds all of them.
        QRect extent;
        // right() is the last pixel inside, so + 5 leaves 4 free: a child at x 10 and 100 wide
        // ends at 109, and the minimum width becomes 114.
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) extent |= child->geometry();
        if (!extent.isEmpty())
            w->setMinimumSize(w->minimumSize().expandedTo(QSize(extent.right() + 5, extent.bottom() + 5)));
    }
    if (!PlacedByHand(w)) return;
    QSize need = w->minimumSize();
    if (w->minimumSizeHint().isValid()) need = need.expandedTo(w->minimumSizeHint());
    w->resize(w->size().expandedTo(need));
}

// Deepest first, so that each container sees its children's final size.
void GrowPlacedContents(QWidget* w) {
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) GrowPlacedContents(child);
    if (HoldsOthers(w)) GrowOne(w);
}

} // namespace

// Climbs from the inside out, so each container measures children that have already grown. It
// stops below the window, which is not resized.
void GrowPlacedContainers(QWidget* w) {
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (HoldsOthers(w)) GrowOne(w);
}

// Turns a form into a child of parent that fills its layout. The parent must have a box layout or
// none, as Qt does not accept a second layout on a widget.
void EmbedForm(QWidget* form, QWidget* parent, const QMargins& margins) {
    form->setParent(parent, Qt::Widget);
    form->setWindowFlags(Qt::Widget);
    // The filter is a child of the form and is freed with it.
    form->installEventFilter(new TPassEscape(form));
    // Before the form enters the layout, so that its minimum size already covers the hand-placed
    // contents when the size hint is asked for below.
    GrowPlacedContents(form);
    auto* layout = qobject_cast<QBoxLayout*>(parent->layout());
    if (!layout) layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margins);
    layout->addWidget(form);
    // A host placed by coordinates takes the form's own size; the rest grow
    // as far as they must.
    if (PlacedByHand(parent) && layout->sizeHint().isValid()) parent->resize(parent->size().expandedTo(layout->sizeHint()));
    GrowPlacedContainers(parent);
    form->show();
}

void EmbedEditorForm(QWidget* form, QWidget* parent, TObject* tag) {
    (void)tag; // each form keeps its subject in its own typed Tag
    // Half the difference in height, at most 4: a form of 196 in a tab of 200 starts at 2, one of
    // 180 at 4. The heights are read before embedding changes them.
    const int top = std::min(4, std::abs(parent->height() - form->height()) / 2);
    // Filling the tab from there on, as it grows with its page.
    EmbedForm(form, parent, QMargins(4, top, 4, 4));
}

// The tab is the editor's Qt parent and frees it; the caller only borrows the returned pointer.
TPlotShadowEditor* CreateShadowEditor(QWidget* tab) {
    auto* editor = new TPlotShadowEditor(tab);
    EmbedEditorForm(editor, tab, nullptr);
    return editor;
}

TPlotFontEditor* CreateFontEditor(QWidget* tab) {
    auto* editor = new TPlotFontEditor(tab);
    EmbedEditorForm(editor, tab, nullptr);
    return editor;
}

// Only creates the form and sets its subject; the caller embeds or shows it, and owner frees it
// unless it is given another parent.
TFormPlotShape* CreateShapeEditor(QWidget* owner, TPlotCustomShape* shape) {
    auto* form = new TFormPlotShape(owner);
    form->Tag = shape;
    return form;
}

// Lends the pages of a shape form to another tab control. The form stays alive as a hidden child
// of host, because it still runs the controls on those pages.
TFormPlotShape* EmbedShapeEditor(QTabWidget* host, TPlotCustomShape* shape) {
    auto* form = new TFormPlotShape(host);
    form->setWindowFlags(Qt::Widget);
    form->hide();
    form->Tag = shape;
    while (form->PageControl1->count() > 0) {
        // Page 0 each time, since removing a tab moves the others down. removeTab does not delete
        // the page, and addTab gives it to host; the title must be read before it goes.
        QWidget* page = form->PageControl1->widget(0);
        const QString title = form->PageControl1->tabText(0);
        form->PageControl1->removeTab(0);
        host->addTab(page, title);
    }
    host->setCurrentIndex(0);
    GrowPlacedContainers(host);
    form->RefreshControls(shape);
    ApplyControlHook(form);
    return form;
}

void SetControlsVisible(bool visible, const std::vector<QWidget*>& controls) {
    for (QWidget* c : controls) c->setVisible(visible);
}

// Override cursors form a stack, so all of them are popped to show the normal cursor over the
// message. They are not set again afterwards.
bool ConfirmQuestion(const std::string& message, QWidget* control) {
    (void)control; // the message box places itself
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    // No answer but Yes counts as consent.
    return MessageDlg(message, TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
}

bool ConfirmDelete(const std::string& name, QWidget* control) {
    return ConfirmQuestion(ChartMessage(msgDeleteItem, {name}), control);
}

void AddValueFormats(std::vector<std::string>& list) {
    for (const char* f : {"#,##0.###", "0", "0.0", "0.#", "#.#", "#,##0.00;(#,##0.00)", "00e-0", "#.0 \"x10\" E+0",
                          "#.# x10E-#"})
        list.emplace_back(f);
}

// Appends to the entries the combo box already has.
void AddValueFormats(QComboBox* combo) {
    std::vector<std::string> list;
    AddValueFormats(list);
    for (const std::string& f : list) combo->addItem(QString::fromStdString(f));
}

bool LoadArrowBitmaps(QImage& up, QImage& down) {
    // Both loads run before the results are combined, so a missing up arrow does not keep the down
    // arrow from loading.
    const bool a = LoadResourceBitmap(up, "PLOTARROWUP", "");
    const bool b = LoadResourceBitmap(down, "PLOTARROWDOWN", "");
    return a && b;
}

// The rows are collected first and the copies added in ascending order, which keeps the order of
// the items. Removal then runs from the last row back: with rows 1 and 3, taking 1 first would
// turn 3 into 2. takeItem gives up ownership, hence the delete.
void MoveSelectedItems(QListWidget* source, QListWidget* target) {
    std::vector<int> rows;
    for (int i = 0; i < source->count(); ++i)
        if (source->item(i)->isSelected()) rows.push_back(i);
    for (int r : rows) target->addItem(source->item(r)->clone());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete source->takeItem(*it);
}

// Moves the items themselves, in order. The two lists must differ, or the count would not reach
// zero.
void MoveAllItems(QListWidget* source, QListWidget* target) {
    while (source->count() > 0) target->addItem(source->takeItem(0));
}

// ---- Cursors

namespace {

struct TCursorIdent {
    TCursor Cursor;
    const char* Ident;
};

// Searched from the front by value or by name and not indexed, so the numbers may have gaps, as
// between -4 and -6.
constexpr TCursorIdent kCursors[] = {
    {0, "crDefault"},     {-1, "crNone"},       {-2, "crArrow"},     {-3, "crCross"},      {-4, "crIBeam"},
    {-6, "crSizeNESW"},   {-7, "crSizeNS"},     {-8, "crSizeNWSE"},  {-9, "crSizeWE"},     {-10, "crUpArrow"},
    {-11, "crHourGlass"}, {-12, "crDrag"},      {-13, "crNoDrop"},   {-14, "crHSplit"},    {-15, "crVSplit"},
    {-16, "crMultiDrag"}, {-17, "crSQLWait"},   {-18, "crNo"},       {-19, "crAppStart"},  {-20, "crHelp"},
    {-21, "crHandPoint"}, {-22, "crSizeAll"},
};

constexpr const char* kPlotHand = "crPlotHand";

bool SameText(const std::string& a, const char* b) {
    const std::string bs(b);
    // The length test comes first, because std::equal reads as many characters from bs as a has.
    // The casts keep tolower away from negative values, for which it is undefined.
    return a.size() == bs.size() && std::equal(a.begin(), a.end(), bs.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Ignores case, and leaves cursor untouched when the name is unknown.
bool CursorFromIdent(const std::string& ident, TCursor& cursor) {
    if (SameText(ident, kPlotHand)) {
        cursor = crPlotHand;
        return true;
    }
    for (const TCursorIdent& c : kCursors)
        if (SameText(ident, c.Ident)) {
            cursor = c.Cursor;
            return true;
        }
    return false;
}

// Takes the name without its prefix: "Arrow" is looked up as "crArrow" and gives -2, while
// "crArrow" would become "crcrArrow" and give the default.
TCursor CursorFromName(TCursor defaultCursor, const std::string& name) {
    TCursor cursor = defaultCursor;
    return CursorFromIdent("cr" + name, cursor) ? cursor : defaultCursor;
}

// The reverse of CursorFromIdent; an unknown number leaves ident as it was.
bool CursorToIdentEx(TCursor cursor, std::string& ident) {
    if (cursor == crPlotHand) {
        ident = kPlotHand;
        return true;
    }
    for (const TCursorIdent& c : kCursors)
        if (c.Cursor == cursor) {
            ident = c.Ident;
            return true;
        }
    return false;
}

// Expects a full identifier: "crHandPoint" gives "HandPoint", but "Cross" without its prefix also
// starts with these letters and would give "oss".
std::string StripCursorPrefix(const std::string& ident) {
    return ident.size() >= 2 && (ident[0] == 'c' || ident[0] == 'C') && (ident[1] == 'r' || ident[1] == 'R')
               ? ident.substr(2)
               : ident;
}

void FillCursorCombo(QComboBox* combo, TCursor cursor) {
    combo->setUpdatesEnabled(false);
    // Filling the list must not look like the user's choice, so signals are held back. The earlier
    // state is kept, since the caller may have blocked them already.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    QStringList names;
    for (const TCursorIdent& c : kCursors) names << QString::fromStdString(StripCursorPrefix(c.Ident));
    names << QString::fromStdString(StripCursorPrefix(kPlotHand));
    names.sort();
    combo->addItems(names);
    std::string ident;
    // The names were sorted, so the row is found by its text and not by its place in kCursors. An
    // unknown cursor leaves nothing selected.
    combo->setCurrentIndex(CursorToIdentEx(cursor, ident)
                               ? combo->findText(QString::fromStdString(StripCursorPrefix(ident)))
                               : -1);
    combo->blockSignals(blocked);
    combo->setUpdatesEnabled(true);
}

} // namespace sx
