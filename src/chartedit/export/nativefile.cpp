/*
 * Saves a chart as a native component stream, binary or text, and reads both forms back. The
 * binary form is the working one: text output is converted from a finished binary stream, and text
 * input is turned into binary before the reader sees it. Writer and reader share ChartHooks, which
 * tells them how series and functions hang below the chart. The form is recognised by peeking at
 * the first bytes without moving the position, so a check can precede the real read.
 */
#include "chartedit/export/nativefile.h"

#include "chart/base/chartmessages.h"
#include "chart/base/componentstream.h"
#include "chart/control/axispanel.h"
#include "chart/functions/function.h"
#include "chart/series/series.h"
#include "platform/atomicfile.h"
#include "platform/streams.h"


namespace sx {

SX_DEFINE_CLASS(TChartChart, TChart)
SX_DEFINE_CLASS(TODBCChart, TChartChart)

namespace {

constexpr uint16_t HeaderWord1 = 0x3060;
constexpr uint16_t HeaderWord2 = 0x0157;

// A chart's children are its series, a series' its function.
TStreamHooks ChartHooks() {
    TStreamHooks hooks;
    // A component that is neither chart nor series, such as a function, yields an empty list,
    // which ends the descent.
    hooks.Children = [](TComponent& c) {
        std::vector<TComponent*> children;
        if (auto* chart = dynamic_cast<TCustomAxisPanel*>(&c))
            for (TChartSeries* s : chart->SeriesList()) children.push_back(s);
        else if (auto* series = dynamic_cast<TChartSeries*>(&c))
            series->GetChildren([&](TComponent* child) { children.push_back(child); });
        return children;
    };
    // The reverse of Children: a series goes only under a chart and a function only under a
    // series; any other pairing in the stream raises EReadError.
    hooks.AdoptChild = [](TComponent& parent, TComponent& child) {
        if (auto* series = dynamic_cast<TChartSeries*>(&child)) {
            auto* chart = dynamic_cast<TCustomAxisPanel*>(&parent);
            if (!chart) throw EReadError("Invalid stream format");
            series->SetParentChart(chart);
            return;
        }
        auto* function = dynamic_cast<TPlotFunction*>(&child);
        auto* series = dynamic_cast<TChartSeries*>(&parent);
        // A second function would free the first, which the reader still
        // holds.
        if (!function || !series || series->Function()) throw EReadError("Invalid stream format");
        function->SetParentSeries(series);
    };
    return hooks;
}

void SetSeriesFlags(TCustomAxisPanel& chart, bool force, bool omit) {
    for (TChartSeries* s : chart.SeriesList()) {
        s->ForceSaveData = force;
        s->DoNotSaveData = omit;
    }
}

} // namespace

void RegisterNativeChartClasses() {
    // Registering again does nothing; the library's end may have emptied
    // the registry since the last call.
    RegisterClass(TChart::StaticClass());
    RegisterClass(TChartChart::StaticClass());
    RegisterClass(TODBCChart::StaticClass());
}

void WriteNativeHeader(TStream& stream) {
    const uint16_t words[2] = {HeaderWord1, HeaderWord2};
    stream.WriteBuffer(words, 4);
}

void WriteNativeChartStream(TCustomAxisPanel& chart, TStream& stream, bool includeData, bool textForm) {
    RegisterNativeChartClasses();
    TMemoryStream memory;
    // Binary output goes straight to the caller's stream; text needs the complete binary form in
    // memory first.
    TStream& target = textForm ? static_cast<TStream&>(memory) : stream;
    WriteNativeHeader(target);
    const bool designing = chart.Designing();
    const std::string name = chart.Name();
    if (!designing) chart.SetName({});
    // Exactly one of the two flags is set during the write: force with includeData, omit without
    // it.
    SetSeriesFlags(chart, includeData, !includeData);
    auto restore = [&] {
        SetSeriesFlags(chart, false, false);
        if (!designing) chart.SetName(name);
    };
    try {
        TWriter writer(target, ChartHooks());
        writer.WriteRootComponent(chart);
        // Flushed inside the try, so that a failure to write the last bytes also restores the
        // chart, and before the text conversion reads memory.
        writer.FlushBuffer();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (textForm) {
        // Writing left the position at the end; the conversion looks for the header from the
        // current position.
        memory.SetPosition(0);
        ConvertNativeToText(memory, stream);
    }
}

std::string NativeChartFileName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    // A dot counts only after the last slash: "/a.b/chart" has its dot at 2 and slash at 4, so it
    // becomes "/a.b/chart.plot". A leading dot counts too, so ".chart" stays unchanged.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? fileName : fileName + ".plot";
}

void SaveNativeChartFile(TCustomAxisPanel& chart, const std::string& fileName, bool includeData, bool textForm) {
    // Made whole first: a write that raises leaves an existing file as it was.
    TMemoryStream bytes;
    WriteNativeChartStream(chart, bytes, includeData, textForm);
    TAtomicFileStream file(NativeChartFileName(fileName));
    file.WriteBuffer(bytes.Memory(), bytes.Size());
    file.Commit();
}

namespace {
// The first two bytes (fewer at the end), the position left as it was.
int PeekBytes(TStream& stream, uint8_t (&bytes)[2]) {
    const int64_t at = stream.Position();
    const int64_t n = stream.Read(bytes, 2);
    stream.SetPosition(at);
    return int(n);
}
} // namespace

bool IsBinaryChartStream(TStream& stream) {
    uint8_t b[2] = {};
    // The low byte comes first: 0x60 | (0x30 << 8) gives 0x3060. A stream with fewer than two
    // bytes left is not binary.
    return PeekBytes(stream, b) == 2 && (b[0] | (b[1] << 8)) == HeaderWord1;
}

bool IsNativeChartStream(TStream& stream) {
    uint8_t b[2] = {};
    const int n = PeekBytes(stream, b);
    if (n == 2 && (b[0] | (b[1] << 8)) == HeaderWord1) return true;
    // One byte is enough to recognise text; an empty stream gives n = 0 and is refused.
    return n >= 1 && (b[0] == 'O' || b[0] == 'o');
}

void ConvertNativeToText(TStream& source, TStream& target) {
    if (!IsNativeChartStream(source)) throw ChartException(ChartMessages[msgWrongPlotFile]);
    if (IsBinaryChartStream(source)) {
        // Skips the two header words, which belong to the chart file and not to the component
        // stream that follows.
        source.Seek(4, TSeekOrigin::Current);
        ObjectBinaryToText(source, target);
    } else {
        target.CopyFrom(source, 0);
    }
}

void ReadNativeChartStream(TStream& stream, TCustomAxisPanel& chart) {
    RegisterNativeChartClasses();
    if (!IsNativeChartStream(stream)) throw ChartException(ChartMessages[msgWrongPlotFile]);
    if (!IsBinaryChartStream(stream)) {
        TMemoryStream binary;
        // The converted stream carries no chart header, so the reader starts at its first byte and
        // the header check below is bypassed.
        ObjectTextToBinary(stream, binary);
        binary.SetPosition(0);
        TReader reader(binary, ChartHooks());
        reader.ReadRootComponent(chart);
        return;
    }
    uint16_t words[2];
    stream.ReadBuffer(words, 4);
    // IsBinaryChartStream has matched only the first word, so the second is checked here, before
    // anything in chart is changed. Reading both words also leaves the stream where the component
    // data begins.
    if (words[1] != HeaderWord2) throw ChartException(ChartMessages[msgWrongPlotFile]);
    TReader reader(stream, ChartHooks());
    reader.ReadRootComponent(chart);
}

} // namespace sx
