/*
 * Draws a strip of buttons and turns mouse presses, auto-repeat ticks and the space key into
 * button indexes. Each button forwards its press and release to the navigator, which owns the
 * repeat timer and the focused index. All three inputs end in ButtonClicked, where the grid
 * version first acts on the attached grid; the base then refreshes the enabled states and calls
 * OnButtonClicked. The link to a panel or grid is dropped when either side is destroyed.
 */
#include "chartedit/grid/navigator.h"

#include "chart/base/chartmessages.h"
#include "chart/base/plotutils.h"
#include "chart/control/axispanel.h"
#include "chartedit/grid/chartgrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace sx {

namespace {

// Indexed by button number, as are kHints and FButtons, so the order here must match the nb
// constants.
constexpr const char* kGlyphNames[kNavButtonCount] = {"FIRST", "PRIOR", "NEXT", "LAST", "INSERT",
                                                      "DELETE", "EDIT", "POST", "CANCEL"};
constexpr TChartMessage kHints[kNavButtonCount] = {msgNavFirst,  msgNavPrior, msgNavNext, msgNavLast, msgNavInsert,
                                                   msgNavDelete, msgNavEdit,  msgNavPost, msgNavCancel};

// The glyph picture holds the enabled and the disabled glyph side by side.
QIcon NavGlyph(int index) {
    // One image holds both states, so a picture 32 wide gives two glyphs of 16. A failed load
    // yields an empty icon and the button still works.
    QImage both;
    if (!LoadResourceBitmap(both, std::string("PlotNav_") + kGlyphNames[index], "")) return {};
    const int w = both.width() / 2;
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(both.copy(0, 0, w, both.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(both.copy(w, 0, w, both.height())), QIcon::Disabled);
    return icon;
}

} // namespace

// Shares the width among the visible buttons and reports the total through navigatorWidth.
// Unaligned, the remainder is dropped: 241 over 4 buttons gives 60 each and a navigator of 240.
// Aligned, the full width is kept and the remainder spread out. Both examples assume the minimum
// button width has not raised the total.
std::vector<int> NavigatorButtonWidths(int width, int visibleCount, bool aligned, int& navigatorWidth) {
    // Counting at least one button avoids a division by zero when none is visible.
    const int n = std::max(1, visibleCount);
    width = std::max(width, n * kNavMinButtonWidth);
    const int buttonWidth = width / n;
    std::vector<int> widths(size_t(n), buttonWidth);
    if (!aligned) {
        navigatorWidth = n * buttonWidth;
        return widths;
    }
    navigatorWidth = width;
    const int leftover = width - n * buttonWidth;
    // Spreads the leftover pixels evenly instead of piling them on the last buttons. For 241 over
    // 4, leftover is 1 and the accumulator starts at 2, then goes 1, 0, -1: the third button gets
    // the extra pixel, giving 60, 60, 61, 60. Starting at half of n centres the wider buttons.
    int accumulator = n / 2;
    for (int& w : widths) {
        accumulator -= leftover;
        if (accumulator < 0) {
            ++w;
            accumulator += n;
        }
    }
    return widths;
}

// ---- TPlotNavButton

TPlotNavButton::TPlotNavButton(TCustomPlotNavigator* navigator, int index)
    : QToolButton(navigator), FNavigator(navigator), FIndex(index) {
    setAutoRaise(true);
    // Keyboard focus belongs to the navigator as a whole; the buttons just paint it.
    setFocusPolicy(Qt::NoFocus);
    setIcon(NavGlyph(index));
    setEnabled(false);
}

// A left press bypasses QToolButton, so the down state is set by hand here and cleared on release.
// It must be set before the timer ticks, as RepeatTick checks isDown.
void TPlotNavButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return QToolButton::mousePressEvent(event);
    setDown(true);
    FNavigator->ButtonPressed(FIndex);
}

void TPlotNavButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QToolButton::mouseReleaseEvent(event);
    setDown(false);
    FNavigator->ButtonReleased(FIndex);
}

void TPlotNavButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    // The focus frame needs both the navigator's focus and this button's index, so moving either
    // one requires a repaint of the buttons concerned.
    if (!FNavigator->hasFocus() || FNavigator->FocusedButton() != FIndex) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(3, 3, -3, -3);
    if (isDown()) option.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// ---- TCustomPlotNavigator

TCustomPlotNavigator::TCustomPlotNavigator(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    FRepeatTimer.setSingleShot(false);
    connect(&FRepeatTimer, &QTimer::timeout, this, [this] { RepeatTick(); });
    CreateButtons();
    // The base shows just the buttons before nbInsert; TChartGridNavigator turns the rest back on.
    for (int i = nbInsert; i < kNavButtonCount; ++i) FButtons[size_t(i)]->setVisible(false);
    resize(241, 25);
    // Qt defers the resize event of a widget that is not yet shown, so the layout is run directly.
    LayoutButtons();
}

TCustomPlotNavigator::~TCustomPlotNavigator() { SetPanel(nullptr); }

void TCustomPlotNavigator::CreateButtons() {
    for (int i = 0; i < kNavButtonCount; ++i) {
        FButtons[size_t(i)] = new TPlotNavButton(this, i);
        FButtons[size_t(i)]->setToolTip(QString::fromStdString(ButtonHint(i)));
    }
}

// A missing or empty custom hint falls back to the standard message. Hints of {"", "Back"} change
// the second button alone.
std::string TCustomPlotNavigator::ButtonHint(int index) const {
    if (size_t(index) < FHints.size() && !FHints[size_t(index)].empty()) return FHints[size_t(index)];
    return ChartMessages[kHints[index]];
}

void TCustomPlotNavigator::SetButtonHints(const std::vector<std::string>& hints) {
    FHints.assign(hints.begin(), hints.begin() + std::min<ptrdiff_t>(ptrdiff_t(hints.size()), kNavButtonCount));
    for (int i = 0; i < kNavButtonCount; ++i) FButtons[size_t(i)]->setToolTip(QString::fromStdString(ButtonHint(i)));
}

void TCustomPlotNavigator::SetPanel(TCustomPlotPanel* panel) {
    if (FPanel == panel) return;
    if (FPanel) {
        // Disconnecting first keeps the old panel's later destruction from clearing a newer
        // FPanel.
        disconnect(FPanel, &QObject::destroyed, this, nullptr);
        if (!FPanel->Destroying()) FPanel->RemoveListener(this);
    }
    FPanel = panel;
    if (FPanel) {
        FPanel->AddListener(this);
        // Gone without telling: nothing to leave.
        connect(FPanel, &QObject::destroyed, this, [this] { FPanel = nullptr; });
    }
    EnableButtons();
}

void TCustomPlotNavigator::SetFocusedButton(int index) {
    if (index == FFocused) return;
    const int old = FFocused;
    FFocused = index;
    FButtons[size_t(old)]->update();
    FButtons[size_t(index)]->update();
}

void TCustomPlotNavigator::LayoutButtons() {
    // The resize below can re-enter through resizeEvent; the flag stops that nested layout.
    if (FLayingOut) return;
    FLayingOut = true;
    std::vector<TPlotNavButton*> shown;
    // isVisibleTo tells which buttons would show along with the navigator, so the layout also
    // works while the navigator itself is still hidden.
    for (TPlotNavButton* b : FButtons)
        if (b->isVisibleTo(this)) shown.push_back(b);
    int navigatorWidth = width();
    const std::vector<int> widths = NavigatorButtonWidths(width(), int(shown.size()), Aligned, navigatorWidth);
    const int h = std::max(height(), kNavMinButtonHeight);
    if (navigatorWidth != width() || h != height()) resize(navigatorWidth, h);
    const int buttonHeight = frameShape() == QFrame::NoFrame ? h : h - 4;
    int x = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setGeometry(x, 0, widths[i], buttonHeight);
        x += widths[i];
    }
    for (TPlotNavButton* b : FButtons)
        if (!b->isVisibleTo(this)) b->move(width() + 1, 0);
    FLayingOut = false;
}

void TCustomPlotNavigator::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutButtons();
}

void TCustomPlotNavigator::ButtonClicked(int index) {
    EnableButtons();
    if (OnButtonClicked) OnButtonClicked(index);
}

void TCustomPlotNavigator::ButtonPressed(int index) {
    const int old = FFocused;
    // Set before setFocus, so that focusInEvent repaints the new button; the old one is repainted
    // below.
    FFocused = index;
    if (focusPolicy() & Qt::TabFocus) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        FButtons[size_t(old)]->update();
        FButtons[size_t(index)]->update();
    }
    FRepeatIndex = index;
    // The first repeat comes after 400 ms; RepeatTick then shortens the interval to 100 ms.
    FRepeatTimer.start(400);
    try {
        ButtonClicked(index);
    } catch (...) {
        // The timer is already running, so a click that throws must end the repeat before the
        // exception leaves.
        FRepeatTimer.stop();
        FRepeatIndex = -1;
        throw;
    }
}

void TCustomPlotNavigator::ButtonReleased(int index) {
    (void)index;
    FRepeatTimer.stop();
    FRepeatIndex = -1;
}

void TCustomPlotNavigator::RepeatTick() {
    if (FRepeatIndex < 0) return;
    FRepeatTimer.setInterval(100);
    TPlotNavButton* button = FButtons[size_t(FRepeatIndex)];
    // A click may disable its own button, as Prior does on reaching the first data row; later
    // ticks then do nothing.
    if (!button->isDown() || !button->isEnabled()) return;
    try {
        ButtonClicked(FRepeatIndex);
    } catch (...) {
        FRepeatTimer.stop();
        FRepeatIndex = -1;
        throw;
    }
}

// Steps over hidden buttons and stops at either end without wrapping. Disabled buttons can take
// the focus, which is why the space key checks isEnabled.
void TCustomPlotNavigator::MoveFocus(int step) {
    for (int i = FFocused + step; i >= 0 && i < kNavButtonCount; i += step)
        if (FButtons[size_t(i)]->isVisibleTo(this)) {
            SetFocusedButton(i);
            return;
        }
}

void TCustomPlotNavigator::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        if (FButtons[size_t(FFocused)]->isEnabled()) ButtonClicked(FFocused);
        break;
    case Qt::Key_Left: MoveFocus(-1); break;
    case Qt::Key_Right: MoveFocus(1); break;
    default: QFrame::keyPressEvent(event); return;
    }
    event->accept();
}

void TCustomPlotNavigator::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    FButtons[size_t(FFocused)]->update();
}

void TCustomPlotNavigator::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    FButtons[size_t(FFocused)]->update();
}

// ---- TChartGridNavigator

TChartGridNavigator::TChartGridNavigator(QWidget* parent) : TCustomPlotNavigator(parent) {
    for (TPlotNavButton* b : FButtons) b->setVisible(true);
    // The base constructor laid out with the later buttons hidden, so the widths are shared out
    // again.
    LayoutButtons();
}

// Detaches while this class's members still exist, before the base destructor runs.
TChartGridNavigator::~TChartGridNavigator() { SetGrid(nullptr); }

void TChartGridNavigator::SetGrid(TChartGrid* grid) {
    if (grid == FGrid) return;
    if (FGrid) {
        disconnect(FGridGone);
        if (FGrid->Navigator() == this) FGrid->SetNavigator(nullptr);
    }
    // Assigned before SetNavigator, so a call back into SetGrid with the same grid returns at
    // once.
    FGrid = grid;
    if (FGrid) {
        FGrid->SetNavigator(this);
        FGridGone = connect(FGrid, &QObject::destroyed, this, [this] {
            FGrid = nullptr;
            EnableButtons();
        });
    }
    EnableButtons();
}

void TChartGridNavigator::ButtonClicked(int index) {
    if (FGrid) {
        // Rows count from the top of the grid, headers included: five points give a RowCount of 7,
        // with first 2 and last 6.
        const int row = FGrid->Row(), first = kGridFirstDataRow, last = FGrid->RowCount() - 1;
        switch (index) {
        case nbFirst:
            if (row > first) FGrid->SetRow(first);
            break;
        case nbPrior:
            if (row > first) FGrid->SetRow(row - 1);
            break;
        case nbNext:
            if (row < last) FGrid->SetRow(row + 1);
            break;
        case nbLast: FGrid->SetRow(last); break;
        case nbInsert: FGrid->InsertRow(); break;
        case nbDelete: FGrid->DeleteRow(); break;
        case nbEdit:
            // The grid gets the keyboard focus before its editor opens.
            FGrid->setFocus();
            FGrid->StartEditing();
            break;
        case nbPost: FGrid->StopEditing(false); break;
        case nbCancel: FGrid->StopEditing(true); break;
        default: break;
        }
    }
    // Runs after the action, so the enabled states reflect the new row and editing state before
    // OnButtonClicked is told.
    TCustomPlotNavigator::ButtonClicked(index);
}

void TChartGridNavigator::EnableButtons() {
    const auto set = [this](int i, bool on) { FButtons[size_t(i)]->setEnabled(on); };
    if (!FGrid) {
        for (int i = 0; i < kNavButtonCount; ++i) set(i, false);
        return;
    }
    const int row = FGrid->Row(), last = FGrid->RowCount() - 1;
    set(nbFirst, row > kGridFirstDataRow);
    set(nbPrior, row > kGridFirstDataRow);
    set(nbNext, row < last);
    set(nbLast, row < last);
    const bool editing = FGrid->Editing();
    // Insert, Delete and Edit need a chart with at least one series and no open editor; a grid
    // without a chart leaves them off. Post and Cancel are the reverse, enabled while an editor is
    // open.
    const bool insert = FGrid->AllowEditing() && !editing && FGrid->Chart() && FGrid->Chart()->SeriesCount() > 0;
    set(nbInsert, insert);
    set(nbDelete, FGrid->RowCount() > 1 && insert && FGrid->AnySeriesHasPoints());
    set(nbEdit, insert);
    set(nbPost, editing);
    set(nbCancel, editing);
}

} // namespace sx
