#pragma once
// The literal way of keeping a new mark off the earlier ones: every stored
// position of first .. index - 1 in turn, the new box r computed once, each
// box it meets moving the mark by its own overlap.
#include "chart/series/marks.h"

#include <algorithm>

namespace sx::test {

inline void AvoidOverlapLiterally(TSeriesMarks& marks, int first, int index, TSeriesMarkPosition& position) {
    const TRect r = marks.OverlapBox(index, position);
    for (int i = std::max(first, 0); i < index; ++i) {
        const TSeriesMarkPosition* p = marks.Positions().Position(i);
        if (!p) continue;
        const TRect b = marks.OverlapBox(i, *p);
        const bool meet = std::max(r.Left, b.Left) < std::min(r.Right, b.Right) &&
                          std::max(r.Top, b.Top) < std::min(r.Bottom, b.Bottom);
        if (!meet) continue;
        const int move = r.Top < b.Top ? -(r.Bottom - b.Top) : b.Bottom - r.Top;
        position.LeftTop.Y += move;
        position.ArrowTo.Y += move;
    }
}

} // namespace sx::test
