/*
 * Turns a series' points, mark formats and links to axes and sources into stored bytes or values
 * and back. For points, SeriesDataFlags looks at the series to choose the optional columns,
 * PointDataBytes writes a header and one record per point, and ReadPointData follows the same
 * flags in the same order. The DefineProperties methods tie these routines to property names, each
 * with a reader, a writer and a condition for storing. Names of data sources are only collected
 * while reading and are resolved in Loaded. A change to any field order has to be made in the
 * writer and the reader together.
 */
#include "chart/series/seriesstream.h"

#include "chart/base/componentstream.h"
#include "chart/control/axispanel.h"
#include "chart/series/series.h"
#include "io/metafile/mfwritecore.h"
#include "io/metafile/playcore.h"
#include "platform/streams.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sx {

static_assert(std::endian::native == std::endian::little, "the stored forms are little-endian");

namespace {

// The format keeps at most 255 bytes of a label.
constexpr size_t MaxLabelBytes = 255;
// Eight 32-bit integers and two flag bytes: 32 + 2. It sizes the read buffer and must match what
// PutMarkPosition writes.
constexpr size_t MarkPositionBytes = 34;

// Appends the raw bytes of the value. The copy goes through memcpy because the end of the buffer
// need not be aligned for T, for instance after a single flag byte.
template <class T> void Put(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <class T> T Get(TStream& stream) {
    T value;
    stream.ReadBuffer(&value, sizeof(T));
    return value;
}

// Fields are written one by one, so padding inside the structure never reaches the stream.
// GetMarkPosition depends on this exact order.
void PutMarkPosition(std::vector<uint8_t>& out, const TSeriesMarkPosition* p) {
    // A point without a stored position gets a zero record.
    static const TSeriesMarkPosition none{};
    const TSeriesMarkPosition& m = p ? *p : none;
    Put<int32_t>(out, m.ArrowFrom.X);
    Put<int32_t>(out, m.ArrowFrom.Y);
    Put<uint8_t>(out, m.ArrowFix ? 1 : 0);
    Put<int32_t>(out, m.ArrowTo.X);
    Put<int32_t>(out, m.ArrowTo.Y);
    Put<uint8_t>(out, m.Custom ? 1 : 0);
    Put<int32_t>(out, m.Height);
    Put<int32_t>(out, m.LeftTop.X);
    Put<int32_t>(out, m.LeftTop.Y);
    Put<int32_t>(out, m.Width);
}

TSeriesMarkPosition GetMarkPosition(TStream& stream) {
    uint8_t b[MarkPositionBytes];
    stream.ReadBuffer(b, sizeof b);
    // Offsets such as 9 and 13 are not aligned for an integer, because the ArrowFix byte at 8
    // shifts all that follows; hence the copy instead of a pointer cast.
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, b + at, 4);
        return v;
    };
    TSeriesMarkPosition m;
    m.ArrowFrom = {i32(0), i32(4)};
    m.ArrowFix = b[8] != 0;
    m.ArrowTo = {i32(9), i32(13)};
    m.Custom = b[17] != 0;
    m.Height = i32(18);
    m.LeftTop = {i32(22), i32(26)};
    m.Width = i32(30);
    return m;
}

} // namespace

// Positions 0, 1, 2 equal their indexes and need no storing, since ReadPointData rebuilds them
// from the loop counter. Positions 5, 6, 7 differ at once and bring in the column.
bool SeriesHasXValues(const TChartSeries& series) {
    const int count = series.GetPointCount();
    if (!series.XValuesMatter || count == 0) return false;
    const TChartValueList& positions = series.NotMandatoryValueList();
    // Every position is compared: one odd position past the first few
    // thousand would otherwise be lost when the points are stored.
    const double* x = positions.Data();
    for (int i = 0; i < count; ++i)
        if (x[i] != i) return true;
    return false;
}

// A point in the series' own colour does not count as coloured. If no other colour is found, the
// column is left out and each point comes back with clPlotColor.
bool SeriesHasPointColors(const TChartSeries& series) {
    if (!series.HasColorList()) return false;
    const TColor own = series.SeriesColor();
    for (int i = 0, n = series.GetPointCount(); i < n; ++i) {
        const TColor c = series.StoredColor(i);
        if (c != clPlotColor && c != own) return true;
    }
    return false;
}

bool SeriesHasLabels(const TChartSeries& series) {
    const TLabelsList& labels = series.Labels();
    for (int i = 0, n = labels.Count(); i < n; ++i)
        if (!labels.GetLabel(i).empty()) return true;
    return false;
}

// Each flag adds one column to every record, even if a single point needs it. The checks may scan
// all points, so a caller should keep the result rather than ask again.
uint8_t SeriesDataFlags(const TChartSeries& series) {
    uint8_t flags = 0;
    if (SeriesHasXValues(series)) flags |= sdXValues;
    if (SeriesHasPointColors(series)) flags |= sdPointColors;
    if (SeriesHasLabels(series)) flags |= sdLabels;
    if (const TSeriesMarks* marks = series.MarksIfAny(); marks && marks->Positions().ExistCustom())
        flags |= sdMarkPositions;
    return flags;
}

bool SeriesStoresData(const TChartSeries& series) {
    // ForceSaveData wins over DoNotSaveData; without it, only points marked as manual data are
    // stored.
    return series.ForceSaveData || (series.ManualData() && !series.DoNotSaveData);
}

// Layout: a flag byte, a 32-bit count, then per point the optional position, the value, the
// optional colour and label, the extra lists and the optional mark position.
std::vector<uint8_t> PointDataBytes(const TChartSeries& series) {
    const uint8_t flags = SeriesDataFlags(series);
    const int count = series.GetPointCount();
    const TChartValueLists& lists = series.ValuesList();
    const TChartValueList& positions = series.NotMandatoryValueList();
    const TChartValueList& values = series.MandatoryValueList();
    const TSeriesMarks* marks = series.MarksIfAny();

    // The size of one record without its label text, so the reserve is a lower bound when labels
    // exist. Lists 0 and 1 are the positions and values and are counted apart. One extra list with
    // positions and colours gives 8 + 8 + 8 + 4 = 28 bytes, so ten points reserve 285.
    size_t record = 8 + 8 * size_t(std::max(0, lists.Count() - 2));
    if (flags & sdXValues) record += 8;
    if (flags & sdPointColors) record += 4;
    if (flags & sdLabels) record += 1;
    if (flags & sdMarkPositions) record += MarkPositionBytes;
    std::vector<uint8_t> out;
    out.reserve(5 + record * size_t(count));
    Put<uint8_t>(out, flags);
    Put<int32_t>(out, count);
    // Each option and each extra list makes the record larger, so 8 proves that there are none.
    // The block copy yields the same bytes as the loop below would.
    if (record == 8) {
        // Nothing but the values: their bytes in one copy.
        const size_t at = out.size();
        out.resize(at + 8 * size_t(count));
        // An empty list may have no buffer, and memcpy must not get a null pointer even for zero
        // bytes.
        if (count > 0) std::memcpy(out.data() + at, values.Data(), 8 * size_t(count));
        return out;
    }
    for (int i = 0; i < count; ++i) {
        if (flags & sdXValues) Put<double>(out, positions.Value(i));
        Put<double>(out, values.Value(i));
        if (flags & sdPointColors) Put<uint32_t>(out, uint32_t(series.StoredColor(i)));
        if (flags & sdLabels) {
            std::string label = ToCp1252(series.Labels().GetLabel(i));
            // The cut comes after the conversion, when each character is one byte, so it cannot
            // split a character and the length fits its one-byte prefix. A label of 300 characters
            // keeps its first 255.
            if (label.size() > MaxLabelBytes) label.resize(MaxLabelBytes);
            Put<uint8_t>(out, uint8_t(label.size()));
            out.insert(out.end(), label.begin(), label.end());
        }
        for (int k = 2; k < lists.Count(); ++k) Put<double>(out, lists[k].Value(i));
        // The flag is set only when marks exist, so the pointer cannot be null here.
        if (flags & sdMarkPositions) PutMarkPosition(out, marks->Positions().Position(i));
    }
    return out;
}

void WritePointData(const TChartSeries& series, TStream& stream) {
    const std::vector<uint8_t> bytes = PointDataBytes(series);
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Replaces the series' points with those of the stream. The number of extra lists is not stored,
// so the series must have as many as the one that was written, or the records are read out of
// step.
void ReadPointData(TChartSeries& series, TStream& stream) {
    series.ClearPoints();
    // Whatever happens, what was read is the series' own.
    struct Own {
        TChartSeries& S;
        // The destructor also runs when a read throws, so points added before the failure are
        // marked as manual data too.
        ~Own() { S.SetManualData(true); }
    } own{series};
    const uint8_t flags = Get<uint8_t>(stream);
    const int32_t count = Get<int32_t>(stream);
    const bool horizontal = !series.YMandatory();
    TChartValueLists& lists = series.ValuesList();
    for (int32_t i = 0; i < count; ++i) {
        double a = (flags & sdXValues) ? Get<double>(stream) : double(i);
        double b = Get<double>(stream);
        // The stream holds position before value, while AddXYPoint takes x before y. For a
        // horizontal series position 3 with value 40 must therefore become x = 40, y = 3.
        if (horizontal) std::swap(a, b);
        const TColor colour = (flags & sdPointColors) ? TColor(Get<uint32_t>(stream)) : clPlotColor;
        std::string label;
        if (flags & sdLabels) {
            std::string bytes(Get<uint8_t>(stream), '\0');
            if (!bytes.empty()) stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
            label = FromCp1252(bytes);
        }
        // The extra values wait in TempValue for the add below, so they have to be read before it.
        for (int k = 2; k < lists.Count(); ++k) lists[k].TempValue = Get<double>(stream);
        // The base's add: a type's own (the Gantt's) would reset the extra
        // values just read.
        const int index = series.TChartSeries::AddXYPoint(a, b, label, colour);
        if (flags & sdMarkPositions) {
            // The record is read even if the point was not added; otherwise the next point would
            // start in the middle of it.
            const TSeriesMarkPosition position = GetMarkPosition(stream);
            if (index >= 0) series.Marks().Positions().Make(index) = position;
        }
    }
}

// ASCII text has the same bytes in both encodings and is returned as it is. Other text becomes one
// byte per code point, so characters outside the code page do not survive a round trip.
std::string ToCp1252(const std::string& utf8) {
    bool plain = true;
    for (unsigned char c : utf8) plain = plain && c < 0x80;
    if (plain) return utf8;
    std::string out;
    for (uint32_t c : metafile::CodePoints(utf8)) out.push_back(char(metafile::Cp1252Of(c)));
    return out;
}

std::string FromCp1252(const std::string& bytes) {
    return metafile::AnsiToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// ---------------------------------------------------------------- defined properties

namespace {
// Gives null for a value of another type, which lets the property readers ignore it instead of
// failing.
const int64_t* AsInteger(const TDefinedValue& v) { return std::get_if<int64_t>(&v); }

// -1 covers a missing chart, a missing axis and an axis that is not among the chart's custom ones.
// The property conditions test for it, so such a link is not stored.
int CustomAxisIndex(const TChartSeries& series, const TChartAxis* axis) {
    const TCustomAxisPanel* chart = series.ParentChart();
    if (!chart || !axis) return -1;
    for (int i = 0; i < chart->CustomAxisCount(); ++i)
        if (chart->CustomAxis(i) == axis) return i;
    return -1;
}

// The series must already belong to its chart when the index is read, since the axis is looked up
// at once. The range is checked on the 64-bit value, before the cast to int could cut a large
// index down to a valid one.
TChartAxis& CustomAxisAt(const TChartSeries& series, int64_t index) {
    const TCustomAxisPanel* chart = series.ParentChart();
    if (!chart || index < 0 || index >= chart->CustomAxisCount()) throw EReadError("Invalid property value");
    return *chart->CustomAxis(int(index));
}
} // namespace

void TCustomChartSeries::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TCustomChartElement::DefineProperties(properties);
    properties.push_back({"Identifier",
                          [this](const TDefinedValue& v) {
                              if (auto* s = std::get_if<std::string>(&v)) SetIdentifier(*s);
                          },
                          [this]() -> TDefinedValue { return Identifier(); }, !Identifier().empty()});
    // Only the six editor bits are stored; others are dropped when read.
    properties.push_back({"Style",
                          [this](const TDefinedValue& v) {
                              // A stored 0x45, for example, is read as 0x05.
                              if (auto* i = AsInteger(v)) SetSeriesStyle(TChartSeriesStyle::FromBits(unsigned(*i) & 0x3F));
                          },
                          [this]() -> TDefinedValue { return int64_t(SeriesStyle().Bits() & 0x3F); },
                          !SeriesStyle().Empty()});
}

void TChartSeries::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TCustomChartSeries::DefineProperties(properties);
    // No published property holds a single source, so one source is stored
    // here too.
    properties.push_back({"DataSources",
                          [this](const TDefinedValue& v) {
                              // The named components may not exist yet at this point of loading,
                              // so only the names are kept until Loaded.
                              if (auto* names = std::get_if<std::vector<std::string>>(&v)) FLoadedSourceNames = *names;
                          },
                          [this]() -> TDefinedValue {
                              std::vector<std::string> names;
                              for (const TComponent* c : DataSources()) names.push_back(c->Name());
                              return names;
                          },
                          !DataSources().empty()});
    properties.push_back({"CustomHorizAxis",
                          [this](const TDefinedValue& v) {
                              if (auto* i = AsInteger(v)) SetCustomHorizAxis(&CustomAxisAt(*this, *i));
                          },
                          [this]() -> TDefinedValue { return int64_t(CustomAxisIndex(*this, CustomHorizAxis())); },
                          CustomAxisIndex(*this, CustomHorizAxis()) >= 0});
    properties.push_back({"CustomVertAxis",
                          [this](const TDefinedValue& v) {
                              if (auto* i = AsInteger(v)) SetCustomVertAxis(&CustomAxisAt(*this, *i));
                          },
                          [this]() -> TDefinedValue { return int64_t(CustomAxisIndex(*this, CustomVertAxis())); },
                          CustomAxisIndex(*this, CustomVertAxis()) >= 0});
    properties.push_back({"Data",
                          [this](const TDefinedValue& v) {
                              auto* b = std::get_if<TBinaryValue>(&v);
                              if (!b) return;
                              TMemoryStream stream(b->Bytes);
                              // The formats read before the points stay.
                              TMarksItems& items = Marks().Items();
                              // The flag has to be up before ReadPointData, whose first step is to
                              // clear the points. The earlier value is put back on both the normal
                              // and the failing path, so the flag cannot stay raised after a
                              // broken read.
                              const bool was = items.Loading;
                              items.Loading = true;
                              try {
                                  ReadPointData(*this, stream);
                              } catch (...) {
                                  items.Loading = was;
                                  throw;
                              }
                              items.Loading = was;
                          },
                          [this]() -> TDefinedValue { return TBinaryValue{PointDataBytes(*this)}; },
                          SeriesStoresData(*this)});
}

// Resolves the names collected by the DataSources reader. Names that are empty, not found or lead
// back to this series are skipped without an error, and the order of the rest is kept.
void TChartSeries::Loaded() {
    TCustomChartSeries::Loaded();
    if (FLoadedSourceNames.empty()) return;
    std::vector<TComponent*> sources;
    for (const std::string& name : FLoadedSourceNames) {
        if (name.empty()) continue;
        TComponent* found = Owner() ? Owner()->FindComponent(name) : nullptr;
        // The second try goes one level up, for a source that sits beside the owner instead of
        // inside it.
        if (!found && Owner() && Owner()->Owner()) found = Owner()->Owner()->FindComponent(name);
        if (found && found != this) sources.push_back(found);
    }
    FLoadedSourceNames.clear();
    // If no name could be resolved, the current sources stay untouched instead of being replaced
    // by an empty list.
    if (!sources.empty()) SetDataSources(sources);
}

// Items is stored as a 32-bit count and then one property list per index. An index without a
// format still gets an empty list, so later formats keep their places.
void TSeriesMarks::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TPlotCustomShape::DefineProperties(properties);
    properties.push_back({"Items",
                          [this](const TDefinedValue& v) {
                              auto* b = std::get_if<TBinaryValue>(&v);
                              if (!b) return;
                              TMemoryStream stream(b->Bytes);
                              TReader reader(stream);
                              int32_t count;
                              reader.ReadBuffer(&count, 4);
                              // Each format takes at least its two markers.
                              if (count < 0 || int64_t(count) * 2 > stream.Size()) throw EReadError("Invalid property value");
                              for (int32_t i = 0; i < count; ++i) {
                                  if (reader.ReadValueType() != TValueType::List) throw EReadError("Invalid stream format");
                                  // An empty list stands for an index without a format. Its end
                                  // marker is consumed, but FItems.Item is not called for it.
                                  if (reader.EndOfList()) reader.ReadListEnd();
                                  else reader.ReadProperties(FItems.Item(i));
                              }
                          },
                          [this]() -> TDefinedValue {
                              TMemoryStream stream;
                              {
                                  // The inner block ends the writer's life before stream.Data() is
                                  // taken, so output it might hand over only on destruction is
                                  // included.
                                  TWriter writer(stream);
                                  const int32_t count = FItems.Count();
                                  writer.Write(&count, 4);
                                  for (int i = 0; i < count; ++i) {
                                      writer.WriteListBegin();
                                      // ItemIfAny can give null for an index without a format; the
                                      // begin and end markers around it are written regardless.
                                      if (const TMarksItem* item = FItems.ItemIfAny(i)) writer.WriteProperties(*item);
                                      writer.WriteListEnd();
                                  }
                              }
                              return TBinaryValue{stream.Data()};
                          },
                          FItems.Any()});
}

void TChartValueList::DefineProperties(std::vector<TDefinedProperty>& properties) {
    TPersistent::DefineProperties(properties);
    // Read but never stored: there is no writer and the condition is false. A whole number may
    // arrive as an integer, so both number types are accepted.
    properties.push_back({"Multiplier",
                          [this](const TDefinedValue& v) {
                              if (auto* d = std::get_if<double>(&v)) ReadObsoleteMultiplier(*d);
                              else if (auto* i = AsInteger(v)) ReadObsoleteMultiplier(double(*i));
                          },
                          {}, false});
}

} // namespace sx
