#pragma once
// A row of nine flat buttons (first, prior, next, last, insert, delete,
// edit, post, cancel) with glyphs, hints, a keyboard focus of its own and
// auto-repeat while a button is held; and the navigator of a data grid.
#include "chart/panel/plotpanel.h"

#include <QFrame>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace sx {

class TChartGrid;
class TCustomPlotNavigator;

enum TPlotNavButtonIndex : int {
    nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, kNavButtonCount,
};

// Smallest button.
constexpr int kNavMinButtonWidth = 20;
constexpr int kNavMinButtonHeight = 18;

// The navigator's layout as numbers: the width of each of visibleCount
// buttons for a navigator width wide. An aligned navigator spreads the
// pixels left over one by one; an unaligned one shrinks to the buttons
// (its new width in navigatorWidth).
std::vector<int> NavigatorButtonWidths(int width, int visibleCount, bool aligned, int& navigatorWidth);

class TPlotNavButton : public QToolButton {
    Q_OBJECT
public:
    TPlotNavButton(TCustomPlotNavigator* navigator, int index);
    int Index() const { return FIndex; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TCustomPlotNavigator* FNavigator;
    int FIndex;
};

class TCustomPlotNavigator : public QFrame, public TPlotEventListener {
    Q_OBJECT
public:
    // 241 x 25, no bevels; buttons 4 to 8 hidden, all disabled.
    explicit TCustomPlotNavigator(QWidget* parent = nullptr);
    ~TCustomPlotNavigator() override;

    TPlotNavButton* Button(int index) const { return FButtons[size_t(index)]; }
    int FocusedButton() const { return FFocused; }
    void SetFocusedButton(int index);
    // A hint that is not empty replaces the button's default hint.
    void SetButtonHints(const std::vector<std::string>& hints);
    std::string ButtonHint(int index) const;

    // Registers with the panel's listeners (leaving the old one's).
    void SetPanel(TCustomPlotPanel* panel);
    TCustomPlotPanel* Panel() const { return FPanel; }

    // Laid out as a child that fills its place (the leftover pixels spread).
    bool Aligned = false;
    void LayoutButtons();

    std::function<void(int index)> OnButtonClicked;

    // EnableButtons, then the event.
    virtual void ButtonClicked(int index);
    virtual void EnableButtons() {}

    // ---- Auto-repeat: 400 ms after the press, then every 100 ms while held.
    void ButtonPressed(int index);
    void ButtonReleased(int index);
    bool Repeating() const { return FRepeatIndex >= 0; }
    int RepeatInterval() const { return FRepeatTimer.interval(); }
    // One tick of the repeat timer (the timer calls it; tests may too).
    void RepeatTick();

    void PlotEvent(TPlotEvent& event) override { PanelEvent(event); }

protected:
    virtual void CreateButtons();
    virtual void PanelEvent(TPlotEvent& event) { (void)event; }
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    std::array<TPlotNavButton*, kNavButtonCount> FButtons{};

private:
    void MoveFocus(int step);

    int FFocused = 0;
    std::vector<std::string> FHints;
    TCustomPlotPanel* FPanel = nullptr;
    QTimer FRepeatTimer;
    int FRepeatIndex = -1;
    bool FLayingOut = false;
};

// The navigator of a data grid: the buttons move the grid's row, insert,
// delete and edit its points.
class TChartGridNavigator : public TCustomPlotNavigator {
    Q_OBJECT
public:
    explicit TChartGridNavigator(QWidget* parent = nullptr);
    ~TChartGridNavigator() override;

    TChartGrid* Grid() const { return FGrid; }
    // Links the grid both ways and enables the buttons.
    void SetGrid(TChartGrid* grid);

    void ButtonClicked(int index) override;
    void EnableButtons() override;

private:
    TChartGrid* FGrid = nullptr;
    QMetaObject::Connection FGridGone;
};

} // namespace sx
