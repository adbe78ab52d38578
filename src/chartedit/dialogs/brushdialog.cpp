/*
 * Edits a brush in place through a list whose first eight rows are brush styles and whose later
 * rows are pattern pictures. Showing the dialog copies the brush to FBackup, each choice is
 * written straight to TheBrush, and a rejection copies the backup over it. RefreshImage brings the
 * preview, the button caption and the colour button in line after a change. FFilling marks row
 * changes made by the code, which must not reach the brush.
 */
#include "chartedit/dialogs/brushdialog.h"

#include "chart/base/drawsettings.h"
#include "chart/base/plotutils.h"
#include "chart/base/chartmessages.h"
#include "chartedit/dialogs/editorutils.h"
#include "platform/messages.h"

#include <QPainter>

#include <string>

#include <exception>

namespace sx {

namespace {

constexpr int kStyleCount = 8;

// The array follows the numbering of the styles, and style must lie in 0..7, as the index is not
// checked.
Qt::BrushStyle QtBrushOf(int style) {
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,
                                            Qt::VerPattern,   Qt::FDiagPattern, Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
    return styles[style];
}

// 14 x 14, black on white; "None" has none.
QIcon EntrySample(int entry) {
    QPixmap sample(14, 14);
    sample.fill(Qt::white);
    QPainter p(&sample);
    if (entry < kStyleCount) {
        if (entry == bsClear) {
            // No sample, but the text stays where the others' is.
            QPixmap blank(14, 14);
            blank.fill(Qt::transparent);
            return QIcon(blank);
        }
        p.fillRect(sample.rect(), QBrush(Qt::black, QtBrushOf(entry)));
    } else {
        // Entry 8 is picture 1 and entry 19 is picture 12; a missing picture leaves the plain
        // white square with its frame.
        const QImage pattern = BrushPatternImage(entry - kStyleCount + 1);
        if (!pattern.isNull()) p.fillRect(sample.rect(), QBrush(pattern));
    }
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 13, 13);
    return QIcon(sample);
}

} // namespace

QImage BrushPatternImage(int k) {
    QImage image;
    if (!LoadResourceBitmap(image, "PlotBrush" + std::to_string(k), "")) return {};
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The conversion above gives each pixel its own alpha, which 0 then sets to fully transparent.
    // The mask ignores the alpha already there, so white matches whatever its opacity.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) image.setPixel(x, y, 0);
    return image;
}

TBrushDialog::TBrushDialog(QWidget* parent, TChartBrush* brush) : TEditorDialog(parent), TheBrush(brush) {
    setupUi(this);
    LStyle->setIconSize(QSize(14, 14));
    // A row number is used as the entry number throughout, so the list in the form must keep the
    // eight styles first and the pictures after them.
    for (int i = 0; i < LStyle->count(); ++i) LStyle->item(i)->setIcon(EntrySample(i));
    connect(LStyle, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FFilling) ChooseEntry(row);
    });
    connect(BImage, &QPushButton::clicked, this, [this] { ImageButtonClicked(); });
    connect(BOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TBrushDialog::~TBrushDialog() = default;

void TBrushDialog::showEvent(QShowEvent* event) {
    TEditorDialog::showEvent(event);
    if (!TheBrush) return;
    FBackup = std::make_unique<TChartBrush>();
    FBackup->Assign(*TheBrush);
    FFilling = true;
    // Without FFilling this row change would run ChooseEntry, which sets the image to null for a
    // style row, and merely opening the dialog would lose the brush's picture.
    LStyle->setCurrentRow(TheBrush->Style());
    FFilling = false;
    BColor->LinkProperty(TheBrush, "Color");
    RefreshImage();
    ApplyControlHook(this);
}

void TBrushDialog::hideEvent(QHideEvent* event) {
    TEditorDialog::hideEvent(event);
    // The backup is still there for a cancel: done() calls RestoreCopy before QDialog::done hides
    // the dialog.
    FBackup.reset();
}

void TBrushDialog::ChooseEntry(int index) {
    // The list reports row -1 when it has no current item.
    if (!TheBrush || index < 0) return;
    if (index < kStyleCount) {
        TheBrush->SetStyle(TBrushStyle(index));
        // A picked style drops the picture, while a picked pattern in the other branch leaves the
        // style number alone.
        TheBrush->SetImage(nullptr);
    } else {
        TheBrush->Image().SetImage(BrushPatternImage(index - kStyleCount + 1));
    }
    RefreshImage();
}

void TBrushDialog::RefreshImage() {
    if (!TheBrush) return;
    const TPicture* image = TheBrush->ImageIfAny();
    const bool has = image && image->HasGraphic();
    BImage->setText(QString::fromStdString(ChartMessages[has ? msgClearButton : msgBrowseButton]));
    ImagePreview->setPixmap(has && !image->Image().isNull() ? QPixmap::fromImage(image->Image()) : QPixmap());
    // A clear brush has no colour to show, so the colour button is off for it.
    BColor->setEnabled(TheBrush->Style() != bsClear);
}

void TBrushDialog::ImageButtonClicked() {
    if (!TheBrush) return;
    const TPicture* image = TheBrush->ImageIfAny();
    if (image && image->HasGraphic()) {
        TheBrush->SetImage(nullptr);
    } else {
        // Moves the selection from a pattern row to the row of the brush's style before browsing,
        // guarded so that the brush is not touched. As the list signals only real row changes, the
        // same pattern can then be picked again afterwards.
        if (LStyle->currentRow() >= kStyleCount) {
            FFilling = true;
            LStyle->setCurrentRow(TheBrush->Style());
            FFilling = false;
        }
        const std::string file = BrowsePictureFile(this);
        if (!file.empty()) {
            try {
                // The file is read into a local picture, so an exception leaves before SetImage
                // and the brush is not half changed.
                TPicture picture;
                LoadPictureFile(picture, file);
                TheBrush->SetImage(&picture);
            } catch (const std::exception& e) {
                // The brush keeps what it had; the reader says why.
                ShowError(e.what());
            }
        }
    }
    RefreshImage();
}

void TBrushDialog::RestoreCopy() {
    // There is no backup before the first show or after a hide, and then nothing is given back.
    if (!TheBrush || !FBackup) return;
    TheBrush->Assign(*FBackup);
    TheBrush->Changed();
}

} // namespace sx
