#include "chart/base/chartinit.h"

#include "chart/base/chartmessages.h"
#include "chart/base/drawsettings.h"

namespace sx {

void InitChartLibrary() {
    // First: everything after it reads its texts from the tables.
    InitChartMessages();
    InitDefaultChartFont();
}

void ShutdownChartLibrary() { DoneChartMessages(); }

} // namespace sx
