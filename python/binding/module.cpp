// seltrix._seltrix: the thin layer under the seltrix package. It hands out
// the member rows, the noise model rows and the calls of runs.h; the package
// builds its functions, signatures and checks of kinds from the rows.
#include "runs.h"

#include "noise/members.h"
#include "noise/noisemodels.h"
#include "platform/buildversion.h"
#include "platform/exceptions.h"

#include <pybind11/stl.h>

#include <cmath>
#include <iterator>

namespace py = pybind11;

namespace {

// The names are part of what the package reads from the rows, so a change here has to be made
// there too.
const char* KindName(sx::TParamKind kind) {
    switch (kind) {
    case sx::TParamKind::Int: return "int";
    case sx::TParamKind::Byte: return "byte";
    case sx::TParamKind::Real: return "real";
    case sx::TParamKind::Bool: return "bool";
    case sx::TParamKind::Norm: return "norm";
    }
    return "?";
}

// A limit or default of a row: an int for the integer kinds, None for "no default".
py::object RowNumber(const sx::TParamDesc& p, double v) {
    // NaN stands for "no value" and is tested first, since it has no integer to be cast to.
    if (std::isnan(v)) return py::none();
    // An infinite limit stays a float even for an integer kind: casting it to long long is
    // undefined.
    if (p.Kind == sx::TParamKind::Real || std::isinf(v)) return py::float_(v);
    return py::int_(static_cast<long long>(v));
}

// One tuple a member, its fields in the order the doc string of "members" gives. The package takes
// them by position, so a field added or moved changes what it reads.
py::list Members() {
    py::list out;
    for (const sx::TMemberDesc* m : sx::FilterMembers()) {
        py::list params;
        // Both spellings go out, the row's own name and the Python keyword: a name like NoiseLevel
        // gives noise_level, the underscore coming where a capital follows a small letter.
        // CheckedMember uses the same conversion, so its errors name the keyword the caller typed.
        for (const sx::TParamDesc& p : m->Params)
            params.append(py::make_tuple(p.Name, sxpy::ParamKeyword(p.Name), KindName(p.Kind), RowNumber(p, p.Min),
                                         RowNumber(p, p.Max), RowNumber(p, p.Default), sx::ParamHelp(p)));
        py::object main = py::none();
        if (const sx::TMainParam* mp = sx::MemberMainParam(*m)) {
            // The main parameter has to be one of the member's own: ParamIndex answers a negative
            // number for a name it does not find, and that must not reach the cast.
            const sx::TParamDesc& p = m->Params[static_cast<size_t>(m->ParamIndex(mp->Name))];
            py::list grid;
            for (double v : mp->Grid) grid.append(RowNumber(p, v));
            main = py::make_tuple(sxpy::ParamKeyword(p.Name), py::tuple(grid));
        }
        // The casts to py::object give both branches of the conditional one type; a member without
        // a caption hands out None.
        out.append(py::make_tuple(m->Name, m->Caption ? py::object(py::str(m->Caption)) : py::object(py::none()),
                                  m->Summary, m->Rect, params, sx::MemberFamily(*m), main));
    }
    return out;
}

// The channel modes by their index (TNoiseChannel), as scripts name them.
constexpr const char* kChannels[] = {"achromatic", "color", "red", "green", "blue", "color2"};
// Pins the length and the last index. The order of the names between has to be kept equal to the
// enum by hand, since scripts' names become channel numbers by position.
static_assert(std::size(kChannels) == sx::NoiseChannelCount && sx::ncColor2 == 5);

py::list NoiseModels() {
    py::list out;
    for (const sx::TNoiseModelDesc& m : sx::NoiseModelRows()) {
        py::list values, channels, ranges;
        for (const sx::TNoiseValueDesc& v : m.Values) {
            values.append(v.Name);
            ranges.append(py::make_tuple(v.Min, v.Max, sx::NoiseValueRange(v), v.Help));
        }
        // Channels is a count from the start of the table, not a set: a model with 3 takes
        // achromatic, color and red.
        for (int c = 0; c < m.Channels; ++c) channels.append(kChannels[c]);
        out.append(py::make_tuple(m.Name, values, channels, ranges));
    }
    return out;
}

// A message may hold a file name that is not UTF-8: it is decoded as
// os.fsdecode decodes names, never dropped.
void SetError(PyObject* type, const char* text) {
    // If the decoding itself fails, Python's error for that is already set and stands in place of
    // this one.
    if (PyObject* message = PyUnicode_DecodeFSDefault(text)) {
        PyErr_SetObject(type, message);
        // PyErr_SetObject takes a reference of its own, so the one from the decoding is dropped
        // here.
        Py_DECREF(message);
    }
}

// The first handler that fits wins, so sx::Exception stays last: placed higher, it would take the
// types derived from it and turn them into RuntimeError. An exception none of them fits leaves
// this function, and pybind11 hands it to the translators registered before, which know
// py::value_error and the standard ones.
void Translate(std::exception_ptr p) {
    try {
        if (p) std::rethrow_exception(p);
    } catch (const sx::EOutOfMemory& e) {
        SetError(PyExc_MemoryError, e.what());
    } catch (const sx::EConvertError& e) {
        SetError(PyExc_ValueError, e.what());
    } catch (const sx::EFloatError& e) {
        SetError(PyExc_FloatingPointError, e.what());
    } catch (const sx::EIntOverflow& e) {
        SetError(PyExc_OverflowError, e.what());
    } catch (const sx::EInOutError& e) {
        SetError(PyExc_OSError, e.what());
    } catch (const sx::EStreamError& e) {
        SetError(PyExc_OSError, e.what());
    } catch (const sx::Exception& e) {
        SetError(PyExc_RuntimeError, e.what());
    }
}

} // namespace

PYBIND11_MODULE(_seltrix, m) {
    m.doc() = "The compiled layer of the seltrix package; use the package's functions.";
    // The build of this module, as the tools' --version prints it.
    m.attr("__version__") = sx::BuildVersion();
    // Comes before the functions are defined: it makes the thread gate and installs the message
    // hooks and fork handlers that the runs use.
    sxpy::InitRuns();
    // SweepMember depends on this too: it rethrows a kept failure through a py::cpp_function to
    // get the Python exception made here.
    py::register_exception_translator(Translate);
    m.def("members", Members,
          "Each member row: (name, caption, summary, rect, params, family, main: (keyword, grid) or None).");
    m.def("noise_models", NoiseModels,
          "Each noise model row: (name, value names, channel names it takes, (min, max, range text, help) a value).");
    // The position of a name is the channel number add_noise takes: "green" is 3.
    py::tuple channels(std::size(kChannels));
    for (size_t i = 0; i < std::size(kChannels); ++i) channels[i] = kChannels[i];
    m.attr("noise_channels") = channels;
    m.def("default_threads", sxpy::DefaultThreads);
    // No argument has a default, so the package passes them all: threads 0 picks the default
    // count, a negative one raises ValueError, and progress may be None.
    m.def("run_member", sxpy::RunMember, py::arg("name"), py::arg("image"), py::arg("values"), py::arg("threads"),
          py::arg("progress"));
    // Makes the checks of name and values that run_member starts with, without needing an image.
    m.def("check_values", sxpy::CheckValues, py::arg("name"), py::arg("values"));
    m.def("sweep_member", sxpy::SweepMember, py::arg("name"), py::arg("image"), py::arg("values"),
          py::arg("reference"), py::arg("reference_file"), py::arg("threads"), py::arg("progress"));
    // Here channel is the index, not the name, and the thread count is the default one.
    m.def("add_noise", sxpy::AddNoise, py::arg("image"), py::arg("model"), py::arg("values"), py::arg("seed"),
          py::arg("channel"));
    m.def("measure", sxpy::Measure, py::arg("reference"), py::arg("image"));
    m.def("imread", sxpy::ReadImage, py::arg("name"));
    m.def("imwrite", sxpy::WriteImage, py::arg("name"), py::arg("image"));
}
