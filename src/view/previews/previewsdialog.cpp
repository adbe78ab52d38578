/*
 * Builds and runs the preview dialog: a source view, a result view and one tab per row of the page
 * table. A control's handler writes Params and, while the lock button is down, runs the page again
 * on the result view, which first goes back to its unprocessed copy. Zooming, scrolling or
 * changing the page rebuilds that copy from what the source view shows. OK runs the same page
 * operation on the full source picture in place. ControlsReady silences handlers while code fills
 * the controls, FRefreshing stops view changes from starting a refresh inside a refresh, and
 * FActivated holds refreshes back until the first show has set up the form.
 */
#include "view/previews/previewsdialog.h"

#include "core/colour/colourmodels.h"
#include "core/effects/userfilter.h"
#include "core/imagingproc.h"
#include "core/pxbitmap.h"
#include "core/resample/fastlinear.h"
#include "core/util/dialogwords.h"
#include "core/util/numbers.h"
#include "platform/messages.h"
#include "platform/numtext.h"
#include "qtglue/pxrender_qt.h"
#include "view/controls/histogrambox.h"
#include "view/controls/hsvbox.h"
#include "view/controls/rulerbox.h"
#include "view/dialogwordtext.h"
#include "view/imagingview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sx {

namespace {

// An up-down beside an edit: a press steps the edit's number within the range.
class TUpDown : public QWidget {
public:
    // The buttons know nothing of the parameters: they only rewrite the edit's text, and the
    // edit's textChanged handler does the rest. The number is clamped before and after the step,
    // so with range 0 to 100 and step 10 a typed 250 goes to 100 on up and to 90 on down. Text
    // that is no number counts as 0.
    TUpDown(QLineEdit* edit, int min, int max, int step, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int sign : {1, -1}) {
            auto* b = new QToolButton(this);
            b->setArrowType(sign > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFixedSize(16, 11);
            b->setAutoRepeat(true);
            layout->addWidget(b);
            connect(b, &QToolButton::clicked, this, [=] {
                const int v = std::clamp(TypedInt(edit->text().toStdString(), 0), min, max);
                edit->setText(QString::number(std::clamp(v + sign * step, min, max)));
            });
        }
    }
};

QString Num(int v) { return QString::number(v); }
int Typed(const QLineEdit* e, int bad) { return TypedInt(e->text().toStdString(), bad); }

// The words of the form: a caption (or a hint) from a word with what
// comes before and after it.
struct TPreviewWordRow {
    // The widget's object name, by which SetLanguage finds it.
    const char* Name;
    int Index;
    // Text put around the word: group titles get a space on each side, many labels a colon or a
    // channel letter.
    const char* Before;
    const char* After;
};
// Several widgets may share one word, as Label10 and Label4 do with word 9, and differ in what
// follows it. The labels that show ruler positions (Label16, Label17, Label20 and Label21) have no
// row, since a caption would overwrite their numbers.
constexpr TPreviewWordRow kWords[] = {
    {"Label1", 1, "", ":"}, {"Label2", 2, "", ":"}, {"Button1", 3, "", ""}, {"Button2", 4, "", ""},
    {"Button3", 0, "", ""}, {"Label3", 7, "", ""}, {"Label22", 8, "", ":"}, {"Label10", 9, "", " (H):"},
    {"Label4", 9, "", " (H):"}, {"Label11", 10, "", " (S):"}, {"Label5", 10, "", " (S):"},
    {"Label12", 11, "", " (V):"}, {"Label13", 12, "", ":"}, {"Label14", 13, "", ":"}, {"Label6", 14, "", " (L):"},
    {"Label7", 15, "", " (R):"}, {"Label8", 16, "", " (G):"}, {"Label9", 17, "", " (B):"},
    {"GroupBox1", 18, " ", " "}, {"GroupBox3", 19, " ", " "}, {"Label15", 20, "", ""}, {"Button4", 21, "", ""},
    {"Button5", 22, "", ""}, {"Label19", 23, "", ""}, {"Label18", 24, "", ""}, {"SpeedButton3", 25, "", ""},
    {"GroupBox4", 26, " ", " "}, {"GroupBox2", 28, " ", " "}, {"Label27", 29, "", ":"}, {"Label32", 29, "", ":"},
    {"Label28", 30, "", ":"}, {"Label33", 30, "", ":"}, {"Label23", 31, "", ":"}, {"Label29", 31, "", ":"},
    {"Label24", 32, "", ":"}, {"Label30", 32, "", ":"}, {"Label26", 33, "", ":"}, {"Label25", 34, "", " (%):"},
    {"GroupBox5", 35, " ", " "}, {"Label31", 36, "", ":"}, {"GroupBox6", 67, " ", " "}, {"Label34", 68, "", ""},
    {"Label35", 69, "", ""}, {"Label36", 70, "", ""}, {"CheckBox2", 71, "", ""}, {"GroupBox7", 73, " ", " "},
    {"Label37", 66, "", ":"}, {"Label38", 74, "", ":"}, {"LabelRotate", 79, "", ":"}, {"LabelFlip", 80, "", ""},
    {"SpeedButtonFlipHor", 81, "", ""}, {"SpeedButtonFlipVer", 82, "", ""}, {"GroupBox8", 84, " ", " "},
    {"Clear", 85, "", ""}, {"Button7", 86, "", ""}, {"CheckBox1", 41, "", ""},
};

// Check boxes, push buttons and tool buttons all come through the QAbstractButton case. A widget
// of another kind is left as it is.
void SetCaption(QWidget* w, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
}

// Texts are changed in place and the items stay, so check marks and the current row survive a
// change of language. Surplus texts or items are ignored.
void SetItems(QListWidget* list, const QStringList& items) {
    for (int i = 0; i < items.size() && i < list->count(); ++i) list->item(i)->setText(items[i]);
}

// Kernels and files raise (memory, a file that cannot be opened); a handler
// of the toolkit must not let that through, so the user is told instead.
template <class F>
bool Reported(F&& work) {
    // Only exceptions derived from std::exception are caught. The result lets a caller stop after
    // a failure: Button1Click keeps the dialog open and LoadFilter leaves its edits alone.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
        return false;
    }
}

// The order is relied on elsewhere: HistogramChannels casts the row number to a histogram kind,
// and RulerChanged takes rows 0 to 2 as red, green and blue and row 3 as all three.
constexpr const char* kChannels[] = {"Red", "Green", "Blue", "Gray"};
constexpr int kRulerHeight = 30;
constexpr int kPlotWidth = 290;  // 256 levels at the rulers' 1.1333 pixels each
constexpr int kGripRoom = 8;     // left of the plot: the rulers show 255 at their right edge

} // namespace

TfPreviews::TfPreviews(QWidget* parent) : QDialog(parent) {
    BuildForm();
    // The file choosers are replaceable function members, so a caller can supply a path without
    // opening a window. An empty string means that the user cancelled, and LoadFilter and
    // SaveFilter then do nothing.
    ChooseLoadFile = [](TfPreviews& d) {
        return QFileDialog::getOpenFileName(&d, d.LoadTitle, QString::fromStdString(d.FilterDirectory),
                                            "Filter (*.flt)");
    };
    ChooseSaveFile = [](TfPreviews& d) {
        // The dialog object is set up by hand because the default suffix is a property of it: a
        // name typed without an extension gets "flt".
        QFileDialog box(&d, d.SaveTitle, QString::fromStdString(d.FilterDirectory), "Filter (*.flt)");
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setDefaultSuffix("flt");
        return box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty() ? box.selectedFiles().front()
                                                                                 : QString();
    };
}

TfPreviews::~TfPreviews() {
    // The histogram lets go of the result view's processor before the view goes.
    HistogramBox1->SetAttachedImagingProc(nullptr);
    // Qt deletes the child widgets after this class's own members are gone. A view change reported
    // that late would run a handler that reads destroyed members.
    Imaging1->OnViewChange = nullptr;
}

// Creates the widgets and connects them; nothing is previewed yet. Tabs are made for all pages,
// and FormActivate later hides those outside the page set, so a tab's index stays Tag - 1 whatever
// is shown.
void TfPreviews::BuildForm() {
    setWindowTitle("Preview");
    auto* top = new QVBoxLayout(this);

    // The two views side by side.
    auto* views = new QHBoxLayout;
    // The view pointer is passed by reference, so the call fills the member itself. Equal stretch
    // factors give both columns the same width.
    auto column = [&](const char* label, const char* caption, TImagingView*& view, const char* name) {
        auto* c = new QVBoxLayout;
        auto* l = new QLabel(caption, this);
        l->setObjectName(label);
        view = new TImagingView(this);
        view->setObjectName(name);
        view->setMinimumSize(260, 200);
        c->addWidget(l);
        c->addWidget(view, 1);
        views->addLayout(c, 1);
    };
    column("Label1", "Source:", Imaging1, "Imaging1");
    column("Label2", "Result:", Imaging2, "Imaging2");
    top->addLayout(views, 1);
    Imaging1->SetMouseInteract({miZoom, miScroll});
    Imaging1->SetCursor(1782);
    // Zooming or scrolling the source changes what the preview must show, so it is rebuilt. The
    // refreshing flag keeps the dialog's own Fit calls from coming back here.
    Imaging1->OnViewChange = [this](void*, int) {
        if (FActivated && !FRefreshing) RefreshPreview();
    };
    Imaging2->SetCursor(1780);
    // The filter sits on the viewport because that widget receives the mouse events. It lets a
    // click on the result pick a colour or place the light or the lens.
    Imaging2->viewport()->installEventFilter(this);
    // The preview is a processed picture: no automatic undo steps, and the
    // unprocessed copy on the heap.
    TImagingProc* result = Imaging2->GetOwnProc();
    result->SetAutoUndo(false);
    result->SetUndoLocation(LocationMemory);
    Imaging1->GetOwnProc()->SetAutoUndo(false);

    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setCheckable(true);
    SpeedButton1->setText("Lock");
    SpeedButton1->setToolTip("Lock preview");
    Button3 = new QPushButton("&Preview", this);
    Button3->setObjectName("Button3");
    // In a QDialog a button with autoDefault takes over the Enter key when it has the focus. It is
    // switched off here and for the other buttons beside OK, so Enter keeps meaning OK.
    Button3->setAutoDefault(false);
    Button6 = new QPushButton("<<", this);
    Button6->setObjectName("Button6");
    Button6->setToolTip("Copy Result to Source");
    Button6->setAutoDefault(false);
    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    Button2->setAutoDefault(false);
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton1, Button3, Button6}) buttons->addWidget(w);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TfPreviews::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TfPreviews::Preview);
    connect(Button6, &QPushButton::clicked, this, &TfPreviews::Button6Click);
    // While locked, each change previews itself, so the Preview button is disabled. Pressing the
    // lock runs one preview at once to catch up with changes made before.
    connect(SpeedButton1, &QToolButton::toggled, this, [this](bool down) {
        Button3->setEnabled(!down);
        if (down && ControlsReady) Preview();
    });

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setTabPosition(QTabWidget::South);
    for (const TPreviewPage& p : PreviewPages()) PageControl1->addTab(BuildPage(p.Tag), p.Caption);
    top->addWidget(PageControl1);
    // Connected after the tabs are added, and ignored until FormActivate has run, since the first
    // addTab already makes a page current.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (FActivated) PageControl1Change();
    });
    resize(720, 600);
}

// Rows from the track and spin tables come first, then the switch adds what only this page has.
// The handlers that write parameters return while ControlsReady is false, and a new control's
// handler needs the same test, or a reset would come back through it.
QWidget* TfPreviews::BuildPage(TPreviewTag tag) {
    auto* page = new QWidget;
    page->setObjectName(QString("TabSheet%1").arg(int(tag)));
    auto* grid = new QGridLayout(page);
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(text, page);
        l->setObjectName(name);
        return l;
    };
    auto edit = [&](const char* name, int width = 50) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        e->setMaximumWidth(width);
        return e;
    };
    // Counts the table rows placed so far; the switch puts the page's own controls below them, or
    // beside them across that many rows.
    int row = 0;
    for (const TTrackRow& t : TrackRows()) {
        if (t.Page != tag) continue;
        auto* bar = new QSlider(Qt::Horizontal, page);
        bar->setObjectName(t.Track);
        bar->setRange(t.Min, t.Max);
        auto* e = edit(t.Edit);
        grid->addWidget(label(t.Label, ""), row, 0);
        grid->addWidget(bar, row, 1);
        grid->addWidget(e, row, 2);
        ++row;
        // The row is captured by reference, which is sound because the rows live in a constant
        // table that outlasts the dialog. Bar and edit call each other, and the circle ends
        // because Qt emits nothing when a value is set to what it already is.
        connect(bar, &QSlider::valueChanged, this, [this, &t](int v) { TrackChanged(t, v); });
        connect(e, &QLineEdit::textChanged, this, [this, &t] { TrackEditChanged(t); });
    }
    for (const TSpinRow& s : SpinRows()) {
        if (s.Page != tag) continue;
        auto* e = edit(s.Edit);
        grid->addWidget(label(s.Label, ""), row, 0);
        grid->addWidget(e, row, 1);
        // The up-down only edits the text of e, so a step and a typed number arrive at the same
        // SpinChanged.
        grid->addWidget(new TUpDown(e, s.Min, s.Max, s.Step, page), row, 2, Qt::AlignLeft);
        ++row;
        connect(e, &QLineEdit::textChanged, this, [this, &s] { SpinChanged(s); });
    }
    auto group = [&](const char* name) {
        auto* g = new QGroupBox(page);
        g->setObjectName(name);
        return g;
    };
    switch (tag) {
    case ptUserFilter: {
        auto* values = group("GroupBox1");
        auto* g = new QGridLayout(values);
        for (int i = 0; i < 10; ++i) {
            auto* e = edit(kUserFilterEdits[i], 44);
            auto* updown = new TUpDown(e, -100, 100, 1, page);
            if (i < 9) {
                // Tags run row by row; the edits are placed by them.
                g->addWidget(e, i / 3, 2 * (i % 3));
                // An edit and its up-down take two columns: index 5 lands in row 1, columns 4 and
                // 5.
                g->addWidget(updown, i / 3, 2 * (i % 3) + 1);
            } else {
                g->addWidget(label("Label15", "Divisor"), 3, 0, 1, 2);
                g->addWidget(e, 3, 2);
                g->addWidget(updown, 3, 3);
            }
            // One handler serves the ten edits; the index tells it which weight, and 9 is the
            // divisor.
            connect(e, &QLineEdit::textChanged, this, [this, i] { UserFilterEdited(i); });
        }
        auto* presets = group("GroupBox3");
        auto* p = new QVBoxLayout(presets);
        ListBox1 = new QListWidget(page);
        ListBox1->setObjectName("ListBox1");
        for (const TUserFilterPreset& f : UserFilterPresets()) ListBox1->addItem(f.Name);
        p->addWidget(ListBox1);
        // A click is used and not a change of row, so clicking the current preset again brings it
        // back after its weights were edited. It also keeps setCurrentRow in the reset from
        // loading a preset.
        connect(ListBox1, &QListWidget::itemClicked, this, [this] {
            const int i = ListBox1->currentRow();
            if (i < 0 || !ControlsReady) return;
            Params.Filter = UserFilterPresets()[static_cast<size_t>(i)].Filter;
            ShowUserFilter();
            PreviewWhenLocked(true);
        });
        auto* load = new QPushButton("Load", page);
        load->setObjectName("Button4");
        auto* save = new QPushButton("Save", page);
        save->setObjectName("Button5");
        connect(load, &QPushButton::clicked, this, &TfPreviews::LoadFilter);
        connect(save, &QPushButton::clicked, this, &TfPreviews::SaveFilter);
        grid->addWidget(values, 0, 0, 2, 1);
        grid->addWidget(presets, 0, 1, 2, 1);
        grid->addWidget(load, 0, 2);
        grid->addWidget(save, 1, 2);
        break;
    }
    case ptHSV: {
        HSVBox3 = new THSVBox(page);
        HSVBox3->setObjectName("HSVBox3");
        HSVBox1 = new THSVBox(page);
        HSVBox1->setObjectName("HSVBox1");
        for (THSVBox* b : {HSVBox3, HSVBox1}) {
            b->setFixedSize(110, 80);
            // Both boxes share one handler, because the sliders show the difference between them:
            // HSVBox3 is the base colour and HSVBox1 the new one.
            b->OnChange = [this](void*) { ColourDifference(); };
        }
        grid->addWidget(label("Label13", "Base color:"), 0, 3);
        grid->addWidget(HSVBox3, 1, 3, 2, 1);
        grid->addWidget(label("Label14", "New color:"), 0, 4);
        grid->addWidget(HSVBox1, 1, 4, 2, 1);
        break;
    }
    case ptEqualization: {
        auto* histogram = group("GroupBox4");
        auto* h = new QVBoxLayout(histogram);
        HistogramBox1 = new THistogramBox(histogram);
        HistogramBox1->setObjectName("HistogramBox1");
        HistogramBox1->SetLabels({});
        // One level every 1.13 pixels, as on the rulers.
        HistogramBox1->setFixedSize(kPlotWidth, 80);
        // Lets eventFilter move the rulers along when the layout moves or resizes the histogram.
        HistogramBox1->installEventFilter(this);
        RulerBox1 = new TRulerBox(histogram);
        RulerBox1->setObjectName("RulerBox1");
        RulerBox2 = new TRulerBox(histogram);
        RulerBox2->setObjectName("RulerBox2");
        for (TRulerBox* r : {RulerBox1, RulerBox2}) {
            // With this scale the 255 steps of the range take 255 * 1.1333 = 289 pixels, which
            // fits the plot width of 290, so a grip stands under the column of its level.
            r->SetDotPerUnit(1.1333333333333333);
            r->SetFrequency(16);
            r->SetLabelFreq(32);
            r->SetViewMax(255);
            r->SetGripsCount(2);
            r->setMinimumHeight(kRulerHeight);
            // The rulers share one handler, which tells threshold from equalisation by comparing
            // the sender.
            r->OnRulerPosChange = [this](void* sender, int grip) { RulerChanged(static_cast<TRulerBox*>(sender), grip); };
        }
        RulerBox2->SetRuler(false);
        RulerBox2->SetGripsDir(gdDown);
        // The threshold ruler is placed by hand under the histogram's plot.
        h->addWidget(HistogramBox1, 0, Qt::AlignLeft);
        // Neither ruler is in the layout. These 3 * 30 = 90 pixels are kept free for PlaceRulers
        // to put both of them in.
        h->addSpacing(3 * kRulerHeight);
        auto* numbers = new QGridLayout;
        numbers->addWidget(label("Label18", "Threshold"), 0, 0);
        numbers->addWidget(label("Label16", "0"), 0, 1);
        numbers->addWidget(label("Label17", "255"), 0, 2);
        numbers->addWidget(label("Label19", "Equalization"), 1, 0);
        numbers->addWidget(label("Label20", "0"), 1, 1);
        numbers->addWidget(label("Label21", "255"), 1, 2);
        h->addLayout(numbers);
        CheckListBox1 = new QListWidget(page);
        CheckListBox1->setObjectName("CheckListBox1");
        for (const char* c : kChannels) {
            auto* item = new QListWidgetItem(c, CheckListBox1);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(Qt::Unchecked);
        }
        CheckListBox1->setMaximumWidth(90);
        // itemChanged also fires when the reset sets the check marks from code. The test keeps
        // those calls out, and the reset sets the histogram kind itself.
        connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
            if (ControlsReady) HistogramChannels();
        });
        auto* equalize = new QToolButton(page);
        equalize->setObjectName("SpeedButton3");
        equalize->setText("Equalize");
        equalize->setCheckable(true);
        connect(equalize, &QToolButton::toggled, this, [this](bool down) {
            if (!ControlsReady) return;
            Params.Equalize = down;
            PreviewWhenLocked(true);
        });
        grid->addWidget(histogram, 0, 0, 2, 1);
        grid->addWidget(CheckListBox1, 0, 1);
        grid->addWidget(equalize, 1, 1);
        break;
    }
    case ptBumpMap: {
        auto* light = group("GroupBox2");
        auto* l = new QVBoxLayout(light);
        HSVBox2 = new THSVBox(light);
        HSVBox2->setObjectName("HSVBox2");
        HSVBox2->setFixedSize(110, 80);
        HSVBox2->OnChange = [this](void*) {
            if (!ControlsReady) return;
            const TRGBTriple c = CreateRGB(HSVBox2->Red(), HSVBox2->Green(), HSVBox2->Blue());
            // A change event that leaves the RGB value the same must not cost a preview, so the
            // old colour is compared before it is replaced.
            const bool changed = !(c == Params.BumpColour);
            Params.BumpColour = c;
            PreviewWhenLocked(changed);
        };
        l->addWidget(label("Label26", "Color:"));
        l->addWidget(HSVBox2);
        grid->addWidget(light, 0, 3, row, 1);
        break;
    }
    case ptLens: {
        auto* e = edit("Edit31");
        grid->addWidget(label("Label31", "Refraction:"), row, 0);
        grid->addWidget(e, row, 1);
        // The refraction is a double and does not fit the integer spin rows, so it is built here.
        // The edit counts in tenths above 1: one step is 0.1, 7 means 1.7, and unreadable text
        // reads as 0, which means 1.0.
        grid->addWidget(new TUpDown(e, 0, 32767, 1, page), row, 2, Qt::AlignLeft);
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            if (!ControlsReady) return;
            const double r = RefractionTyped(Typed(e, 0));
            const bool changed = r != Params.Refraction;
            Params.Refraction = r;
            PreviewWhenLocked(changed);
        });
        break;
    }
    case ptWave: {
        auto* box = new QCheckBox("Reflective", page);
        box->setObjectName("CheckBox2");
        grid->addWidget(box, row, 0, 1, 2);
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            if (!ControlsReady) return;
            Params.Reflective = on;
            PreviewWhenLocked(true);
        });
        break;
    }
    case ptMorphFilters: {
        ListBox2 = new QListWidget(page);
        ListBox2->setObjectName("ListBox2");
        // The row number is passed to MorphKernel as the filter number, so the items, and the
        // translated words in SetLanguage, must keep this order.
        ListBox2->addItems({"Maximum", "Minimum", "Opening", "Closing"});
        ListBox2->setMaximumHeight(80);
        grid->addWidget(label("Label37", "Filter:"), row, 0);
        grid->addWidget(ListBox2, row, 1, 1, 2);
        connect(ListBox2, &QListWidget::currentRowChanged, this, [this](int i) {
            // Qt reports row -1 when the list has no current item, which is no filter number.
            if (!ControlsReady || i < 0) return;
            const bool changed = i != Params.MorphFilter;
            Params.MorphFilter = i;
            PreviewWhenLocked(changed);
        });
        break;
    }
    case ptRotate: {
        auto* bar = new QSlider(Qt::Horizontal, page);
        bar->setObjectName("TrackBarRotate");
        // The slider counts hundredths of a degree: -18000 to 18000 is -180 to 180, and 9050 is
        // 90.5.
        bar->setRange(-18000, 18000);
        auto* e = edit("EditRotate", 70);
        grid->addWidget(label("LabelRotate", "Rotate:"), 0, 0);
        grid->addWidget(bar, 0, 1);
        grid->addWidget(e, 0, 2);
        connect(bar, &QSlider::valueChanged, this, [this, e](int position) {
            if (!ControlsReady) return;
            const double angle = position / 100.0;
            // The text is rewritten only when it means another angle. Someone typing 12.50 moves
            // the bar to 1250, which is 12.5 again, and the typed zero stays.
            if (StrToFloatAnySep(e->text().toStdString(), 0) != angle)
                e->setText(QString::fromStdString(FormatGeneral(angle, -4)));
            const bool changed = angle != Params.Angle;
            Params.Angle = angle;
            PreviewWhenLocked(changed);
        });
        connect(e, &QLineEdit::textChanged, this, [this, bar, e] {
            if (!ControlsReady) return;
            const double angle = StrToFloatAnySep(e->text().toStdString(), 0);
            if (angle != Params.Angle) bar->setValue(TruncInt(angle * 100));
        });
        grid->addWidget(label("LabelFlip", "Flip"), 1, 0);
        int column = 1;
        for (auto [name, caption] : {std::pair{"SpeedButtonFlipHor", "Horizontally"},
                                     std::pair{"SpeedButtonFlipVer", "Vertically"}}) {
            auto* b = new QToolButton(page);
            b->setObjectName(name);
            b->setText(caption);
            b->setCheckable(true);
            grid->addWidget(b, 1, column++);
            // column was already advanced in the line above, so 2 marks the first button, the
            // horizontal one. The value is kept in a constant because the handler runs long after
            // the loop.
            const bool horizontal = column == 2;
            connect(b, &QToolButton::toggled, this, [this, horizontal](bool down) {
                if (!ControlsReady) return;
                (horizontal ? Params.FlipHorizontally : Params.FlipVertically) = down;
                PreviewWhenLocked(true);
            });
        }
        break;
    }
    case ptFFT: {
        auto* region = group("GroupBox8");
        auto* r = new QGridLayout(region);
        ImagingView1 = new TImagingView(region);
        ImagingView1->setObjectName("ImagingView1");
        ImagingView1->setMinimumSize(150, 110);
        // Selection is switched on because the rectangle drawn on the spectrum is the zone that
        // gets cleared.
        ImagingView1->SetMouseInteract({miZoom, miSelect});
        ImagingProc2 = ImagingView1->GetOwnProc();
        ImagingProc2->SetAutoUndo(false);
        ProgressBar1 = new QProgressBar(region);
        ProgressBar1->setObjectName("ProgressBar1");
        ProgressBar1->setRange(0, 100);
        // BuildPreview hands this same handler to FFtImage, so the transforms and this processor
        // report to one bar. The percentage is clamped to the bar's range.
        ImagingProc2->OnProgress = [this](void*, int percent) { ProgressBar1->setValue(std::clamp(percent, 0, 100)); };
        auto* clear = new QPushButton("Clear", region);
        clear->setObjectName("Clear");
        auto* reset = new QPushButton("Reset", region);
        reset->setObjectName("Button7");
        r->addWidget(ImagingView1, 0, 0, 3, 1);
        r->addWidget(clear, 0, 1);
        r->addWidget(reset, 1, 1);
        r->addWidget(ProgressBar1, 3, 0, 1, 2);
        auto* gray = new QCheckBox("Gray scale", page);
        gray->setObjectName("CheckBox1");
        grid->addWidget(region, 0, 0);
        grid->addWidget(gray, 0, 1, Qt::AlignTop);
        connect(clear, &QPushButton::clicked, this, [this] {
            if (ControlsReady) ClearSpectrum();
        });
        // Dropping the selection removes the zone to clear, and the rebuilt preview then shows the
        // picture from the whole spectrum.
        connect(reset, &QPushButton::clicked, this, [this] {
            ImagingView1->DeselectAll();
            RefreshPreview();
        });
        connect(gray, &QCheckBox::toggled, this, [this](bool on) {
            if (!ControlsReady) return;
            Params.FftGray = on;
            // The check box changes what the transform is built from, so running the page again on
            // the old transform would not do. Marking the thumbnail stale makes the refresh build
            // a new one, whether or not the lock is down.
            FThumbnailStale = true;
            RefreshPreview();
        });
        break;
    }
    default:
        break;
    }
    // One row takes the spare height, so the controls above it stay together when the dialog
    // grows.
    grid->setRowStretch(std::max(row, 3), 1);
    return page;
}

// ---- What the processor sets.

void TfPreviews::SetLanguage(TMsgLanguage language) {
    setWindowTitle(DialogWordText(0, language));
    // A name without a widget is passed over, so a row in the table does not oblige the form to
    // have that control.
    for (const TPreviewWordRow& w : kWords)
        if (QWidget* c = Child<QWidget>(w.Name)) SetCaption(c, w.Before + DialogWordText(w.Index, language) + w.After);
    SpeedButton1->setToolTip(DialogWordText(5, language));
    Button6->setToolTip(DialogWordText(6, language));
    for (const TPreviewPage& p : PreviewPages())
        if (p.Word >= 0) PageControl1->setTabText(p.Tag - 1, DialogWordText(p.Word, language));
    SaveTitle = DialogWordText(89, language);
    LoadTitle = DialogWordText(88, language);
    SetItems(CheckListBox1, {DialogWordText(15, language), DialogWordText(16, language), DialogWordText(17, language),
                             DialogWordText(27, language)});
    SetItems(ListBox2, {DialogWordText(75, language), DialogWordText(76, language), DialogWordText(77, language),
                        DialogWordText(78, language)});
}

void TfPreviews::SetPreviewFont(const TPxFont& font) {
    // The application's font, as the library's other dialogs take it.
    QFont f = QApplication::font();
    // An empty name or a size of 0 keeps the application's own; bold and italic are taken in
    // either case.
    if (!font.Name.empty()) f.setFamily(QString::fromStdString(font.Name));
    if (font.Size > 0) f.setPointSize(font.Size);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    setFont(f);
}

// The record is only stored here. Progress hands it out while OK is running the operation.
void TfPreviews::SetProgress(TPxProgressEvent onProgress, void* sender) {
    ProgressRec = TPxProgressRec{std::move(onProgress), sender};
}

void TfPreviews::SetBackground(TColor colour) {
    Imaging1->SetBackground(colour);
    Imaging2->SetBackground(colour);
}

void TfPreviews::SetSourcePicture(TPxBitmap& picture) {
    Imaging1->GetPxBitmap()->Assign(picture);
    // The source gets the same 24-bit format that BuildPreview gives the preview, so a page
    // operation meets one pixel format in both.
    Imaging1->GetPxBitmap()->SetPixelFormat(Pixel24RGB);
    Imaging1->Update();
    // The spectrum still belongs to the previous picture, so the next preview must build it anew.
    FThumbnailStale = true;
}

// Source and result are one bitmap: OK processes it in place, so the result is there once RunModal
// has answered true.
TPxBitmap& TfPreviews::ResultPicture() { return *Imaging1->GetPxBitmap(); }

bool TfPreviews::RunModal() {
    int r;
    // OnExec takes the place of the modal loop. The form is shown first because showEvent runs
    // FormActivate, without which there are no defaults and no preview.
    if (OnExec) {
        show();
        r = OnExec(*this);
    } else {
        r = exec();
    }
    hide();
    return r == QDialog::Accepted;
}

void TfPreviews::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Setup runs at the first show only. The page set, start page, lock state and source picture
    // must therefore be in place before it.
    if (!FActivated) FormActivate();
}

// ---- Pages.

TPreviewTag TfPreviews::ActiveTag() const {
    const int i = PageControl1->currentIndex();
    return i >= 0 && PageControl1->isTabVisible(i) ? TPreviewTag(i + 1) : TPreviewTag(0);
}

QWidget* TfPreviews::Page(TPreviewTag tag) const { return PageControl1->widget(tag - 1); }

// The order matters: the tabs are chosen first because ResetPageParams works on the active page,
// and FActivated is set after Fit so that the view change it causes starts no refresh. The page
// change at the end then builds the first preview.
void TfPreviews::FormActivate() {
    ApplyWithProgress = false;
    ControlsReady = true;
    {
        const QSignalBlocker block(PageControl1);
        int first = -1;
        for (const TPreviewPage& p : PreviewPages()) {
            const bool shown = PageShown(PageSet, p);
            PageControl1->setTabVisible(p.Tag - 1, shown);
            if (shown && first < 0) first = p.Tag - 1;
        }
        // A start page wins over the first visible tab only if it is a tab and is shown; indexOf
        // answers -1 for a null or foreign widget.
        const int start = StartPage ? PageControl1->indexOf(StartPage) : -1;
        if (start >= 0 && PageControl1->isTabVisible(start)) first = start;
        if (first >= 0) PageControl1->setCurrentIndex(first);
    }
    ResetPageParams(true);
    {
        // With signals on, a preset lock would run a preview before there is any picture to run it
        // on. The handler's other task, disabling the Preview button, is therefore done by hand
        // below.
        const QSignalBlocker block(SpeedButton1);
        SpeedButton1->setChecked(LockPreview);
    }
    Button3->setEnabled(!LockPreview);
    HistogramBox1->SetAttachedImagingProc(Imaging2->GetOwnProc());
    Imaging1->Fit();
    FActivated = true;
    PageControl1Change();
}

// Gives the active page its defaults the first time it is visited. With all set, the marks of
// every page are dropped, so the others are reset when they are next opened, from the source as it
// is then.
void TfPreviews::ResetPageParams(bool all) {
    if (all) std::fill(std::begin(FPageInitialised), std::end(FPageInitialised), false);
    const TPreviewTag tag = ActiveTag();
    if (tag == 0 || FPageInitialised[tag - 1]) return;
    // From here the handlers return at once. Otherwise each control set below would write
    // parameters and, with the lock down, start a preview.
    ControlsReady = false;
    TPxBitmap& source = *Imaging1->GetPxBitmap();
    PreviewPage(tag).Reset(Params, source);
    for (const TTrackRow& t : TrackRows()) {
        if (t.Page != tag) continue;
        // Bar and edit are both set because the handlers that normally copy one to the other are
        // off.
        Child<QSlider>(t.Track)->setValue(Params.*t.Value);
        Child<QLineEdit>(t.Edit)->setText(Num(Params.*t.Value));
    }
    for (const TSpinRow& s : SpinRows())
        if (s.Page == tag) Child<QLineEdit>(s.Edit)->setText(Num(Params.*s.Value));
    switch (tag) {
    case ptUserFilter:
        // Row 0 is the preset that the page's Reset has just put into Params.
        ListBox1->setCurrentRow(0);
        ShowUserFilter();
        break;
    case ptEqualization:
        for (int i = 0; i < CheckListBox1->count(); ++i)
            CheckListBox1->item(i)->setCheckState(i == 3 ? Qt::Checked : Qt::Unchecked);
        // Set directly, since the check marks above did not reach HistogramChannels.
        HistogramBox1->SetHistogramKind({hkGray});
        for (TRulerBox* r : {RulerBox1, RulerBox2})
            for (int grip = 0; grip < 2; ++grip) {
                // Grip 0 is the low end and grip 1 the high end, the order RulerChanged depends
                // on.
                r->SetGripPosition(grip, grip == 0 ? 0 : 255);
                r->SetGripColor(grip, 0x808080);
                if (r == RulerBox1) r->SetGripShape(grip, 4);
            }
        for (const char* l : {"Label16", "Label20"}) Child<QLabel>(l)->setText("0");
        for (const char* l : {"Label17", "Label21"}) Child<QLabel>(l)->setText("255");
        Child<QToolButton>("SpeedButton3")->setChecked(false);
        break;
    case ptBumpMap:
        HSVBox2->SetColor(0xFFFFFF);
        break;
    case ptLens:
        Child<QLineEdit>("Edit31")->setText(Num(RefractionShown(Params.Refraction)));
        break;
    case ptWave:
        Child<QCheckBox>("CheckBox2")->setChecked(false);
        break;
    case ptMorphFilters:
        ListBox2->setCurrentRow(0);
        break;
    case ptRotate:
        Child<QSlider>("TrackBarRotate")->setValue(0);
        Child<QLineEdit>("EditRotate")->setText("0");
        Child<QToolButton>("SpeedButtonFlipHor")->setChecked(false);
        Child<QToolButton>("SpeedButtonFlipVer")->setChecked(false);
        break;
    case ptFFT:
        Child<QCheckBox>("CheckBox1")->setChecked(true);
        // The transform may have been built with the other gray setting, so it is renewed along
        // with the check box.
        FThumbnailStale = true;
        break;
    default:
        break;
    }
    // Marked only now, after parameters and controls agree.
    FPageInitialised[tag - 1] = true;
    ControlsReady = true;
}

// Pages measured in source pixels lose the zoom mode but keep the others, such as scrolling. The
// fit flag is set on a page change and cleared after an operation, so a preview does not refit the
// source each time.
void TfPreviews::SetSourceInteract(bool fit) {
    const TPreviewTag tag = ActiveTag();
    if (tag == 0) return;
    const TPxMouseInteract now = Imaging1->GetMouseInteract();
    if (PreviewPage(tag).SourceZooms) {
        Imaging1->SetMouseInteract(now | TPxMouseInteract{miZoom});
    } else {
        Imaging1->SetMouseInteract(now - TPxMouseInteract{miZoom});
        if (fit) Imaging1->Fit();
    }
}

void TfPreviews::PageControl1Change() {
    ResetPageParams(false);
    // Fit in the next call changes the source view. The flag keeps that from starting a refresh of
    // its own, so the page change costs one refresh and not two.
    FRefreshing = true;
    SetSourceInteract(true);
    FRefreshing = false;
    RefreshPreview();
}

// Rebuilds the preview from the source view, where Preview only runs the page again on the stored
// copy. Painting is locked so that the unprocessed stage is not seen, and the unlock is reached
// after a failure too, because Reported catches it.
void TfPreviews::RefreshPreview() {
    FRefreshing = true;
    Imaging2->LockUpdate();
    Reported([this] { BuildPreview(); });
    Imaging2->UnlockUpdate();
    if (ActiveTag() == ptEqualization) HistogramBox1->Update();
    FRefreshing = false;
}

void TfPreviews::BuildPreview() {
    // The source as its view shows it now.
    TViewGeometry g = Imaging1->Geometry();
    // g is a copy, so computing the areas here leaves the view's own geometry alone.
    g.ComputeDrawArea();
    g.ComputeVisibleArea();
    TPxBitmap& preview = *Imaging2->GetPxBitmap();
    // The preview has the size of the drawn part of the source, not of the whole picture, which
    // keeps the operations quick on large images. An empty view gives a size of 0 and the
    // rendering is skipped.
    preview.Allocate(std::max(g.DrawWidth, 0), std::max(g.DrawHeight, 0), Pixel24RGB);
    if (g.DrawWidth > 0 && g.DrawHeight > 0) {
        QImage shown(g.DrawWidth, g.DrawHeight, QImage::Format_BGR888);
        shown.fill(Qt::black);
        RenderToQImage(*Imaging1->GetPxBitmap(), shown, g.ScreenToBitmapXTable.data(), g.ScreenToBitmapYTable.data(),
                       nullptr, 0, 0, g.DestWidth, g.DestHeight, g.SourceX, g.SourceY, g.SourceWidth, g.SourceHeight,
                       false, true, 255, rfNone);
        // Copied line by line because QImage pads its lines to a multiple of 4 bytes; only the 3
        // bytes per pixel that carry the picture are taken.
        for (int y = 0; y < g.DrawHeight; ++y)
            std::copy_n(shown.constScanLine(y), 3 * g.DrawWidth, static_cast<uint8_t*>(preview.GetScanline(y)));
    }
    TImagingProc* result = Imaging2->GetOwnProc();
    result->ClearAllUndo();
    // The unprocessed picture becomes the only undo step, and Preview and ClearSpectrum call Undo
    // to return to it. It must be stored before ApplyPage changes the picture.
    result->PushUndo(UndoBitmap);
    if (!FFtImage) {
        FFtImage = std::make_unique<TPxFtImage>();
        FFtImage->OnProgress = ImagingProc2->OnProgress;
    }
    // The transform is skipped when the page set has no FFT page. Otherwise it is brought up to
    // date whatever page is active, so it is ready when the user gets there.
    if (FThumbnailStale && PageShown(PageSet, PreviewPage(ptFFT))) BuildThumbnailTransform();
    ApplyPage(*Imaging2);
}

// The spectrum works on a thumbnail whose longer side is 128.
void TfPreviews::BuildThumbnailTransform() {
    TPxBitmap& source = *Imaging1->GetPxBitmap();
    const int w = source.GetWidth(), h = source.GetHeight();
    // With an empty picture the stale mark stays set, so the next refresh tries again.
    if (w == 0 || h == 0) return;
    const int longer = std::max(w, h);
    TPxBitmap thumbnail;
    // 640 x 480 becomes 128 x 96. For 2000 x 10 the height would be 10 * 128 / 2000 = 0, so a
    // minimum of 1 keeps the thumbnail from being empty.
    thumbnail.Allocate(std::max(1, w * 128 / longer), std::max(1, h * 128 / longer), Pixel24RGB);
    FastLinearResampleIE(source, thumbnail, nullptr, nullptr);
    FFtImage->BuildFT(thumbnail, Params.FftGray ? 2 : 1);
    // Remembered because FftOnSource puts a full-size transform into the same object and needs
    // this side to scale the selection.
    FThumbnailSide = FFtImage->Size();
    FThumbnailStale = false;
    ProgressBar1->setValue(0);
}

// Only the OK run reports to the caller. Previews get an empty record, or the caller's progress
// display would run at each moved slider.
TPxProgressRec TfPreviews::Progress() const {
    return ApplyWithProgress ? TPxProgressRec{ProgressRec.OnProgress, ProgressRec.Sender} : TPxProgressRec{};
}

// The one path for preview and final result: which view is passed decides whether parameters are
// scaled and which transform is used.
void TfPreviews::ApplyPage(TImagingView& view) {
    const TPreviewTag tag = ActiveTag();
    if (tag == 0) return;
    const TPreviewPage& page = PreviewPage(tag);
    const bool preview = &view == Imaging2;
    if (page.Apply) {
        // The conversion works on a copy. Params must stay in source pixels, or each preview would
        // shrink the values again and OK would use the shrunken ones.
        TPreviewParams p = Params;
        if (preview && page.ToPreview)
            page.ToPreview(p, Imaging1->GetZoom(), Imaging1->GetViewX(), Imaging1->GetViewY());
        TPxProgressRec progress = Progress();
        page.Apply(*view.GetOwnProc(), p, progress);
    } else if (preview) {
        FftOnResult();
    } else {
        FftOnSource();
    }
    view.Update();
    // The old value is put back instead of false, because RefreshPreview calls this with the flag
    // already set and still needs it afterwards.
    const bool refreshing = FRefreshing;
    FRefreshing = true;
    SetSourceInteract(false);
    FRefreshing = refreshing;
}

void TfPreviews::FftOnResult() {
    if (!FFtImage || FFtImage->Size() == 0) return;
    // The thumbnail's transform is kept aside while the zone is cleared and restored at the end.
    // The next selection thus starts from the whole spectrum, without building the transform
    // again.
    TPxFtImage kept;
    kept.Assign(*FFtImage);
    if (ImagingView1->SelectionPresent)
        FFtImage->ClearZone(ImagingView1->GetSelectionLeft(), ImagingView1->GetSelectionTop(),
                            ImagingView1->GetSelectionRight(), ImagingView1->GetSelectionBottom());
    // The selection is applied before both outputs, so the spectrum on view and the resulting
    // picture show the same cleared zone. Its coordinates need no scaling, since it was drawn on
    // this spectrum.
    ImagingProc2->FTDisplayFrom(*FFtImage);
    ImagingView1->Update();
    ImagingView1->Fit();
    Imaging2->GetOwnProc()->FTConvertFrom(*FFtImage);
    ProgressBar1->setValue(0);
    FFtImage->Assign(kept);
}

void TfPreviews::FftOnSource() {
    if (!FFtImage) return;
    // The full picture is transformed with the same gray choice as the thumbnail, and replaces the
    // thumbnail's transform in FFtImage.
    FFtImage->BuildFT(*Imaging1->GetPxBitmap(), Params.FftGray ? 2 : 1);
    if (ImagingView1->SelectionPresent && FThumbnailSide > 0) {
        // The selection was drawn on the small spectrum and must grow with the transform: with
        // sides of 128 and 1024 the ratio is 8, so a left edge of 10 becomes 80.
        const double ratio = double(FFtImage->Size()) / FThumbnailSide;
        FFtImage->ClearZone(TruncInt(ImagingView1->GetSelectionLeft() * ratio),
                            TruncInt(ImagingView1->GetSelectionTop() * ratio),
                            TruncInt(ImagingView1->GetSelectionRight() * ratio),
                            TruncInt(ImagingView1->GetSelectionBottom() * ratio));
    }
    // The selection may go only now, after its corners have been read.
    ImagingView1->DeselectAll();
    Imaging1->GetOwnProc()->FTConvertFrom(*FFtImage);
    ProgressBar1->setValue(0);
}

// Goes back to the unprocessed preview and runs the page again. On this page that leads to
// FftOnResult, which clears the selected zone.
void TfPreviews::ClearSpectrum() {
    Imaging2->GetOwnProc()->Undo();
    ApplyPage(*Imaging2);
}

void TfPreviews::Preview() {
    Reported([this] {
        // Without the undo the operation would run on its own result, and a brightness of 10
        // previewed twice would look like 20.
        Imaging2->GetOwnProc()->Undo();
        ApplyPage(*Imaging2);
    });
    // The view's update has it painted with the next pass of the event loop.
    if (ActiveTag() == ptEqualization) HistogramBox1->Update();
}

// The common end of the change handlers. Without the lock the parameter is only stored, and the
// user asks for the preview with the button.
void TfPreviews::PreviewWhenLocked(bool changed) {
    if (changed && SpeedButton1->isChecked()) Preview();
}

void TfPreviews::Button1Click() {
    ApplyWithProgress = true;
    // The source view is passed, so the page runs on the full picture with unscaled parameters.
    // Reported also makes sure that the progress flag is cleared after a failure.
    const bool done = Reported([this] { ApplyPage(*Imaging1); });
    ApplyWithProgress = false;
    Imaging1->Update();
    // A failure leaves the dialog open; the source may be partly processed,
    // Cancel still drops it.
    if (done) accept();
}

void TfPreviews::Button6Click() {
    Reported([this] { ApplyPage(*Imaging1); });
    Imaging1->Update();
    // The operation has changed the source, so the old spectrum no longer fits it.
    FThumbnailStale = true;
    RefreshPreview();
    // The operation is now part of the source, so the parameters go back to their defaults.
    // Dropping all the marks also makes other pages take their means and centres from the new
    // picture. The refresh after it shows the page with those defaults.
    ResetPageParams(true);
    RefreshPreview();
}

// ---- Change handlers.

void TfPreviews::TrackChanged(const TTrackRow& row, int position) {
    if (!ControlsReady) return;
    QLineEdit* e = Child<QLineEdit>(row.Edit);
    // The edit keeps what is typed while it means the bar's position (a lone "-").
    if (Typed(e, 0) != position) e->setText(Num(position));
    // The new text has already gone through TrackEditChanged, which sets the bar to the value it
    // has and so causes no second call. The change is stored and previewed once, here.
    const bool changed = Params.*row.Value != position;
    Params.*row.Value = position;
    PreviewWhenLocked(changed);
}

void TfPreviews::TrackEditChanged(const TTrackRow& row) {
    if (!ControlsReady) return;
    QLineEdit* e = Child<QLineEdit>(row.Edit);
    const int typed = Typed(e, 0);
    const int position = std::clamp(typed, row.Min, row.Max);
    // An out-of-range number is replaced and the method leaves, because setText calls it again
    // with the corrected one: 500 on a bar of -100 to 100 becomes 100, and that second call moves
    // the bar. The bar's handler then stores the value.
    if (position != typed) {
        e->setText(Num(position));
        return;
    }
    Child<QSlider>(row.Track)->setValue(position);
}

void TfPreviews::SpinChanged(const TSpinRow& row) {
    if (!ControlsReady) return;
    // Text that is no number counts as the row's Bad value, so an edit emptied while typing still
    // gives a defined parameter.
    const int v = Typed(Child<QLineEdit>(row.Edit), row.Bad);
    const bool changed = Params.*row.Value != v;
    Params.*row.Value = v;
    PreviewWhenLocked(changed);
}

void TfPreviews::ShowUserFilter() {
    // Filling the ten edits would otherwise call UserFilterEdited ten times for values that came
    // from Params in the first place.
    FUserFilterEditsOn = false;
    for (int i = 0; i < 10; ++i)
        Child<QLineEdit>(kUserFilterEdits[i])->setText(Num(i < 9 ? Params.Filter.Weights[i] : Params.Filter.Divisor));
    FUserFilterEditsOn = true;
}

void TfPreviews::UserFilterEdited(int tag) {
    if (!ControlsReady || !FUserFilterEditsOn) return;
    // Index 9 is the divisor. The reference lets weights and divisor share the code below. An
    // unreadable weight counts as 0, an unreadable divisor as 1.
    int32_t& slot = tag < 9 ? Params.Filter.Weights[tag] : Params.Filter.Divisor;
    const int v = Typed(Child<QLineEdit>(kUserFilterEdits[tag]), tag < 9 ? 0 : 1);
    const bool changed = slot != v;
    slot = v;
    PreviewWhenLocked(changed);
}

void TfPreviews::LoadFilter() {
    const QString file = ChooseLoadFile(*this);
    // Leaves when the user cancels or when the file cannot be read, which Reported has then
    // already told the user. The edits and the preview change only after a successful load.
    if (file.isEmpty() || !Reported([&] { LoadUserFilter(file.toStdString(), Params.Filter); })) return;
    ShowUserFilter();
    PreviewWhenLocked(true);
}

void TfPreviews::SaveFilter() {
    const QString file = ChooseSaveFile(*this);
    if (!file.isEmpty()) Reported([&] { SaveUserFilter(file.toStdString(), Params.Filter); });
}

void TfPreviews::HistogramChannels() {
    THistogramKind kind;
    // Row numbers are cast straight to histogram kinds, and the checked rows are joined into one
    // set; with none checked the set is empty.
    for (int i = 0; i < 4; ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            kind = kind | THistogramKind{THistogramKindItem(i)};
    HistogramBox1->SetHistogramKind(kind);
    HistogramBox1->Update();
    // Comes after the histogram's update because the placing reads its PlotLeft.
    PlaceRulers();
}

// Under the histogram's plot, to the histogram's right edge; the rulers keep
// 255 at their right edge, so that each level falls on its plot column.
void TfPreviews::PlaceRulers() {
    const QRect h = HistogramBox1->geometry();
    const int left = HistogramBox1->PlotLeft - kGripRoom;
    const int height1 = RulerBox1->RulerHeight() + RulerBox1->GripBaseDim() + 2;
    // QRect's right and bottom name the last pixel inside, hence the + 1. The second ruler starts
    // where the height of the first ends.
    RulerBox1->setGeometry(left, h.bottom() + 1, h.right() + 1 - left, height1);
    RulerBox2->setGeometry(left, h.bottom() + 1 + height1, h.right() + 1 - left, kRulerHeight);
}

void TfPreviews::RulerChanged(TRulerBox* ruler, int grip) {
    if (!ControlsReady) return;
    const double moved = ruler->GetGripPosition(grip);
    // A grip dragged past the other takes it along, which keeps low at or below high. With grips
    // at 100 and 150, moving grip 0 to 160 sets grip 1 to 160 as well, and the call this causes
    // updates the other label.
    if (ruler->GetGripPosition(1) < ruler->GetGripPosition(0)) {
        ruler->SetGripPosition(1 - grip, moved);  // its own change follows
        if (!ControlsReady) return;
    }
    const bool threshold = ruler == RulerBox1;
    const char* labels[2] = {threshold ? "Label16" : "Label20", threshold ? "Label17" : "Label21"};
    Child<QLabel>(labels[grip])->setText(Num(TruncInt(moved)));
    // Clamped before the cast, since a position outside 0 to 255 would wrap round in a byte.
    const auto low = static_cast<uint8_t>(std::clamp(TruncInt(ruler->GetGripPosition(0)), 0, 255));
    const auto high = static_cast<uint8_t>(std::clamp(TruncInt(ruler->GetGripPosition(1)), 0, 255));
    TRGBTriple& lo = threshold ? Params.ThresholdLow : Params.EqualizeLow;
    TRGBTriple& hi = threshold ? Params.ThresholdHigh : Params.EqualizeHigh;
    const TRGBTriple oldLo = lo, oldHi = hi;
    auto checked = [this](int i) { return CheckListBox1->item(i)->checkState() == Qt::Checked; };
    // Gray stands for all three channels whatever else is checked. Otherwise the limits go to the
    // checked channels only, and with none checked nothing changes and no preview runs.
    const bool gray = checked(3);
    if (gray || checked(0)) lo.rgbtRed = low, hi.rgbtRed = high;
    if (gray || checked(1)) lo.rgbtGreen = low, hi.rgbtGreen = high;
    if (gray || checked(2)) lo.rgbtBlue = low, hi.rgbtBlue = high;
    PreviewWhenLocked(!(lo == oldLo) || !(hi == oldHi));
}

// The differences go to the sliders and not to Params, so TrackChanged stores them and the slider
// range limits them. A base hue of 30 and a new hue of 50 set the hue bar to 20.
void TfPreviews::ColourDifference() {
    if (!ControlsReady) return;
    const int d[3] = {HSVBox1->Hue() - HSVBox3->Hue(), HSVBox1->Sat() - HSVBox3->Sat(),
                      HSVBox1->Val() - HSVBox3->Val()};
    const char* bars[3] = {"TrackBar9", "TrackBar10", "TrackBar11"};
    for (int i = 0; i < 3; ++i) Child<QSlider>(bars[i])->setValue(d[i]);
}

bool TfPreviews::eventFilter(QObject* watched, QEvent* event) {
    if (watched == HistogramBox1 && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        HistogramBox1->Update();
        PlaceRulers();
    }
    // Press and release both count, so after a drag the point of release is the one that stays.
    if (watched == Imaging2->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* m = static_cast<QMouseEvent*>(event);
        Imaging2Mouse(m->position().toPoint().x(), m->position().toPoint().y(), m->button() == Qt::LeftButton);
    }
    // The event is passed on in both cases; the filter only watches, and the views keep their own
    // handling.
    return QDialog::eventFilter(watched, event);
}

void TfPreviews::Imaging2Mouse(int x, int y, bool left) {
    const TPreviewTag tag = ActiveTag();
    // The preview pixel under the pointer.
    const int px = Imaging2->ScreenToBitmapX(x), py = Imaging2->ScreenToBitmapY(y);
    if (tag == ptHSV && left) {
        TPxBitmap& b = *Imaging2->GetPxBitmap();
        // A click beside the picture picks nothing, as there is no pixel to read there.
        if (px < 0 || py < 0 || px >= b.GetWidth() || py >= b.GetHeight()) return;
        TRGBTriple c{};
        b.GetPixelRGB(px, py, c);
        int h, s, v;
        // The channels are packed with red highest: 255, 128, 0 becomes 0xFF8000.
        RGBToHSV(h, s, v, (uint32_t(c.rgbtRed) << 16) | (uint32_t(c.rgbtGreen) << 8) | c.rgbtBlue);
        HSVBox3->SetHue(h);
        HSVBox3->SetSat(s);
        HSVBox3->SetVal(v);
    } else if (tag == ptBumpMap || tag == ptLens) {
        // Back from the preview to the source's pixels.
        const double z = Imaging1->GetZoom();
        // The reverse of the box conversion in the page functions, with the scroll added before
        // scaling. At zoom 50 and scroll 30, preview pixel 70 is 100 / 50 * (70 + 30) = 200 in the
        // source.
        const int ix = TruncInt(100 / z * (px + Imaging1->GetViewX()));
        const int iy = TruncInt(100 / z * (py + Imaging1->GetViewY()));
        const bool bump = tag == ptBumpMap;
        int& left = bump ? Params.BumpLeft : Params.LensLeft;
        int& top = bump ? Params.BumpTop : Params.LensTop;
        const bool changed = left != ix || top != iy;
        left = ix;
        top = iy;
        for (auto [name, v] : {std::pair{bump ? "Edit22" : "Edit27", ix}, std::pair{bump ? "Edit23" : "Edit28", iy}}) {
            QLineEdit* e = Child<QLineEdit>(name);
            // Params already holds both coordinates, so the edits are filled without a detour
            // through SpinChanged, and one preview follows for the pair.
            const QSignalBlocker block(e);
            e->setText(Num(v));
        }
        PreviewWhenLocked(changed);
    }
}

// The processor passed to the factory is not used. The dialog gets the window active at that
// moment as its parent, while the unique_ptr makes the caller its owner.
void InstallPreviewsDialog() {
    SetPreviewsDialogFactory([](TImagingProc&) -> std::unique_ptr<IPxPreviewsDialog> {
        return std::make_unique<TfPreviews>(QApplication::activeWindow());
    });
}

} // namespace sx
