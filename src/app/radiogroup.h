#pragma once
// A titled group of radio buttons, one per item, laid out in columns filled
// top to bottom. Forms set the items, columns and chosen item as properties.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace sx {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex NOTIFY Click)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return FItems; }
    void SetItems(const QStringList& items);
    int Columns() const { return FColumns; }
    void SetColumns(int columns);
    // -1: no item chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

signals:
    // The chosen item changed, by the user or by code.
    void Click();

private:
    void Rebuild();
    QButtonGroup* FButtons;
    QGridLayout* FGrid;
    QStringList FItems;
    int FColumns = 1;
};

} // namespace sx
