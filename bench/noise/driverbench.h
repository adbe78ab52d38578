#pragma once
// What the benchmarks that time the seltrix-filter driver share: its printed
// run time, and the image as a file it reads.
#include "noise/filterbench.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sxbench {

// The driver's printed run time of one process, in ms; -1 when it fails.
inline double DriverMillis(const std::string& driver, const std::string& command, const std::string& in,
                           const std::string& out, int threads, const std::string& args) {
    const std::string line = driver + " " + command + " " + in + " " + out + " --threads " + std::to_string(threads) +
                             " " + args + " 2>&1";
    FILE* p = popen(line.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    double ms = -1;
    const std::string prefix = command + ": ";
    while (std::fgets(buf, sizeof buf, p))
        if (std::strncmp(buf, prefix.c_str(), prefix.size()) == 0) ms = std::atof(buf + prefix.size());
    return pclose(p) == 0 ? ms : -1;
}

// The image as a binary PPM (red, green, blue), which the driver reads.
inline void WritePpm(const Image& img, const std::string& name) {
    std::ofstream f(name, std::ios::binary);
    f << "P6\n" << img.Cols() << " " << img.Rows() << "\n255\n";
    std::vector<char> row(static_cast<size_t>(img.Cols()) * 3);
    for (int y = 0; y < img.Rows(); ++y) {
        for (int x = 0; x < img.Cols(); ++x) {
            const sx::TRGBTriple p = img(x, y);
            row[x * 3 + 0] = static_cast<char>(p.rgbtRed);
            row[x * 3 + 1] = static_cast<char>(p.rgbtGreen);
            row[x * 3 + 2] = static_cast<char>(p.rgbtBlue);
        }
        f.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!f) throw std::runtime_error("cannot write " + name);
}

} // namespace sxbench
