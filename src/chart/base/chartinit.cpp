#include "chart/base/chartinit.h"

#include "chart/base/chartmessages.h"
#include "chart/base/drawsettings.h"
#include "chart/series/registry.h"
#include "platform/random.h"

namespace sx {

void InitChartLibrary() {
    // First: everything after it reads its texts from the tables.
    InitChartMessages();
    InitDefaultChartFont();
    // Once per start: the shared generator and the type lists outlive a
    // refill of the texts.
    if (!SeriesTypeRegistry) {
        Randomize();
        CreateTypeRegistries();
    }
}

void ShutdownChartLibrary() {
    FreeTypeRegistries();
    DoneChartMessages();
}

} // namespace sx
