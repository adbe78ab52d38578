/*
 * Runs a modal dialog in which the user tunes writer parameters per file format and compares the
 * source picture with a preview of the result. A static table of field records describes the
 * controls; Prepare builds a tab for each page the model shows and fills it from that table. An
 * edit goes from the control through the record's setter into the model's working parameters, and
 * Changed then reads the page back into the controls, because one choice may move others. The
 * model's callbacks drive the progress bar and the result view, which copies the source view's
 * zoom and position. FUpdating marks values set by the code, so that they are not taken for user
 * input, and FBuilding does the same for tab changes.
 */
#include "view/iodialogs/savepreviewsdialog.h"

#include "core/pxhelpers.h"
#include "core/pxlists.h"
#include "qtglue/canvas.h"
#include "qtglue/palettedialog.h"
#include "view/imagingview.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sx {

using P = TSaveParamsPage;
using M = TIOPreviewsModel;

// TrackEdit is a pair, a line edit and a slider over one value; the other kinds are a single
// widget each.
enum class TFieldKind { Combo, Spin, Check, Text, Colour, TrackEdit };
enum class TFieldMode { Both, Full, Simplified };

// One row of the table: a control, where it stands and how it reaches the model. Which accessors
// must be set depends on Kind: Combo, Spin and Check use GetInt and SetInt, Text uses GetText and
// SetText, TrackEdit uses GetInt, SetInt and SetText, and Colour uses the member pointer. A Combo
// also needs Items. They are called without a test, so an empty one would throw.
struct TfIOPreviews::TField {
    P Page = P::JPEG;
    TFieldMode Mode = TFieldMode::Both;
    const char* Name = "";  // object name of the control
    int Word = 0;           // the label's dialog word
    const char* After = ""; // text after the word
    // Rows of a page with the same word share one frame, even when they are not next to each other
    // in the table.
    int Group = -1;         // the frame's word, -1 for none
    TFieldKind Kind = TFieldKind::Spin;
    std::function<std::vector<std::string>(bool simplified)> Items;
    // Read for Spin and TrackEdit; the other kinds leave both at 0.
    int Min = 0, Max = 0;
    std::function<int(M&)> GetInt;
    std::function<void(M&, int)> SetInt;
    std::function<std::string(M&)> GetText;
    std::function<void(M&, const std::string&)> SetText;
    TRGBTriple TIOParamsVals::*Colour = nullptr;
    // Passed to OptionChanged when Reacts is false; a reacting row does not use it.
    bool Affects = true; // the output changes with it
    bool Reacts = false; // the setter is a model rule that reports the change itself
    // Text placed to the right of the control, nullptr for none.
    const char* Unit = nullptr;
};

namespace {

using F = TfIOPreviews::TField;
using K = TFieldKind;
using Mode = TFieldMode;

// Wraps a list that is the same in both modes; the flag is ignored and each call returns a copy.
std::function<std::vector<std::string>(bool)> Fixed(std::vector<std::string> items) {
    return [items = std::move(items)](bool) { return items; };
}

F MakeField(P page, Mode mode, const char* name, int word, const char* after, int group, K kind) {
    F f;
    f.Page = page;
    f.Mode = mode;
    f.Name = name;
    f.Word = word;
    f.After = after;
    f.Group = group;
    f.Kind = kind;
    return f;
}

// Keeps the member pointer, not an address in a record, so each call reads the working parameters
// the model has at that moment. The cast lets int, bool and enum fields share one accessor type.
template <typename T> std::function<int(M&)> Get(T TIOParamsVals::*field) {
    return [field](M& m) { return static_cast<int>(m.Work().*field); };
}
// The counterpart of Get. The value is cast to the field's type with no range check, so the limits
// have to come from the control: the spin range or the number of combo entries.
template <typename T> std::function<void(M&, int)> Set(T TIOParamsVals::*field) {
    return [field](M& m, int v) { m.Work().*field = static_cast<T>(v); };
}
std::function<std::string(M&)> GetS(std::string TIOParamsVals::*field) {
    return [field](M& m) { return m.Work().*field; };
}
std::function<void(M&, const std::string&)> SetS(std::string TIOParamsVals::*field) {
    return [field](M& m, const std::string& v) { m.Work().*field = v; };
}

// Builds a row bound directly to a number, flag or enum of the parameters. Checks and combos can
// leave min and max out, as they have no range to set.
F Int(P page, Mode mode, const char* name, int word, const char* after, int group, K kind, auto field, int min = 0,
      int max = 0, bool affects = true) {
    F f = MakeField(page, mode, name, word, after, group, kind);
    f.Min = min;
    f.Max = max;
    f.GetInt = Get(field);
    f.SetInt = Set(field);
    f.Affects = affects;
    return f;
}

// The entry's index is the stored value, so the items must stand in the order of the field's
// values: with "UNCOMPRESSED", "RLE", choosing the second stores 1. A new entry in the middle
// would shift the meaning of those after it.
F Combo(P page, Mode mode, const char* name, int word, std::vector<std::string> items, auto field) {
    F f = Int(page, mode, name, word, ":", -1, K::Combo, field);
    f.Items = Fixed(std::move(items));
    return f;
}

// Texts are marked as not affecting the output, so typing a name is reported to the model with
// false. They appear in full mode.
F Text(P page, const char* name, int word, int group, std::string TIOParamsVals::*field) {
    F f = MakeField(page, Mode::Full, name, word, ":", group, K::Text);
    f.GetText = GetS(field);
    f.SetText = SetS(field);
    f.Affects = false;
    return f;
}

// The row has no accessors: ShowWork paints the control through the member pointer and
// ChooseColour writes through it.
F Colour(P page, const char* name, int word, TRGBTriple TIOParamsVals::*field) {
    F f = MakeField(page, Mode::Full, name, word, ":", -1, K::Colour);
    f.Colour = field;
    return f;
}

// The colour choices of a page, through the model's rules.
F Colours(P page) {
    // The list differs between the modes, so an index has no fixed meaning; the model translates
    // it both ways. Reacts keeps Changed from reporting the choice a second time.
    F f = MakeField(page, Mode::Both, "Colors", 58, ":", -1, K::Combo);
    f.Items = [page](bool simplified) { return ColourChoices(page, simplified); };
    f.GetInt = [](M& m) { return m.ColourChoice(); };
    f.SetInt = [](M& m, int v) { m.ChooseColours(v); };
    f.Reacts = true;
    return f;
}

// Int supplies the slider's accessors; the text setter is added for the edit box, whose text need
// not be a number and so goes through EditNumber.
F Quality() {
    F f = Int(P::JPEG, Mode::Both, "Quality", 38, ":", -1, K::TrackEdit, &TIOParamsVals::FJpegQuality, 0, 100);
    f.SetText = [](M& m, const std::string& t) { m.Work().FJpegQuality = EditNumber(t, 50); };
    return f;
}

// The parameters hold the rate as a fraction while the control works in thousandths: a rate of
// 0.25 shows as 250 on a slider from 0 to 1000. Rounding instead of cutting keeps a product just
// below 250 from showing as 249. The slider hands its value over as text, so dragging to 250 and
// typing "250" follow the same model rule.
F Rate() {
    F f = MakeField(P::JPEG2000, Mode::Both, "Rate", 123, ":", -1, K::TrackEdit);
    f.Max = 1000;
    f.GetInt = [](M& m) { return static_cast<int>(std::lround(m.Work().FJ2000Rate * 1000)); };
    f.SetInt = [](M& m, int v) { m.SetJ2000RateText(std::to_string(v)); };
    f.SetText = [](M& m, const std::string& t) { m.SetJ2000RateText(t); };
    f.Reacts = true;
    return f;
}

// The table, built on first use. Row order within a page is the order on screen. FControls and the
// signal handlers keep pointers and references to the rows, so the vector must not grow or be
// reordered after it is built.
const std::vector<F>& Fields() {
    using T = TIOParamsVals;
    static const std::vector<F> fields = [] {
        std::vector<F> f;
        // JPEG
        f.push_back(Quality());
        f.push_back(Combo(P::JPEG, Mode::Full, "ColorSpace", 49, {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"},
                          &T::FJpegColorSpace));
        f.push_back(Combo(P::JPEG, Mode::Full, "DCTMethod", 39, {"ISLOW", "IFAST", "FLOAT"}, &T::FJpegDCTMethod));
        f.push_back(Int(P::JPEG, Mode::Full, "Smoothing", 40, ":", -1, K::Spin, &T::FJpegSmooth, 0, 100));
        f.push_back(Int(P::JPEG, Mode::Full, "OptimalHuffman", 42, "", -1, K::Check, &T::FJpegOptimalHuffman));
        f.push_back(Int(P::JPEG, Mode::Full, "Progressive", 46, "", -1, K::Check, &T::FJpegProgressive));
        // TIFF
        F compression = MakeField(P::TIFF, Mode::Both, "Compression", 47, ":", -1, K::Combo);
        // The two modes offer different lists, so the model turns an index into a compression and
        // back, as with the colours.
        compression.Items = [](bool simplified) { return TIFFCompressionChoices(simplified); };
        compression.GetInt = [](M& m) { return m.TIFFCompressionChoice(); };
        compression.SetInt = [](M& m, int v) { m.ChooseTIFFCompression(v); };
        compression.Reacts = true;
        f.push_back(compression);
        f.push_back(Int(P::TIFF, Mode::Full, "ImageIndex", 48, ":", -1, K::Spin, &T::FTIFFImageIndex, 0, 1000, false));
        F photometric = MakeField(P::TIFF, Mode::Full, "Photometric", 49, ":", -1, K::Combo);
        photometric.Items = Fixed({"WHITEISZERO/Gray", "BLACKISZERO/Gray", "RGB", "RGBPALETTE", "TRANSPMASK", "CMYK",
                                   "YCBCR", "CIELAB"});
        // Read directly as the index, so "RGB" stands for 2, but written through a model rule. The
        // list must therefore keep the numbering of the field.
        photometric.GetInt = Get(&T::FTIFFPhotometric);
        photometric.SetInt = [](M& m, int v) { m.ChooseTIFFPhotometric(v); };
        photometric.Reacts = true;
        f.push_back(photometric);
        f.push_back(Colours(P::TIFF));
        f.push_back(Int(P::TIFF, Mode::Full, "HorizPosition", 56, ":", 50, K::Spin, &T::FTIFFXPos, 0, 100000, false));
        f.push_back(Int(P::TIFF, Mode::Full, "VertPosition", 57, ":", 50, K::Spin, &T::FTIFFYPos, 0, 100000, false));
        f.push_back(Text(P::TIFF, "DocumentName", 51, 50, &T::FTIFFDocumentName));
        f.push_back(Text(P::TIFF, "Description", 52, 50, &T::FTIFFImageDescription));
        f.push_back(Text(P::TIFF, "PageName", 53, 50, &T::FTIFFPageName));
        f.push_back(Int(P::TIFF, Mode::Full, "PageNumber", 54, ":", 50, K::Spin, &T::FTIFFPageNumber, 0, 65535, false));
        f.push_back(Int(P::TIFF, Mode::Full, "PageCount", 55, "", 50, K::Spin, &T::FTIFFPageCount, 0, 65535, false));
        // GIF
        f.push_back(Int(P::GIF, Mode::Full, "ImageIndex", 48, ":", -1, K::Spin, &T::FGIFImageIndex, 0, 1000, false));
        f.push_back(Colours(P::GIF));
        f.push_back(Int(P::GIF, Mode::Full, "Transparent", 59, ":", -1, K::Check, &T::FGIFTransparent));
        f.push_back(Colour(P::GIF, "TransparentColor", 60, &T::FGIFTranspColor));
        f.push_back(Int(P::GIF, Mode::Full, "Interlaced", 61, ":", -1, K::Check, &T::FGIFInterlaced));
        f.push_back(Colour(P::GIF, "Background", 62, &T::FGIFBackground));
        f.push_back(Int(P::GIF, Mode::Full, "HorizPosition", 63, ":", 45, K::Spin, &T::FGIFXPos, 0, 65535, false));
        f.push_back(Int(P::GIF, Mode::Full, "VertPosition", 64, ":", 45, K::Spin, &T::FGIFYPos, 0, 65535, false));
        F delay = Int(P::GIF, Mode::Full, "DelayTime", 65, ":", 45, K::Spin, &T::FGIFDelayTime, 0, 65535, false);
        // Tells the user that the number is in hundredths of a second: 50 means half a second.
        delay.Unit = "1/100 s";
        f.push_back(delay);
        // BMP, PCX
        f.push_back(Combo(P::BMP, Mode::Both, "Compression", 47, {"UNCOMPRESSED", "RLE"}, &T::FBMPCompression));
        f.push_back(Colours(P::BMP));
        f.push_back(Combo(P::PCX, Mode::Both, "Compression", 47, {"UNCOMPRESSED", "RLE"}, &T::FPCXCompression));
        f.push_back(Colours(P::PCX));
        // PNG
        f.push_back(Colours(P::PNG));
        f.push_back(Colour(P::PNG, "Background", 62, &T::FPNGBackground));
        F filter = Combo(P::PNG, Mode::Full, "Filter", 66, {"None", "Sub", "Paeth"}, &T::FPNGFilter);
        // Combo puts its row outside any frame, so the frame is set afterwards, here and for the
        // compression level.
        filter.Group = 45;
        f.push_back(filter);
        // The index is the level stored: "None" gives 0, "1" to "8" give themselves and "Max"
        // gives 9.
        F level = Combo(P::PNG, Mode::Full, "Compression", 47, {"None", "1", "2", "3", "4", "5", "6", "7", "8", "Max"},
                        &T::FPNGCompression);
        level.Group = 45;
        f.push_back(level);
        f.push_back(Int(P::PNG, Mode::Full, "Interlaced", 61, ":", 45, K::Check, &T::FPNGInterlaced));
        // TGA
        f.push_back(Colours(P::TGA));
        f.push_back(Colour(P::TGA, "Background", 62, &T::FTGABackground));
        f.push_back(Int(P::TGA, Mode::Both, "Compressed", 47, "", -1, K::Check, &T::FTGACompressed));
        f.push_back(Text(P::TGA, "Name", 51, -1, &T::FTGAJobName));
        f.push_back(Text(P::TGA, "Description", 52, -1, &T::FTGAImageID));
        // JPEG 2000
        f.push_back(Rate());
        F j2000 = MakeField(P::JPEG2000, Mode::Full, "Photometric", 49, ":", -1, K::Combo);
        j2000.Items = Fixed({"GrayScale", "RGB", "YCbCr"});
        j2000.GetInt = [](M& m) { return m.J2000Photometric(); };
        j2000.SetInt = [](M& m, int v) { m.ChooseJ2000Photometric(v); };
        j2000.Reacts = true;
        f.push_back(j2000);
        return f;
    }();
    return fields;
}

bool InMode(const F& f, bool simplified) {
    // Rows for both modes pass; the others pass when their mode equals the current one.
    return f.Mode == Mode::Both || (f.Mode == Mode::Simplified) == simplified;
}

const char* TabCaption(P page) {
    // Indexed by the page's enum value, so the order here must follow TSaveParamsPage. The
    // captions also go into the tab sheets' object names.
    static const char* captions[] = {"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "JPEG2000"};
    return captions[static_cast<int>(page)];
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

void PaintPanel(QWidget* panel, const TRGBTriple& c) {
    panel->setStyleSheet(QString("background-color: rgb(%1,%2,%3)").arg(c.rgbtRed).arg(c.rgbtGreen).arg(c.rgbtBlue));
}

} // namespace

// ---- construction

TfIOPreviews::TfIOPreviews(QWidget* parent) : QDialog(parent) {
    setObjectName("fIOPreviews");
    setSizeGripEnabled(true);
    auto* main = new QVBoxLayout(this);

    auto* views = new QHBoxLayout;
    // Builds one column, a label above a view, and hands both back through the reference
    // parameters, so that the two sides get the same settings.
    auto addView = [&](QLabel*& label, TImagingView*& view, const char* name) {
        auto* column = new QVBoxLayout;
        label = new QLabel(this);
        view = new TImagingView(this);
        view->setObjectName(name);
        view->setMinimumSize(220, 170);
        view->SetBackground(clWhite);
        view->SetCenter(true);
        column->addWidget(label);
        column->addWidget(view, 1);
        views->addLayout(column, 1);
    };
    addView(FSourceLabel, FSourceView, "Imaging1");
    addView(FResultLabel, FResultView, "Imaging2");
    main->addLayout(views, 1);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName("ProgressBar1");
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setTextVisible(false);
    FProgress->setMaximumHeight(12);
    main->addWidget(FProgress);

    FTabs = new QTabWidget(this);
    FTabs->setObjectName("PageControl1");
    FTabs->setTabPosition(QTabWidget::South);
    main->addWidget(FTabs);

    auto* sizes = new QHBoxLayout;
    FOriginalSize = new QLabel(this);
    FCompressedSize = new QLabel(this);
    sizes->addWidget(FOriginalSize);
    sizes->addWidget(FCompressedSize);
    sizes->addStretch(1);
    main->addLayout(sizes);

    auto* buttons = new QHBoxLayout;
    FLockButton = new QToolButton(this);
    FLockButton->setObjectName("SpeedButton1");
    FLockButton->setCheckable(true);
    FPreviewButton = new QPushButton(this);
    FApplyButton = new QPushButton(this);
    FOKButton = new QPushButton(this);
    FCancelButton = new QPushButton(this);
    FOKButton->setDefault(true);
    FApplyButton->setEnabled(false);
    FApplyButton->setVisible(false);
    buttons->addWidget(FLockButton);
    buttons->addWidget(FPreviewButton);
    buttons->addStretch(1);
    buttons->addWidget(FOKButton);
    buttons->addWidget(FCancelButton);
    buttons->addWidget(FApplyButton);
    main->addLayout(buttons);

    // The model applies the working parameters before the dialog closes, so they are in place when
    // exec returns to the caller.
    connect(FOKButton, &QPushButton::clicked, this, [this] {
        FModel.Apply();
        accept();
    });
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FApplyButton, &QPushButton::clicked, this, [this] {
        FModel.Apply();
        FApplyButton->setEnabled(false);
    });
    connect(FPreviewButton, &QPushButton::clicked, this, [this] { FModel.MakePreview(); });
    // The button state follows in every case; the model is told here just for a user's click,
    // since SetLockPreview tells it itself.
    connect(FLockButton, &QToolButton::toggled, this, [this](bool locked) {
        FPreviewButton->setEnabled(!locked);
        if (!FUpdating) FModel.SetLocked(locked);
    });
    // Clearing and adding tabs also emits this signal, at a time when FTabPages and FControls do
    // not yet match the tabs. Prepare calls PageChanged itself when they do.
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!FBuilding) PageChanged(tab);
    });
    FModel.OnProgress = [this](void*, int percent) { FProgress->setValue(percent); };
    FModel.OnPreviewMade = [this] { ShowPreview(); };
    FSourceView->OnViewChange = [this](void*, int) { FollowSourceView(); };
    // Comes last because it writes to the labels and buttons created above.
    SetLanguage(msSystem);
}

// The callbacks capture this. The source view is a child widget, destroyed by the base class after
// the members of this class are gone, so a late call would reach a dead object.
TfIOPreviews::~TfIOPreviews() {
    FSourceView->OnViewChange = nullptr;
    FModel.OnProgress = nullptr;
    FModel.OnPreviewMade = nullptr;
}

std::string TfIOPreviews::Word(int index) const {
    std::string text;
    GetDialogWord(index, FLanguage, text);
    return text;
}

// Sets the texts outside the tabs. The page labels and frame titles are looked up while the pages
// are built, so the language has to be set before Prepare for them to follow it.
void TfIOPreviews::SetLanguage(TMsgLanguage language) {
    FLanguage = language;
    setWindowTitle(Q(Word(37)));
    FSourceLabel->setText(Q(Word(1) + ":"));
    FResultLabel->setText(Q(Word(2) + ":"));
    FCancelButton->setText(Q(Word(4)));
    FOKButton->setText(Q(Word(3)));
    FPreviewButton->setText(Q(Word(0)));
    FLockButton->setText(Q(Word(5)));
    FLockButton->setToolTip(Q(Word(5)));
    FApplyButton->setText(Q(Word(120)));
    ShowSizes();
}

// An empty name or a size of 0 or less keeps the dialog's present family or size; bold and italic
// are taken over in any case.
void TfIOPreviews::SetPreviewFont(const TPxFont& font) {
    QFont f = this->font();
    if (!font.Name.empty()) f.setFamily(Q(font.Name));
    if (font.Size > 0) f.setPointSize(font.Size);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    setFont(f);
}

// setChecked emits toggled when the state changes, and FUpdating keeps that handler from the
// model. The call at the end then tells the model exactly once, even when the button already had
// this state and no signal came.
void TfIOPreviews::SetLockPreview(bool locked) {
    FUpdating = true;
    FLockButton->setChecked(locked);
    FUpdating = false;
    FPreviewButton->setEnabled(!locked);
    FModel.SetLocked(locked);
}

// The wish is kept in FApplyVisible because Prepare sets the button's visibility again from it.
void TfIOPreviews::SetApplyVisible(bool visible) {
    FApplyVisible = visible;
    FApplyButton->setVisible(visible);
}

// The model gets the picture to compress and the view gets its own assignment of it for display;
// both must be set together or the two sides would show different pictures.
void TfIOPreviews::SetSourcePicture(TPxBitmap& picture) {
    FModel.SetSource(picture);
    FSourceView->GetPxBitmap()->Assign(picture);
    FSourceView->Update();
    FSourceView->ImageChange();
}

bool TfIOPreviews::SetPages(TIOPreviewsPageSet pages) { return FModel.SetPages(pages); }

// ---- pages

QWidget* TfIOPreviews::BuildControl(const TField& field) {
    QWidget* control = nullptr;
    switch (field.Kind) {
    case K::Combo: {
        auto* box = new QComboBox;
        for (const std::string& item : field.Items(FModel.Simplified)) box->addItem(Q(item));
        connect(box, &QComboBox::activated, this, [this, &field, box] { FieldChanged(field, box); });
        control = box;
        break;
    }
    case K::Spin: {
        auto* spin = new QSpinBox;
        spin->setRange(field.Min, field.Max);
        connect(spin, &QSpinBox::valueChanged, this, [this, &field, spin] { FieldChanged(field, spin); });
        control = spin;
        break;
    }
    case K::Check: {
        // The check box carries its own label, so BuildPage adds it as a row without one.
        auto* check = new QCheckBox(Q(Word(field.Word) + field.After));
        connect(check, &QCheckBox::toggled, this, [this, &field, check] { FieldChanged(field, check); });
        control = check;
        break;
    }
    case K::Text: {
        auto* edit = new QLineEdit;
        connect(edit, &QLineEdit::textEdited, this, [this, &field, edit] { FieldChanged(field, edit); });
        control = edit;
        break;
    }
    case K::Colour: {
        auto* panel = new QPushButton;
        panel->setFixedSize(40, 20);
        panel->setFlat(true);
        panel->setAutoFillBackground(true);
        connect(panel, &QPushButton::clicked, this, [this, &field] { ChooseColour(field); });
        control = panel;
        break;
    }
    case K::TrackEdit: {
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit;
        edit->setObjectName("Edit");
        edit->setMaximumWidth(60);
        auto* track = new QSlider(Qt::Horizontal);
        track->setObjectName("TrackBar");
        track->setRange(field.Min, field.Max);
        row->addWidget(edit);
        row->addWidget(track, 1);
        // The typed text goes to the model first and the slider then takes the value the model
        // made of it. Without the guard the slider's signal would write its own, range-limited
        // value back and replace the text being typed.
        connect(edit, &QLineEdit::textEdited, this, [this, &field, box, track](const QString& text) {
            if (FUpdating) return;
            field.SetText(FModel, text.toStdString());
            FUpdating = true;
            track->setValue(field.GetInt(FModel));
            FUpdating = false;
            Changed(field, box);
        });
        // The other direction: the slider's value goes to the model and into the edit box. Changed
        // gets the container, so ShowWork leaves both halves alone.
        connect(track, &QSlider::valueChanged, this, [this, &field, box, edit](int value) {
            if (FUpdating) return;
            field.SetInt(FModel, value);
            FUpdating = true;
            edit->setText(QString::number(value));
            FUpdating = false;
            Changed(field, box);
        });
        control = box;
        break;
    }
    }
    // Control finds a widget by this name. For a TrackEdit it is the container that is named after
    // the row; its halves keep "Edit" and "TrackBar", which ShowWork looks up.
    control->setObjectName(field.Name);
    return control;
}

// Lays out the rows of one page for the current mode. It appends one list to FControls, so pages
// must be built in the order of FTabPages for the tab index to fit both.
QWidget* TfIOPreviews::BuildPage(P page) {
    auto* widget = new QWidget;
    widget->setObjectName(QString("TabSheet") + TabCaption(page) + (FModel.Simplified ? "2" : "1"));
    auto* columns = new QHBoxLayout(widget);
    auto* form = new QFormLayout;
    columns->addLayout(form);
    // The frames made so far on this page, by their word. A frame is created when its first row
    // turns up, so frames stand from left to right in that order.
    std::vector<std::pair<int, QFormLayout*>> groups;
    auto& controls = FControls.emplace_back();
    for (const F& field : Fields()) {
        if (field.Page != page || !InMode(field, FModel.Simplified)) continue;
        QFormLayout* target = form;
        if (field.Group >= 0) {
            auto it = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == field.Group; });
            if (it == groups.end()) {
                std::string title = " ";
                title += Word(field.Group);
                title += ' ';
                auto* box = new QGroupBox(Q(title));
                columns->addWidget(box);
                groups.emplace_back(field.Group, new QFormLayout(box));
                it = groups.end() - 1;
            }
            target = it->second;
        }
        QWidget* control = BuildControl(field);
        // Registers the control itself and not the wrapper with the unit text, since ShowWork
        // casts the pointer to the widget class of the row's kind.
        controls.emplace_back(&field, control);
        QWidget* shown = control;
        if (field.Unit) {
            shown = new QWidget;
            auto* row = new QHBoxLayout(shown);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(control);
            row->addWidget(new QLabel(field.Unit));
        }
        if (field.Kind == K::Check) target->addRow(shown);
        else target->addRow(Q(Word(field.Word) + field.After), shown);
    }
    columns->addStretch(1);
    return widget;
}

// Builds the tabs from the model's visible pages and mode, so both must be set before. FBuilding
// is on for the whole rebuild, and therefore the first page is opened by hand at the end.
void TfIOPreviews::Prepare() {
    FBuilding = true;
    FTabs->clear();
    FControls.clear();
    FTabPages = FModel.VisiblePages();
    for (P page : FTabPages) FTabs->addTab(BuildPage(page), TabCaption(page));
    FBuilding = false;
    FApplyButton->setVisible(FApplyVisible);
    FSourceView->Fit();
    if (!FTabPages.empty()) PageChanged(0);
}

void TfIOPreviews::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The views have their size only now.
    FSourceView->Fit();
    FollowSourceView();
}

// With no page to show it returns false and no window appears. The result tells how the dialog was
// closed: after Apply and then Cancel it is false, although the model has already applied the
// parameters.
bool TfIOPreviews::RunModal() {
    Prepare();
    if (FTabPages.empty()) return false;
    return exec() == QDialog::Accepted;
}

// The page is needed because names repeat: "Compression" exists for TIFF, BMP, PCX and PNG. Gives
// nullptr before Prepare, for a page that is not shown and for a row the current mode leaves out.
QWidget* TfIOPreviews::Control(P page, const QString& name) const {
    for (size_t i = 0; i < FTabPages.size(); ++i) {
        if (FTabPages[i] != page) continue;
        for (const auto& [field, control] : FControls[i])
            if (control->objectName() == name) return control;
    }
    return nullptr;
}

// Ignores an index outside the pages, such as the -1 Qt sends when no tab is left. The model must
// switch first, because ShowWork and the Apply state are read from it.
void TfIOPreviews::PageChanged(int tab) {
    if (tab < 0 || tab >= static_cast<int>(FTabPages.size())) return;
    FUpdating = true;
    FModel.ShowPage(FTabPages[static_cast<size_t>(tab)]);
    FUpdating = false;
    ShowWork();
    FApplyButton->setEnabled(FModel.ApplyEnabled());
    ShowSizes();
}

// Writes the model's values into the controls of the current tab, leaving out the one passed in.
// FUpdating stops the signals this causes from being stored as edits. It is false on return, so a
// caller cannot rely on its own guard lasting past this call.
void TfIOPreviews::ShowWork(QWidget* except) {
    const int tab = FTabs->currentIndex();
    if (tab < 0 || tab >= static_cast<int>(FControls.size())) return;
    FUpdating = true;
    for (const auto& [field, control] : FControls[static_cast<size_t>(tab)]) {
        if (control == except) continue;
        switch (field->Kind) {
        case K::Combo: static_cast<QComboBox*>(control)->setCurrentIndex(field->GetInt(FModel)); break;
        case K::Spin: static_cast<QSpinBox*>(control)->setValue(field->GetInt(FModel)); break;
        case K::Check: static_cast<QCheckBox*>(control)->setChecked(field->GetInt(FModel) != 0); break;
        case K::Text: static_cast<QLineEdit*>(control)->setText(Q(field->GetText(FModel))); break;
        case K::Colour: PaintPanel(control, FModel.Work().*(field->Colour)); break;
        case K::TrackEdit: {
            const int value = field->GetInt(FModel);
            control->findChild<QLineEdit*>("Edit")->setText(QString::number(value));
            control->findChild<QSlider*>("TrackBar")->setValue(value);
            break;
        }
        }
    }
    FUpdating = false;
}

// The common handler for combos, spins, checks and texts: stores the control's value through the
// row's setter, then lets Changed bring the rest up to date.
void TfIOPreviews::FieldChanged(const TField& field, QWidget* control) {
    if (FUpdating) return;
    switch (field.Kind) {
    case K::Combo: field.SetInt(FModel, static_cast<QComboBox*>(control)->currentIndex()); break;
    case K::Spin: field.SetInt(FModel, static_cast<QSpinBox*>(control)->value()); break;
    case K::Check: field.SetInt(FModel, static_cast<QCheckBox*>(control)->isChecked() ? 1 : 0); break;
    case K::Text: field.SetText(FModel, static_cast<QLineEdit*>(control)->text().toStdString()); break;
    default: break; // colours and track bars set their value themselves
    }
    Changed(field, control);
}

void TfIOPreviews::Changed(const TField& field, QWidget* control) {
    // A reacting setter has already reported to the model; reporting here too would count one edit
    // twice.
    if (!field.Reacts) FModel.OptionChanged(field.Affects);
    // The rules may have moved other controls; the one in hand keeps what the user typed.
    ShowWork(control);
    FApplyButton->setEnabled(FModel.ApplyEnabled());
    ShowSizes();
}

// Lets the user pick from the preview's palette when there is one, otherwise any colour.
// Cancelling either dialog returns before the parameters or the model are touched.
void TfIOPreviews::ChooseColour(const TField& field) {
    TRGBTriple& colour = FModel.Work().*field.Colour;
    const TIOParamsVals& w = FModel.Work();
    // A GIF colour should come from the palette of the result, which may not exist until a preview
    // has been made. If it is still empty after that, the free colour dialog below is used.
    if (field.Page == P::GIF && FModel.PreviewPalette().empty()) FModel.MakePreview();
    const std::vector<TRGBTriple> palette = FModel.PreviewPalette();
    const int count = field.Page == P::GIF ? IntPower2(w.FBitsPerSample, 1) : IntPower2(w.FBitsPerSample, w.FSamplesPerPixel);
    if (!palette.empty()) {
        TImagingPaletteDialog dialog(this);
        dialog.CancelButton->setText(Q(Word(4)));
        // The count comes from the sample format and may exceed the colours at hand: 256 with a
        // palette of 16 entries is cut to 16, so the dialog does not read past the array.
        dialog.SetPalette(palette.data(), std::clamp(count, 0, static_cast<int>(palette.size())));
        if (!dialog.Execute()) return;
        colour = ColorToTriple(dialog.ChosenColor());
    } else {
        const QColor chosen =
            QColorDialog::getColor(QColor(colour.rgbtRed, colour.rgbtGreen, colour.rgbtBlue), this);
        if (!chosen.isValid()) return;
        colour.rgbtRed = static_cast<uint8_t>(chosen.red());
        colour.rgbtGreen = static_cast<uint8_t>(chosen.green());
        colour.rgbtBlue = static_cast<uint8_t>(chosen.blue());
    }
    // Passes no control to leave out, so ShowWork repaints the colour button as well.
    Changed(field, nullptr);
}

// ---- preview

void TfIOPreviews::ShowPreview() {
    TPxBitmap* target = FResultView->GetPxBitmap();
    // The cast is there because Assign takes a non-const reference. A result without width means
    // there is no preview, and the view is emptied so that the last one does not stay on screen.
    if (FModel.Result().GetWidth() > 0) target->Assign(const_cast<TPxBitmap&>(FModel.Result()));
    else target->FreeImage();
    FResultView->Update();
    FResultView->ImageChange();
    // The result view has a new picture, so zoom and position are taken from the source view
    // again.
    FollowSourceView();
    ShowSizes();
}

// Copies zoom and offsets one way, from source to result. The lock spans all three calls so that
// no half-moved state is drawn; each lock needs its unlock.
void TfIOPreviews::FollowSourceView() {
    FResultView->LockUpdate();
    FResultView->SetZoom(FSourceView->GetZoom());
    FResultView->SetViewX(FSourceView->GetViewX());
    FResultView->SetViewY(FSourceView->GetViewY());
    FResultView->UnlockUpdate();
}

// Also runs from the constructor through SetLanguage, before a picture is set. A negative
// compressed size means none is known and leaves the text after the colon blank; the model's
// preview error goes into the tooltip.
void TfIOPreviews::ShowSizes() {
    FOriginalSize->setText(Q(Word(43) + ": " + std::to_string(OriginalSize(FModel.Source())) + " bytes"));
    const int64_t compressed = FModel.CompressedSize();
    FCompressedSize->setText(Q(Word(44) + ": " + (compressed >= 0 ? std::to_string(compressed) + " bytes" : "")));
    FCompressedSize->setToolTip(Q(FModel.PreviewError()));
}

// Registers a factory that makes a new dialog for each request, owned by the caller through the
// unique_ptr. The parent is the window active at that moment, or none; the factory's argument is
// ignored.
void InstallIOPreviewsDialog() {
    SetIOPreviewsDialogFactory([](void*) -> std::unique_ptr<IIOPreviewsDialog> {
        return std::make_unique<TfIOPreviews>(QApplication::activeWindow());
    });
}

} // namespace sx
