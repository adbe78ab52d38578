// The one file of the chart tests that knows the build folder: where the
// tests write their pictures and files.
#include <QDir>
#include <QString>

#include <string>

namespace sx::test {

std::string OutputPath(const std::string& name) {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/" + name;
}

QString OutputFile(const std::string& name) { return QString::fromStdString(OutputPath(name)); }

} // namespace sx::test

namespace sx::mfcheck {

std::string OutputFolder() { return sx::test::OutputPath(""); }

} // namespace sx::mfcheck
