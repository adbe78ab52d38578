/*
 * Publishes the depth of an axis' grid lines and copies one grid pen to another.
 */
#include "chart/axis/gridpen.h"

namespace sx {

namespace {
using GridPen = TAxisGridPen;
constexpr TPropInfo GridPenProps[] = {
    Prop<&GridPen::ZPosition, &GridPen::SetZPosition>("ZPosition", TPropKind::Float, {},
                                          [](const TObject& o) {
                                              const auto& g = static_cast<const GridPen&>(o);
                                              // With a default of 100, a depth of 0 is stored and
                                              // 100 is not.
                                              return g.ZPosition() != g.DefaultZPosition();
                                          }),
};
} // namespace

SX_DEFINE_CLASS(TAxisGridPen, TDottedGrayPen, GridPenProps)

void TAxisGridPen::Assign(const TPersistent& source) {
    // Another kind of source leaves both fields alone; the axis' default depth is not copied
    // either.
    if (const auto* g = dynamic_cast<const TAxisGridPen*>(&source)) {
        FCentered = g->FCentered;
        FZPosition = g->FZPosition;
    }
    TDottedGrayPen::Assign(source);
}

} // namespace sx
