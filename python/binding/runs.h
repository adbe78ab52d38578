#pragma once
// The module's calls into the libraries. Each takes its images as numpy
// arrays (checked by images.h) and runs without the GIL; Ctrl+C and the
// progress callable are served from the run's own progress reports, and
// Ctrl+C on the main thread also ends a filter at its next row.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace sxpy {

namespace py = pybind11;

// Once, when the module loads: the file formats as the driver has them, the
// messages of runs, the default thread count, the signal module (which the
// Ctrl+C hook of every run asks).
void InitRuns();
// The filter threads a run takes when the caller names none: the driver's,
// the processors the calling thread may run on now.
int DefaultThreads();

// The snake_case keyword of a row's parameter name: "MaskSize" -> "mask_size",
// "X1" -> "x1"; a Python keyword gets a trailing "_" ("Lambda" -> "lambda_").
std::string ParamKeyword(const std::string& name);

// The member of that name on a copy of image with the values in declared
// order; threads 0 takes DefaultThreads(). Returns the result and the
// messages the run showed. ValueError for a value the row refuses or a
// rectangle off the image, RuntimeError when no pass ran.
py::tuple RunMember(const std::string& name, const py::handle& image, const std::vector<double>& values,
                    int threads, const py::object& progress);

// ValueError or TypeError as RunMember raises them when the member's row
// refuses the values; nothing when it takes them.
void CheckValues(const std::string& name, const std::vector<double>& values);

// The member as a batch sweep with statistics calls it: the rows it writes
// against the reference, read by the member from referenceFile as the
// workbench's sweeps read their "Org File" (reference holds the same image).
// One row per stored pass, "PREFIX;NMSE;RMSE;SNR;PSNR;NCD" as the batch
// memo holds it; a member that writes no rows has each pass's result
// measured into a row the same way. Returns the rows, the messages and
// None, or the exception RunMember would raise when it came after a pass's
// row (the rows then those of the passes before it); raises as RunMember
// when no row came, and ValueError when the reference's size differs.
py::tuple SweepMember(const std::string& name, const py::handle& image, const std::vector<double>& values,
                      const py::handle& reference, const std::string& referenceFile, int threads,
                      const py::object& progress);

// Noise of a model row on a copy of image from generator state seed.
py::array AddNoise(const py::handle& image, const std::string& model, const std::vector<double>& values,
                   uint32_t seed, int channel);

// The measures of image against reference: the statistics window's figures
// by name and the batch row's text after its label (";NMSE;RMSE;SNR;PSNR;NCD").
py::tuple Measure(const py::handle& reference, const py::handle& image);

// Any format the workbench reads, by content, or an http:// address.
py::array ReadImage(const std::string& name);
// In the format of the name's extension, whole before it replaces a file.
void WriteImage(const std::string& name, const py::handle& image);

} // namespace sxpy
