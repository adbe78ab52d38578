/*
 * Publishes the settings of a single axis label and keeps an axis' list of such labels. The list
 * owns its items and builds each on the axis' parent chart, so item and axis repaint the same
 * chart. A new value or text reaches the screen through that chart's Invalidate, and without a
 * parent chart it is only stored. Assign refills the list through Add, so the copies belong to
 * this axis and share no item with the source.
 */
#include "chart/axis/axisitems.h"

#include "chart/axis/axis.h"
#include "chart/base/prophelpers.h"
#include "chart/control/axispanel.h"

namespace sx {

namespace {
using I = TAxisItem;
constexpr TPropInfo ItemProps[] = {
    Prop<&I::Value, &I::SetValue>("Value", TPropKind::Float),
    Prop<&I::Text, &I::SetText>("Text", TPropKind::String, {}, [](const TObject& o) { return !As<I>(o).Text().empty(); }),
    NamedProp<&I::Bevel, &I::SetBevel>("Bevel", TPropKind::Enumeration, BevelCutNames, bvNone),
    RangeProp<&I::BevelWidth, &I::SetBevelWidth>("BevelWidth", 1, INT32_MAX, 2),
    Prop<&I::Color, &I::SetColor>("Color", TPropKind::Color, clWhite),
    ObjectProp<&I::Font, &I::SetFont, &I::FontIfAny>("Font"),
    ObjectProp<&I::Gradient, &I::SetGradient, &I::GradientIfAny>("Gradient"),
    ObjectProp<&I::Shadow, &I::SetShadow, &I::ShadowIfAny>("Shadow"),
    NamedProp<&I::ShapeStyle, &I::SetShapeStyle>("ShapeStyle", TPropKind::Enumeration, ShapeStyleNames, fosRectangle),
    RangeProp<&I::Transparency, &I::SetTransparency>("Transparency", 0, 100, 0),
    Prop<&I::Transparent, &I::SetTransparent>("Transparent", TPropKind::Boolean, 1),
};
} // namespace

SX_DEFINE_CLASS(TAxisItem, TPlotCustomShape, ItemProps)

TAxisItem::TAxisItem(TCustomPlotPanel* parent) : TPlotCustomShape(parent) {
    // The change handler is taken off while the defaults are set and put back after, so building
    // an item notifies nobody.
    const TNotifyEvent handler = OnChange();
    SetOnChange({});
    SetTransparent(true);
    SetColor(clWhite);
    SetOnChange(handler);
}

void TAxisItem::SetValue(double v) {
    if (FValue == v) return;
    FValue = v;
    if (ParentChart()) ParentChart()->Invalidate();
}

void TAxisItem::SetText(const std::string& v) {
    if (FText == v) return;
    FText = v;
    if (ParentChart()) ParentChart()->Invalidate();
}

TAxisItems::TAxisItems(TChartAxis& axis) : FAxis(axis) {
    FFormat = std::make_unique<TPlotShape>(axis.ParentChart());
    const TNotifyEvent handler = FFormat->OnChange();
    FFormat->SetOnChange({});
    FFormat->SetTransparent(true);
    FFormat->SetOnChange(handler);
}

TAxisItems::~TAxisItems() = default;

TAxisItem& TAxisItems::Item(int index) const {
    // Checked while the index is still signed: cast to size_t, -1 would become a huge position.
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return *FItems[static_cast<size_t>(index)];
}

TAxisItem& TAxisItems::Add(double value) { return Add(value, {}); }

TAxisItem& TAxisItems::Add(double value, const std::string& text) {
    auto item = std::make_unique<TAxisItem>(FAxis.ParentChart());
    item->SetValue(value);
    item->SetText(text);
    FItems.push_back(std::move(item));
    // The vector holds pointers, so the returned reference survives later calls of Add; Clear and
    // Assign end it.
    return *FItems.back();
}

void TAxisItems::Clear() {
    FItems.clear();
    if (FAxis.ParentChart()) FAxis.ParentChart()->Invalidate();
}

void TAxisItems::Assign(const TAxisItems& source) {
    FFormat->Assign(*source.FFormat);
    FItems.clear();
    for (const auto& item : source.FItems) Add(item->Value(), item->Text());
}

} // namespace sx
