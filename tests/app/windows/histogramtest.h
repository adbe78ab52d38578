#pragma once
// What the histogram chart and window tests share: the folder for their
// pictures, outside tools run through the shell, and a clipboard that keeps
// the metafile it is given.
#include "platform/clipboard.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sx::histtest {

// In test-output/ of the build folder (defined in histogramchart_test.cpp,
// so that only that file takes the build folder's path).
std::string OutputPath(const std::string& name);

// What command said on both streams, without the trailing blank.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(("{ " + command + "; } 2>&1").c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

inline bool HaveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

struct MetafileClipboard : TClipboard {
    std::optional<bool> enhanced;
    std::vector<uint8_t> bytes;
    bool Open() override { return true; }
    void Close() override {}
    void PutDib(const std::vector<uint8_t>&) override {}
    std::optional<TClipboardDib> GetDib() override { return std::nullopt; }
    void PutText(const std::string&) override {}
    void PutMetafile(bool e, const std::vector<uint8_t>& b) override { enhanced = e, bytes = b; }
};

} // namespace sx::histtest
