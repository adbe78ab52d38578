/*
 * Shows a grid of small live charts, one for each registered type on a page, and keeps track of
 * the selected one. FillPage creates the charts, and RefreshLooks then settles the selection and
 * restyles them all. The charts pass mouse, focus and key events to their panel through the
 * Gallery pointer. A second panel of the same class, inside a frameless pop-up, offers the
 * variants of the selected type. The chosen variant number travels in the chart's Tag, from the
 * pop-up to the outer chart and on to GetSelected.
 */
#include "chartedit/gallery/gallerypanel.h"

#include "chart/base/plotutils.h"
#include "chart/functions/function.h"
#include "chart/series/registry.h"
#include "chart/types/pie.h"
#include "chart/types/line.h"
#include "qtglue/dialoghooks.h"

#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace sx {

SX_DEFINE_CLASS(TGalleryChart, TCustomChart)

namespace {
constexpr TColor GalleryNavy = TColor(0x800000);
constexpr TColor GalleryGrey = TColor(0x808080);
constexpr TColor GallerySilver = TColor(0xC0C0C0);

// Returns at least one line: empty text gives one empty string, and a separator at the end gives a
// final empty line. For "A", separator, "B" the first pass cuts at 1 and moves start to 2; the
// second finds no separator and takes "B". The step of one assumes a separator one character long.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(TextLineSeparator, start);
        lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return lines;
}

void SetWallLook(TChartWall& wall, TColor penColour) {
    wall.SetColor(clWhite);
    wall.SetSize(4);
    wall.Pen().SetColor(penColour);
}
} // namespace

TGalleryChart::TGalleryChart(TComponent* owner, QWidget* parent) : TCustomChart(owner, parent) {
    Legend().SetVisible(false);
    LeftAxis().SetLabels(false);
    BottomAxis().SetLabels(false);
    Title().Font().SetColor(GalleryNavy);
    TView3DOptions& view = View3DOptions();
    view.SetOrthogonal(false);
    view.SetZoom(90);
    view.SetPerspective(55);
    // ApplyLook puts this same angle back when a chart loses the selection, so the two values must
    // be changed together.
    view.SetRotation(335);
    view.SetElevation(350);
    SetChart3DPercent(100);
    SetClipPoints(false);
    Frame().SetVisible(false);
    SetBevelWidth(2);
    SetBevelOuter(bvNone);
    SetWallLook(LeftWall(), GalleryGrey);
    SetWallLook(BottomWall(), GalleryGrey);
    SetGalleryView3D(true);
    setFocusPolicy(Qt::StrongFocus);
    // The variants mark of the selected chart, after everything else.
    OnAfterDraw = [this](void*) {
        // Tested at each drawing, because Gallery is set only after the constructor and the
        // selection moves between charts.
        if (!Gallery || Gallery->SelectedChart() != this || !Gallery->DisplaySub) return;
        TPlotCanvas3D& c = Canvas();
        const int h = Height();
        TDevicePen pen;
        pen.Color = clBlack;
        c.SetDevicePen(pen);
        TDeviceBrush brush;
        brush.Color = clBlack;
        c.SetDeviceBrush(brush);
        // With a black pen this mode inverts the pixels below, so the mark stands out on light and
        // dark backgrounds alike. The copy mode is put back afterwards, or later drawing on the
        // device would be inverted too.
        c.Device()->SetROP2(gdi::R2_NOTXORPEN);
        // A small triangle pointing down. In a chart 100 high its corners are (4, 92), (11, 92)
        // and (7, 96), inside the corner that SelectChart tests for a click.
        const TPoint mark[] = {{4, h - 8}, {11, h - 8}, {7, h - 4}};
        c.Polygon(mark);
        c.Device()->SetROP2(gdi::R2_COPYPEN);
    };
}

void TGalleryChart::SetGalleryView3D(bool view3D) {
    const int margin = view3D ? 4 : 5;
    SetMarginLeft(margin);
    SetMarginTop(margin);
    SetMarginRight(margin);
    SetMarginBottom(margin);
    // The constructor calls this before any series exists, so CreateChart calls it again once the
    // series are there.
    if (SeriesCount() == 0) {
        SetView3D(view3D);
        return;
    }
    // With a pie the 3D switch goes through the series instead of straight to the chart. Only the
    // first series is looked at.
    if (auto* pie = dynamic_cast<TPieSeries*>(GetSeries(0))) pie->SetChartView3D(view3D);
    else SetView3D(view3D);
}

void TGalleryChart::SetDisabled(bool v) {
    FDisabled = v;
    if (v) {
        setCursor(Qt::ForbiddenCursor);
        Title().Font().SetColor(GalleryGrey);
        LeftWall().Pen().SetColor(GalleryGrey);
        BottomWall().Pen().SetColor(GalleryGrey);
        for (TChartAxis* a : {&LeftAxis(), &BottomAxis()}) {
            a->Axis().SetColor(clWhite);
            a->Axis().SetWidth(1);
        }
        // Keeps Tab and clicks from focusing the chart. The mouse handlers and HandleKey check the
        // disabled state as well, so no user input selects it.
        setFocusPolicy(Qt::NoFocus);
    } else {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void TGalleryChart::mousePressEvent(QMouseEvent*) {
    if (!FDisabled && Gallery) Gallery->ChartClicked(this);
}

void TGalleryChart::mouseDoubleClickEvent(QMouseEvent*) {
    if (!FDisabled && Gallery) Gallery->ChartDoubleClicked(this);
}

void TGalleryChart::enterEvent(QEnterEvent* event) {
    TCustomChart::enterEvent(event);
    FMouseInside = true;
    // A disabled chart draws no mouse frame, so it needs no repaint.
    if (!FDisabled) update();
}

void TGalleryChart::leaveEvent(QEvent* event) {
    TCustomChart::leaveEvent(event);
    FMouseInside = false;
    if (!FDisabled) update();
}

void TGalleryChart::focusInEvent(QFocusEvent*) {
    // Focus alone never opens the variants.
    if (!FDisabled && Gallery) Gallery->Highlight(this);
}

void TGalleryChart::keyPressEvent(QKeyEvent* event) {
    // Inside a pop-up the form routes the keys itself.
    if (Gallery && !Gallery->IsSubGallery) Gallery->HandleKey(event);
    else QWidget::keyPressEvent(event);
}

void TGalleryChart::paintEvent(QPaintEvent* event) {
    // The chart paints first, as the frame lies on top of it.
    TCustomChart::paintEvent(event);
    if (FDisabled) return;
    // The mouse's frame: white and grey inside the chart, button face once it left.
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QColor light = FMouseInside ? QColor(Qt::white) : palette().color(QPalette::Button);
    const QColor dark = FMouseInside ? QColor(0x80, 0x80, 0x80) : palette().color(QPalette::Button);
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// ---------------------------------------------------------------- panel

TChartGalleryPanel::TChartGalleryPanel(QWidget* parent, TComponent* owner) : QWidget(parent), TComponent(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

TChartGalleryPanel::~TChartGalleryPanel() {
    // The pop-up and the charts are deleted while this object is still whole. Both have this panel
    // as Qt parent, and the base destructor would otherwise delete them after the members are
    // gone.
    delete FSubForm;
    FSubForm = nullptr;
    ClearCharts();
}

void TChartGalleryPanel::SetNumRows(int v) {
    if (v == FNumRows) return;
    FNumRows = v;
    PlaceCharts();
}

void TChartGalleryPanel::SetNumCols(int v) {
    if (v == FNumCols) return;
    FNumCols = v;
    PlaceCharts();
}

void TChartGalleryPanel::SetView3D(bool v) {
    // Kept for charts made later, which read it in CreateChart.
    FView3D = v;
    for (TGalleryChart* c : FCharts) c->SetGalleryView3D(v);
}

// Rounds up: with 4 columns, 8 charts give 7 / 4 + 1 = 2 rows and 9 give 8 / 4 + 1 = 3. With no
// columns or no charts the present row count is returned.
int TChartGalleryPanel::RowsFor(int count) const {
    if (FNumCols <= 0 || count <= 0) return FNumRows;
    return (count - 1) / FNumCols + 1;
}

// Integer division leaves any remainder unused at the right and bottom. For a width of 402, a
// border sum of 2 and 4 columns, a cell is 400 / 4 = 100 wide.
void TChartGalleryPanel::CalcCellSize() {
    const int b = BevelWidth + BorderWidth;
    FCellHeight = FNumRows > 0 ? (height() - b) / FNumRows : 0;
    FCellWidth = FNumCols > 0 ? (width() - b) / FNumCols : 0;
}

void TChartGalleryPanel::PlaceCharts() {
    CalcCellSize();
    // Both the remainder and the division below need at least one column.
    if (FNumCols <= 0) return;
    const int b = BevelWidth + BorderWidth;
    for (int i = 0; i < int(FCharts.size()); ++i) {
        // Charts fill row by row: with 4 columns, index 5 lands in column 1 of row 1. HandleKey
        // reverses this sum, so the two must agree.
        const int col = i % FNumCols, row = i / FNumCols;
        // The one pixel taken off leaves a gap between neighbours; in a tiny panel the size is
        // held at 0.
        const int w = std::min(FCellWidth, width() - b) - 1;
        const int h = std::min(FCellHeight, height() - b) - 1;
        FCharts[size_t(i)]->setGeometry(b + col * FCellWidth, b + row * FCellHeight, std::max(w, 0), std::max(h, 0));
    }
}

void TChartGalleryPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceCharts();
}

void TChartGalleryPanel::ClearCharts() {
    FSelected = nullptr;
    std::vector<TGalleryChart*> charts;
    // The list is emptied before the charts are deleted, so code that reaches the panel during a
    // deletion finds neither a stale list nor a stale selection.
    charts.swap(FCharts);
    for (TGalleryChart* c : charts) delete c;
}

// Makes one chart, adds it to the grid and returns it; the panel keeps ownership. Without a series
// class it uses a line series. A count below 1 still makes one series, as GetSelected can report
// nothing for an empty chart.
TGalleryChart* TChartGalleryPanel::CreateChart(const TClassInfo* seriesClass, const TClassInfo* functionClass,
                                               const std::string& title, int count) {
    const TClassInfo& type = seriesClass ? *seriesClass : TLineSeries::StaticClass();
    auto* chart = new TGalleryChart(this, this);
    chart->Gallery = this;
    FCharts.push_back(chart);
    chart->Title().Text().SetLines(SplitLines(title));
    chart->SetName(UniqueComponentName(this, "PlotGalleryChart"));
    PlaceCharts();
    for (int i = 0; i < std::max(1, count); ++i) CreateNewSeries(chart, chart, type, functionClass);
    // Shape, Gantt, arrow and bubble answer true only for their own class:
    // they cannot take another type's place.
    const bool disabled = CheckSeries && ChangingSeries && chart->SeriesCount() > 0 &&
                          !chart->GetSeries(0)->DiffersFrom(*ChangingSeries);
    chart->SetDisabled(disabled);
    ShowAxisLabels(*chart);
    chart->SetGalleryView3D(FView3D);
    if (functionClass) {
        // A function object is made just to let it set up the chart, and is freed at the end of
        // this block. A class without a creator leaves the chart as it is.
        std::unique_ptr<TObject> made(functionClass->Create ? functionClass->Create() : nullptr);
        if (auto* f = dynamic_cast<TPlotFunction*>(made.get())) f->PrepareGalleryChart(*chart);
    } else {
        for (TChartSeries* s : chart->SeriesList()) s->PrepareForGallery(!disabled);
    }
    chart->show();
    return chart;
}

void TChartGalleryPanel::ShowAxisLabels(TGalleryChart& chart) {
    // Only a maximized gallery has room for the labels.
    const bool labels = window() && window()->isMaximized();
    chart.LeftAxis().SetLabels(labels);
    chart.BottomAxis().SetLabels(labels);
}

void TChartGalleryPanel::WindowStateChanged() {
    for (TGalleryChart* c : FCharts) ShowAxisLabels(*c);
}

void TChartGalleryPanel::FillPage(const std::string& page) {
    std::vector<const TPlotSeriesType*> entries;
    if (SeriesTypeRegistry)
        for (int i = 0; i < SeriesTypeRegistry->Count(); ++i) {
            const TPlotSeriesType* t = SeriesTypeRegistry->GetSeriesType(i);
            if (*t->GalleryPage == page && (t->FunctionClass != nullptr) == FunctionsVisible) entries.push_back(t);
        }
    const int count = int(entries.size());
    FNumRows = FNumRows * FNumCols < count ? RowsFor(count) : 3;
    CalcCellSize();
    // The selection is dropped with the old charts, so the search below starts from none.
    ClearCharts();
    for (const TPlotSeriesType* t : entries)
        CreateChart(t->SeriesClass, t->FunctionClass, *t->Description, t->NumGallerySeries);
    PlaceCharts();
    // Preselects the first chart of the same class as the series being changed, passing over those
    // that carry a function. If none matches, RefreshLooks chooses.
    if (ChangingSeries)
        for (TGalleryChart* c : FCharts)
            if (c->SeriesCount() > 0 && &c->GetSeries(0)->ClassType() == &ChangingSeries->ClassType() &&
                !c->GetSeries(0)->Function()) {
                FSelected = c;
                break;
            }
    RefreshLooks();
}

void TChartGalleryPanel::ApplyLook(TGalleryChart& c, bool selected) {
    TPlotGradient& g = c.Gradient();
    TPlotFont& font = c.Title().Font();
    // Both branches set the same properties, so a chart can change look any number of times; a
    // property added to one belongs in the other too.
    if (selected) {
        g.SetDirection(gdFromTopLeft);
        g.SetStartColor(GallerySilver);
        g.SetEndColor(clWhite);
        g.SetVisible(true);
        c.View3DOptions().SetRotation(345);
        font.SetStyle({fsBold});
        font.SetColor(clBlack);
        font.SetSize(9);
        c.SetBevelOuter(bvRaised);
        // Setting focus leads back into Highlight through focusInEvent. That ends at once, because
        // FSelected already names this chart.
        if (isVisible() && c.isVisible()) c.setFocus();
    } else {
        g.SetVisible(false);
        c.SetBevelOuter(bvNone);
        font.SetStyle({});
        // A disabled chart keeps its grey title.
        if (!c.Disabled()) font.SetColor(GalleryNavy);
        font.SetSize(TPlotFont().Size());
        c.View3DOptions().SetRotation(335);
    }
    c.Invalidate();
}

void TChartGalleryPanel::RefreshLooks() {
    // Without a selection the last enabled chart is taken. If all are disabled, FSelected stays
    // null and GetSelected returns false.
    if (!FSelected)
        for (auto it = FCharts.rbegin(); it != FCharts.rend(); ++it)
            if (!(*it)->Disabled()) {
                FSelected = *it;
                break;
            }
    for (TGalleryChart* c : FCharts) ApplyLook(*c, c == FSelected);
    // Also called when the selection has not moved, for instance after a cancelled pop-up.
    if (OnChangeChart) OnChangeChart(this);
}

void TChartGalleryPanel::Highlight(TGalleryChart* chart) {
    if (chart == FSelected) return;
    // Must be set before RefreshLooks, or the focus change made there would come back in here and
    // recurse.
    FSelected = chart;
    RefreshLooks();
}

void TChartGalleryPanel::SelectChart(TGalleryChart* chart) {
    Highlight(chart);
    if (DisplaySub && chart) {
        // Reads the cursor's present position, not the event's. The hot corner is 12 by 12 pixels:
        // in a chart 100 high, x from 0 to 11 and y from 88 to 99.
        const QPoint at = chart->mapFromGlobal(QCursor::pos());
        if (at.x() >= 0 && at.x() < 12 && at.y() >= chart->height() - 12 && at.y() < chart->height())
            ShowSubGallery();
    }
}

void TChartGalleryPanel::ChartClicked(TGalleryChart* chart) { SelectChart(chart); }

void TChartGalleryPanel::ChartDoubleClicked(TGalleryChart* chart) {
    SelectChart(chart);
    if (OnSelectedChart) OnSelectedChart(this);
}

bool TChartGalleryPanel::GetSelected(const TClassInfo*& seriesClass, const TClassInfo*& functionClass,
                                     int& variant) const {
    // On false the three output parameters are left untouched.
    if (!FSelected || FSelected->SeriesCount() == 0) return false;
    const TChartSeries* s = FSelected->GetSeries(0);
    // The class records are handed out by address and must outlive the chart, since callers use
    // them after the gallery is gone.
    seriesClass = &s->ClassType();
    functionClass = s->Function() ? &s->Function()->ClassType() : nullptr;
    variant = int(FSelected->Tag());
    return true;
}

void TChartGalleryPanel::keyPressEvent(QKeyEvent* event) { HandleKey(event); }

void TChartGalleryPanel::HandleKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (FSelected && OnSelectedChart) OnSelectedChart(this);
        // The event stays accepted, so Enter does not also reach the dialog and press its default
        // button.
        return;
    }
    // Tested before the arrow keys, because Alt+Down would otherwise move the selection down.
    if (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        if (DisplaySub) ShowSubGallery();
        return;
    }
    if (!FSelected || FNumCols <= 0) return;
    const auto at = std::find(FCharts.begin(), FCharts.end(), FSelected);
    const int index = int(at - FCharts.begin());
    int col = index % FNumCols, row = index / FNumCols;
    switch (key) {
    case Qt::Key_Left:
        if (col > 0) --col;
        break;
    case Qt::Key_Up:
        if (row > 0) --row;
        break;
    case Qt::Key_Right:
        if (col < FNumCols - 1) ++col;
        break;
    case Qt::Key_Down:
        if (row < FNumRows - 1) ++row;
        break;
    default:
        // An ignored key goes on to the parent widget, which lets Esc close the dialog.
        event->ignore();
        return;
    }
    const int next = row * FNumCols + col;
    // The last row may be partly empty. With 4 columns and 10 charts, Down from index 7 gives 2 *
    // 4 + 3 = 11, which does not exist, so the selection stays. A disabled chart also stops the
    // move; it is not skipped.
    if (next < int(FCharts.size()) && !FCharts[size_t(next)]->Disabled()) Highlight(FCharts[size_t(next)]);
}

namespace {
// The pop-up's top bar: a click anywhere on it accepts.
class TSubGalleryBar : public QWidget {
public:
    // ShowSubGallery reserves the same 12 pixels when it sizes the form.
    explicit TSubGalleryBar(QDialog* form) : QWidget(form), FForm(form) { setFixedHeight(12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        const QPoint mark[] = {{4 + 0, 2 + 8}, {4 + 4, 2 + 0}, {4 + 9, 2 + 8}};
        p.drawPolygon(mark, 3);
    }
    // Takes whichever variant is selected in the inner panel at that moment.
    void mousePressEvent(QMouseEvent*) override { FForm->accept(); }

private:
    QDialog* FForm;
};

// Esc cancels; every other key goes to the inner panel.
class TSubGalleryForm : public QDialog {
public:
    explicit TSubGalleryForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {}
    TChartGalleryPanel* Inner = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) reject();
        else if (Inner) Inner->HandleKey(event);
    }
};
} // namespace

// Lets the user pick a variant of the selected chart's type in a modal pop-up; true when one was
// accepted. The inner panel is built and filled in full before the form is shown.
bool TChartGalleryPanel::ShowSubGallery() {
    // Deleting the form also deletes the inner panel, its child, so FSubPanel is cleared with it.
    delete FSubForm;
    FSubForm = nullptr;
    FSubPanel = nullptr;
    TGalleryChart* outer = FSelected;
    if (!outer || outer->SeriesCount() == 0) return false;
    // The selected chart shows its normal look while the pop-up is open.
    ApplyLook(*outer, false);

    auto* form = new TSubGalleryForm(this);
    FSubForm = form;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TSubGalleryBar(form));
    auto* inner = new TChartGalleryPanel(form, this);
    form->Inner = inner;
    FSubPanel = inner;
    // Makes the inner charts pass their keys up instead of handling them; with DisplaySub off, no
    // pop-up can open from the pop-up.
    inner->IsSubGallery = true;
    inner->DisplaySub = false;
    inner->FView3D = FView3D;
    layout->addWidget(inner, 1);

    const TClassInfo& type = outer->GetSeries(0)->ClassType();
    std::vector<std::string> names;
    {
        // A temporary series of the type exists only to list its variant names.
        std::unique_ptr<TObject> made(type.Create ? type.Create() : nullptr);
        if (auto* s = dynamic_cast<TChartSeries*>(made.get()))
            s->FillSubGallery([&names](const std::string& n) { names.push_back(n); });
    }
    inner->FNumRows = inner->RowsFor(int(names.size()));
    const int cellW = std::max(FCellWidth, 60), cellH = std::max(FCellHeight, 60);
    // The form adds 8 pixels each way and 12 for the bar. Cells of 100 by 80 in 4 columns and 2
    // rows give 408 by 180, with 408 by 168 left for the inner panel.
    form->resize(cellW * inner->NumCols() + 8, inner->NumRows() * cellH + 8 + 12);
    // The layout has not yet run on the hidden form, and CreateChart places charts by the panel's
    // present size.
    inner->resize(form->width(), form->height() - 12);
    for (int i = 0; i < int(names.size()); ++i) {
        TGalleryChart* c = inner->CreateChart(&type, nullptr, names[size_t(i)], 1);
        // The position in the name list is the variant number, so the order in which
        // FillSubGallery names them matters.
        c->SetTag(i);
        if (c->SeriesCount() > 0) c->GetSeries(0)->ApplySubGalleryVariant(i);
    }
    // Chosen here because RefreshLooks would otherwise take the last chart; Enter pressed at once
    // thus picks variant 0.
    if (!inner->Charts().empty()) inner->FSelected = inner->Charts().front();
    inner->RefreshLooks();
    inner->OnSelectedChart = [form](TChartGalleryPanel*) { form->accept(); };

    // Below the chart, inside the screen's work area.
    QPoint at = outer->mapToGlobal(QPoint(0, outer->height()));
    if (QScreen* screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        // With a work area ending at x = 1919, a form 408 wide at x = 1700 would reach 2108, so it
        // moves to 1919 - 408 - 2 = 1509. The left and top limits are applied last, so a form
        // larger than the screen keeps its top-left corner in view.
        if (at.x() + form->width() > work.right()) at.setX(work.right() - form->width() - 2);
        if (at.y() + form->height() > work.bottom()) at.setY(work.bottom() - form->height() - 2);
        at.setX(std::max(at.x(), work.left()));
        at.setY(std::max(at.y(), work.top()));
    }
    form->move(at);
    const bool chosen = RunModalDialog(form) == QDialog::Accepted;
    // SubChosen reads the inner panel's selection, so it must run before the form is deleted.
    if (chosen) SubChosen();
    delete FSubForm;
    FSubForm = nullptr;
    FSubPanel = nullptr;
    // Gives the outer chart back the selected look taken away above, whether or not a variant was
    // chosen.
    RefreshLooks();
    return chosen;
}

// Copies the pop-up's choice to the outer chart. A variant above 0 is applied to the series
// already there, while variant 0 replaces them with new ones.
void TChartGalleryPanel::SubChosen() {
    TGalleryChart* outer = FSelected;
    if (!outer || !FSubPanel || !FSubPanel->SelectedChart()) return;
    const int variant = int(FSubPanel->SelectedChart()->Tag());
    outer->SetTag(variant);
    if (variant > 0) {
        for (TChartSeries* s : outer->SeriesList()) s->ApplySubGalleryVariant(variant);
    } else if (outer->SeriesCount() > 0) {
        // Back to the type itself: fresh series of the same class.
        const TClassInfo& type = outer->GetSeries(0)->ClassType();
        // The function's class and the series count are read before the series are freed, as
        // neither can be had from them afterwards.
        const TPlotFunction* f = outer->GetSeries(0)->Function();
        const TClassInfo* fclass = f ? &f->ClassType() : nullptr;
        const int count = outer->SeriesCount();
        outer->FreeSeriesOfClass(nullptr);
        for (int i = 0; i < count; ++i) CreateNewSeries(outer, outer, type, fclass);
        // Needed again after the rebuild, because a pie takes its 3D state through the series,
        // which is new.
        outer->SetGalleryView3D(FView3D);
        for (TChartSeries* s : outer->SeriesList()) s->PrepareForGallery(true);
    }
    if (OnSubSelected) OnSubSelected(this);
}

} // namespace sx
