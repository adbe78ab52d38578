/*
 * Turns a set of mouse modes into tool objects by walking one fixed table that pairs a mode with a
 * factory function.
 */
#include "view/mousetool.h"

#include "view/selecttools.h"
#include "view/zoomtools.h"

namespace sx {

namespace {
// Gives the tool constructors one plain function signature, which a table row can hold as a
// pointer.
template <typename T>
std::unique_ptr<TMouseTool> Make(TMouseToolHost& host) {
    return std::make_unique<T>(host);
}
} // namespace

std::vector<std::unique_ptr<TMouseTool>> MakeMouseTools(TPxMouseInteract modes, TMouseToolHost& host) {
    struct Row {
        TPxMouseInteractItems mode;
        std::unique_ptr<TMouseTool> (*make)(TMouseToolHost&);
    };
    // Row order, not the set, decides the order of the tools: zoom and panning get an event before
    // a selection tool can take it.
    static constexpr Row kRows[] = {
        {miZoom, Make<TZoomClickTool>},
        {miScroll, Make<TPanTool>},
        {miSelect, Make<TRectSelectTool>},
        {miSelectPolygon, Make<TPolygonSelectTool>},
        {miSelectLasso, Make<TLassoSelectTool>},
        {miSelectCircle, Make<TCircleSelectTool>},
        {miSelectZoom, Make<TSelectZoomTool>},
        {miSelectMagicWand, Make<TMagicWandTool>},
    };
    std::vector<std::unique_ptr<TMouseTool>> tools;
    for (const Row& r : kRows)
        if (modes.Has(r.mode)) tools.push_back(r.make(host));
    return tools;
}

} // namespace sx
