// The one file of the metafile checks that knows the build folder.
#include <QDir>

#include <string>

namespace sx::mfcheck {

std::string OutputFolder() {
    QDir().mkpath(SELTRIX_BINARY_DIR "/test-output");
    return SELTRIX_BINARY_DIR "/test-output/";
}

} // namespace sx::mfcheck
