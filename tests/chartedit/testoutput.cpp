// The one file of the chart editor tests that knows the build folder: where
// the tests write their pictures.
#include <QDir>

#include <string>

namespace sx::test {

std::string OutputPath(const std::string& name) {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/" + name;
}

} // namespace sx::test
