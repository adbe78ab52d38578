#include "chart/base/chartinit.h"

#include "chart/base/chartmessages.h"

namespace sx {

void InitChartLibrary() {
    // First: everything after it reads its texts from the tables.
    InitChartMessages();
}

void ShutdownChartLibrary() { DoneChartMessages(); }

} // namespace sx
