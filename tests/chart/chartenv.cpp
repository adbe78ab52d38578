/*
 * Registers a global test environment during static initialisation, so QApplication and the chart
 * library are started before the first test; fixtures may repeat the call.
 */
#include "chart/chartenv.h"

#include "chart/base/chartinit.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace sx::test {

void EnsureChartLibrary() {
    if (!QApplication::instance()) {
        // QApplication refers to argc and argv for its lifetime, hence static.
        static int argc = 1;
        static char name[] = "test_chart";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    InitChartLibrary();
}

namespace {
class ChartEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureChartLibrary(); }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ChartEnvironment);
} // namespace

} // namespace sx::test
