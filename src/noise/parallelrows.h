#pragma once
// Splits the rows of a filter pass across threads. The filter-run protocol's
// progress reports stay on the calling thread and in row order: a report for
// row y runs once every row before y is finished, so a report that throws
// (the stop request) ends the pass with no half-visible effect, as the pass
// writes only its own output copy.
#include <functional>

namespace sx {

// Threads used by the row-parallel filters; 0 (the default) means one per
// processor core. Set to 1 for the single-threaded behaviour.
void SetFilterThreadCount(int count);
int FilterThreadCount();

// Calls rows(a, b) for bands [a, b) covering [y0, y1), on worker threads and
// the calling thread. When report is set, report(y) runs on the calling
// thread for every y in [y0, y1) with y % reportStep == 0, in increasing order,
// after all rows before y are done; a band never spans such a row. An
// exception from report or rows stops the other bands and is rethrown.
void ParallelRows(int y0, int y1, const std::function<void(int, int)>& rows, int reportStep = 0,
                  const std::function<void(int)>& report = {});

} // namespace sx
