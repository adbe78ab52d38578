/*
 * Registers a GoogleTest environment during static initialisation, so that the chart libraries are
 * started before the first test runs.
 */
#include "chartedit/chartedittest.h"

#include <gtest/gtest.h>

namespace sx::test {
namespace {
class ChartEditEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureChartLibrary(); }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ChartEditEnvironment);
} // namespace
} // namespace sx::test
