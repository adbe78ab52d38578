#include "chartedit/export/seriesdata.h"

#include "chart/base/chartmessages.h"
#include "chart/control/axispanel.h"
#include "chart/series/registry.h"
#include "chart/series/series.h"
#include "chart/series/seriesstream.h"
#include "core/pxhelpers.h"
#include "io/metafile/mfwritecore.h"
#include "platform/atomicfile.h"
#include "platform/formatfloat.h"
#include "platform/numtext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sx {

namespace {

constexpr const char* CRLF = "\r\n";
constexpr int MaxSheetLimit = 65535;
constexpr size_t MaxCellText = 255;

// The column words of the chart's string tables.
const std::string& IndexWord() { return ChartMessages[msgExportIndex]; }
const std::string& TextWord() { return ChartMessages[msgExportText]; }
const std::string& ColorsWord() { return ChartMessages[msgSubColors]; }

// The lists past X and Y.
int ExtraLists(const TChartSeries& s) { return std::max(0, s.ValuesList().Count() - 2); }

// The table names no character set, so characters past ASCII go as
// references, which read the same in any.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool plain = true;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; plain = plain && static_cast<unsigned char>(c) < 0x80;
        }
    }
    if (plain) return out;
    std::string referenced;
    for (uint32_t c : metafile::CodePoints(out)) {
        if (c < 0x80) referenced += char(c);
        else referenced += "&#" + std::to_string(c) + ";";
    }
    return referenced;
}

} // namespace

std::string ColorToHtml(TColor colour) {
    const uint32_t rgb = uint32_t(ColorToRGB(colour));
    char text[8];
    std::snprintf(text, sizeof text, "#%.2X%.2X%.2X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    return text;
}

// ---------------------------------------------------------------- base

TSeriesData::TSeriesData(TCustomAxisPanel* chart, TChartSeries* series) : SourceChart(chart), SourceSeries(series) {}

std::vector<TChartSeries*> TSeriesData::ExportedSeries() const {
    if (SourceSeries) return {SourceSeries};
    if (!SourceChart) return {};
    return SourceChart->SeriesList();
}

void TSeriesData::PrepareColumns() {
    const TChartSeries* reference = SourceSeries;
    if (!reference && SourceChart && SourceChart->SeriesCount() > 0) reference = SourceChart->GetSeries(0);
    Columns = reference ? SeriesDataFlags(*reference) : 0;
    if (!WithLabels) Columns &= ~unsigned(sdLabels);
    if (!WithColors) Columns &= ~unsigned(sdPointColors);
}

int TSeriesData::RowCount() const {
    int rows = 0;
    for (const TChartSeries* s : ExportedSeries()) rows = std::max(rows, s->GetPointCount());
    return rows;
}

std::string TSeriesData::RowText(int) { return {}; }

std::string TSeriesData::Number(double value) {
    // The general format (15 significant digits, halves away from zero)
    // from the shortest exact digits: 17 correctly rounded digits decide
    // the 15th unless they end in "50", where only the exact value can.
    if (!std::isfinite(value) || value == 0) return FloatToStr(value);
    char buffer[48];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 16);
    char d[17];
    d[0] = buffer[0];
    std::memcpy(d + 1, buffer + 2, 16);
    if (d[15] == '5' && d[16] == '0') return FloatToStr(value);
    int exp = 0;
    std::from_chars(buffer + 19 + (buffer[19] == '+' ? 1 : 0), r.ptr, exp);
    if (d[15] >= '5') {
        int i = 14;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i < 0) {
            d[0] = '1';
            ++exp;
        } else {
            ++d[i];
        }
    }
    int n = 15;
    while (n > 1 && d[n - 1] == '0') --n;
    std::string s;
    if (value < 0) s += '-';
    if (exp >= -5 && exp < 15) {
        if (exp >= 0) {
            for (int i = 0; i <= exp; ++i) s += i < n ? d[i] : '0';
            if (n > exp + 1) {
                s += DecimalSeparator();
                s.append(d + exp + 1, size_t(n - exp - 1));
            }
        } else {
            s += '0';
            s += DecimalSeparator();
            s.append(size_t(-exp - 1), '0');
            s.append(d, size_t(n));
        }
    } else {
        s += d[0];
        if (n > 1) {
            s += DecimalSeparator();
            s.append(d + 1, size_t(n - 1));
        }
        s += 'E';
        if (exp < 0) s += '-';
        s += std::to_string(std::abs(exp));
    }
    return s;
}

void TSeriesData::SaveToFile(const std::string& fileName) {
    // Everything is made before the file is touched, so an export that
    // raises leaves an existing file as it was.
    TMemoryStream bytes;
    SaveToStream(bytes);
    TAtomicFileStream file(fileName);
    file.WriteBuffer(bytes.Memory(), bytes.Size());
    file.Commit();
}

// ---------------------------------------------------------------- text

TSeriesDataText::TSeriesDataText(TCustomAxisPanel* chart, TChartSeries* series) : TSeriesData(chart, series) {}

void TSeriesDataText::AddField(std::string& line, bool& first, const std::string& field) const {
    if (!first) line += Delimiter;
    first = false;
    // A field that holds the delimiter, a quote or a line break is quoted,
    // so that columns cannot shift.
    if (field.find_first_of(std::string{Delimiter, '"', '\r', '\n'}) == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

std::string TSeriesDataText::HeaderText() {
    std::string line;
    bool first = true;
    if (WithIndex) AddField(line, first, IndexWord());
    if (Columns & sdLabels) AddField(line, first, TextWord());
    if (Columns & sdPointColors) AddField(line, first, ColorsWord());
    for (TChartSeries* s : ExportedSeries()) {
        const TChartValueLists& lists = s->ValuesList();
        if (Columns & sdXValues) AddField(line, first, s->NotMandatoryValueList().Name());
        if (lists.Count() == 2) {
            AddField(line, first, GetSeriesTitle(*s));
        } else {
            AddField(line, first, s->MandatoryValueList().Name());
            for (int k = 2; k < lists.Count(); ++k) AddField(line, first, lists[k].Name());
        }
    }
    return line;
}

std::string TSeriesDataText::RowText(int index) {
    std::string line;
    bool first = true;
    if (WithIndex) AddField(line, first, std::to_string(index));
    bool firstSeries = true;
    for (TChartSeries* s : ExportedSeries()) {
        const bool labelAndColour = firstSeries;
        firstSeries = false;
        if (index >= s->GetPointCount()) {
            int fields = 1 + ExtraLists(*s) + ((Columns & sdXValues) ? 1 : 0);
            if (labelAndColour) fields += ((Columns & sdLabels) ? 1 : 0) + ((Columns & sdPointColors) ? 1 : 0);
            for (int f = 0; f < fields; ++f) AddField(line, first, {});
            continue;
        }
        if (labelAndColour && (Columns & sdLabels)) AddField(line, first, s->Labels().GetLabel(index));
        if (labelAndColour && (Columns & sdPointColors)) AddField(line, first, ColorToHtml(s->PointColor(index)));
        if (Columns & sdXValues) AddField(line, first, Number(s->NotMandatoryValueList().Value(index)));
        AddField(line, first, Number(s->MandatoryValueList().Value(index)));
        const TChartValueLists& lists = s->ValuesList();
        for (int k = 2; k < lists.Count(); ++k) AddField(line, first, Number(lists[k].Value(index)));
    }
    return line;
}

std::string TSeriesDataText::AsString() {
    PrepareColumns();
    std::string text;
    if (WithHeader) text += HeaderText() + CRLF;
    for (int i = 0, rows = RowCount(); i < rows; ++i) {
        text += RowText(i);
        text += CRLF;
    }
    text += CRLF;
    return text;
}

// ---------------------------------------------------------------- XML

TSeriesDataXML::TSeriesDataXML(TCustomAxisPanel* chart, TChartSeries* series) : TSeriesData(chart, series) {
    WithHeader = true;
}

namespace {
// The characters an XML 1.0 document may hold at all.
bool XmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool XmlNameChar(char c, bool first) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return letter || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
}

// A value list's name as an attribute name: what no XML name may hold
// becomes '_'. Empty for a list without a name.
std::string XmlName(const std::string& name) {
    std::string out;
    for (char c : name) out += XmlNameChar(c, false) ? c : '_';
    // "1st" may go on in a name but not begin one.
    if (!out.empty() && !XmlNameChar(out[0], true)) out.insert(0, 1, '_');
    return out;
}
} // namespace

std::string TSeriesDataXML::Attribute(const std::string& text) const {
    std::string out;
    out.reserve(text.size());
    for (uint32_t c : metafile::CodePoints(text)) {
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        // A parser turns these into blanks unless they are references.
        case '\t': out += "&#9;"; continue;
        case '\n': out += "&#10;"; continue;
        case '\r': out += "&#13;"; continue;
        default: break;
        }
        // Characters no XML document can hold, not even as references, are
        // left out.
        if (!XmlChar(c)) continue;
        // With the declaration the file is ISO-8859-1, whose characters go
        // as bytes; everything else (and all without it) as a reference.
        if (c < 0x80 || (c <= 0xFF && WithHeader)) out += char(c);
        else out += "&#" + std::to_string(c) + ";";
    }
    return out;
}

std::string TSeriesDataXML::SeriesText(TChartSeries& s) {
    std::string text = "<series title=\"" + Attribute(GetSeriesTitle(s)) + "\" type=\"" +
                       Attribute(GetSeriesTypeName(s)) + "\" color=\"" + ColorToHtml(s.SeriesColor()) + "\">" + CRLF;
    const int count = s.GetPointCount();
    text += "<points count=\"" + std::to_string(count) + "\">" + CRLF;
    const TChartValueLists& lists = s.ValuesList();
    const TChartValueList& x = s.NotMandatoryValueList();
    const TChartValueList& y = s.MandatoryValueList();
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        text += "<point ";
        names.clear();
        if (WithIndex) {
            text += "index=\"" + std::to_string(i) + "\"";
            names.emplace_back("index");
        }
        auto attribute = [&](const std::string& given, const std::string& value) {
            // A list without a name has no attribute. An element holds each
            // name once: a list named as one before it ("text", "index" or
            // another list) takes the first of name_2, name_3 ... still free.
            if (given.empty()) return;
            std::string name = given;
            for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
                name = given + "_" + std::to_string(n);
            names.push_back(name);
            text += ' ';
            text += name;
            text += "=\"";
            text += value;
            text += '"';
        };
        if (Columns & sdLabels) attribute("text", Attribute(s.Labels().GetLabel(i)));
        if (Columns & sdPointColors) attribute("color", ColorToHtml(s.PointColor(i)));
        if (Columns & sdXValues) attribute(XmlName(x.Name()), Number(x.Value(i)));
        attribute(XmlName(y.Name()), Number(y.Value(i)));
        for (int k = 2; k < lists.Count(); ++k) attribute(XmlName(lists[k].Name()), Number(lists[k].Value(i)));
        text += "/>";
        text += CRLF;
    }
    text += std::string("</points>") + CRLF + "</series>" + CRLF + CRLF;
    return text;
}

std::string TSeriesDataXML::AsString() {
    PrepareColumns();
    std::string text;
    if (WithHeader) text += std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + CRLF;
    if (SourceSeries) return text + SeriesText(*SourceSeries);
    text += std::string("<chart>") + CRLF;
    for (TChartSeries* s : ExportedSeries()) text += SeriesText(*s);
    return text + "</chart>";
}

// ---------------------------------------------------------------- HTML

namespace {
std::string Cell(const std::string& text) { return "<td>" + HtmlEscaped(text) + "</td>"; }
} // namespace

std::string TSeriesDataHTML::HeaderRow() {
    std::string row = "<tr>";
    if (WithIndex) row += Cell(IndexWord());
    for (TChartSeries* s : ExportedSeries()) {
        if (Columns & sdLabels) row += Cell(TextWord());
        if (Columns & sdPointColors) row += Cell(ColorsWord());
        const TChartValueLists& lists = s->ValuesList();
        if (Columns & sdXValues) row += Cell(s->NotMandatoryValueList().Name());
        if (lists.Count() == 2) {
            row += Cell(GetSeriesTitle(*s));
        } else {
            row += Cell(s->MandatoryValueList().Name());
            for (int k = 2; k < lists.Count(); ++k) row += Cell(lists[k].Name());
        }
    }
    return row + "</tr>";
}

std::string TSeriesDataHTML::RowText(int index) {
    std::string row = "<tr>";
    if (WithIndex) row += Cell(std::to_string(index));
    for (TChartSeries* s : ExportedSeries()) {
        const TChartValueLists& lists = s->ValuesList();
        if (index >= s->GetPointCount()) {
            int cells = 1 + ExtraLists(*s);
            for (unsigned bit : {sdLabels, sdPointColors, sdXValues}) cells += (Columns & bit) ? 1 : 0;
            for (int c = 0; c < cells; ++c) row += "<td></td>";
            continue;
        }
        if (Columns & sdLabels) row += Cell(s->Labels().GetLabel(index));
        if (Columns & sdPointColors) row += Cell(ColorToHtml(s->PointColor(index)));
        if (Columns & sdXValues) row += Cell(Number(s->NotMandatoryValueList().Value(index)));
        row += Cell(Number(s->MandatoryValueList().Value(index)));
        for (int k = 2; k < lists.Count(); ++k) row += Cell(Number(lists[k].Value(index)));
    }
    return row + "</tr>";
}

std::string TSeriesDataHTML::AsString() {
    PrepareColumns();
    std::string text = std::string("<table border=\"1\">") + CRLF;
    if (WithHeader) text += HeaderRow() + CRLF;
    for (int i = 0, rows = RowCount(); i < rows; ++i) text += RowText(i) + CRLF;
    return text + CRLF + "</table>";
}

// ---------------------------------------------------------------- worksheet

namespace {

// The head of a number or blank cell as one little-endian word: record
// type, length, row and column. Built in a register: filled byte by byte
// on the stack and read back whole, it stalls on every cell.
static_assert(std::endian::native == std::endian::little, "cell heads are stored as they lie in memory");
constexpr uint64_t NumberHead = 0x0003u | uint64_t(15) << 16;
constexpr uint64_t BlankHead = 0x0001u | uint64_t(7) << 16;
constexpr size_t NumberBytes = 19, BlankBytes = 11;
constexpr uint64_t RowBits(int row) { return uint64_t(uint16_t(row)) << 32; }
constexpr uint64_t ColumnBits(int col) { return uint64_t(uint16_t(col)) << 48; }

// A number cell at p (head, three attribute bytes of zero, the value);
// the next cell's place.
inline uint8_t* PutNumber(uint8_t* p, uint64_t head, double value) {
    const uint64_t zero = 0;
    std::memcpy(p, &head, 8);
    std::memcpy(p + 8, &zero, 8); // the attribute bytes; the value overwrites the rest
    std::memcpy(p + 11, &value, 8);
    return p + NumberBytes;
}

inline uint8_t* PutBlank(uint8_t* p, uint64_t head) {
    std::memcpy(p, &head, 8);
    std::memset(p + 8, 0, 3);
    return p + BlankBytes;
}

// Writes through a cursor into one buffer, so that a cell costs a few
// stores and no call; End cuts the buffer to what was written and adds
// the end record.
class TSheetWriter {
public:
    explicit TSheetWriter(std::vector<uint8_t>& out) : Out(out), Used(out.size()) {}

    void Record(uint16_t type, std::initializer_list<uint16_t> words) {
        Word(type);
        Word(uint16_t(words.size() * 2));
        for (uint16_t w : words) Word(w);
    }
    void Number(int row, int col, double value) {
        PutNumber(Grow(NumberBytes), NumberHead | RowBits(row) | ColumnBits(col), value);
    }
    void Text(int row, int col, const std::string& utf8) {
        std::string text = ToCp1252(utf8);
        if (text.size() > MaxCellText) text.resize(MaxCellText);
        uint8_t* p = Grow(12 + text.size());
        const uint64_t head = 0x0004u | uint64_t(8 + text.size()) << 16 | RowBits(row) | ColumnBits(col);
        std::memcpy(p, &head, 8);
        std::memset(p + 8, 0, 3);
        p[11] = uint8_t(text.size());
        if (!text.empty()) std::memcpy(p + 12, text.data(), text.size());
    }
    void Blank(int row, int col) { PutBlank(Grow(BlankBytes), BlankHead | RowBits(row) | ColumnBits(col)); }
    // Room for n bytes written by the caller.
    uint8_t* Grow(size_t n) {
        if (Out.size() - Used < n) {
            // Within the reserved room a step only zero-fills, so it stays
            // small; past it the buffer grows by half.
            const size_t need = Used + n, room = Out.capacity();
            const size_t step = std::max(need, Used + (size_t(1) << 16));
            Out.resize(need <= room ? std::min(step, room) : std::max(step, room + room / 2));
        }
        uint8_t* p = Out.data() + Used;
        Used += n;
        return p;
    }
    void End() {
        Out.resize(Used);
        Out.insert(Out.end(), {0x0A, 0x00, 0x00, 0x00});
    }

private:
    void Word(uint16_t w) {
        uint8_t* p = Grow(2);
        p[0] = uint8_t(w);
        p[1] = uint8_t(w >> 8);
    }
    std::vector<uint8_t>& Out;
    size_t Used;
};

// What the cell loop needs of a series, found once.
struct TSheetSeries {
    const TChartSeries* series;
    int count; // its points
    int direct; // rows read straight from the arrays (every list that long)
    const double* x;
    std::vector<const double*> values; // the mandatory list, then the rest from the third on
    // Without a colour list a point's colour is the palette's or the
    // series' own for every point, so whether points are null is known
    // without asking each one (no series type overrides PointColor; one
    // that did would need PerPoint here).
    enum { NoNulls, AllNull, PerPoint } nulls;
};

TSheetSeries SheetSeries(const TChartSeries& s) {
    const TChartValueLists& lists = s.ValuesList();
    TSheetSeries t{&s, s.GetPointCount(), 0, s.NotMandatoryValueList().Data(), {}, TSheetSeries::PerPoint};
    t.direct = std::min(t.count, s.NotMandatoryValueList().Count());
    t.values.push_back(s.MandatoryValueList().Data());
    t.direct = std::min(t.direct, s.MandatoryValueList().Count());
    for (int l = 2; l < lists.Count(); ++l) {
        t.values.push_back(lists[l].Data());
        t.direct = std::min(t.direct, lists[l].Count());
    }
    if (!s.HasColorList()) {
        if (!s.ColorEachPoint()) {
            t.nulls = s.SeriesColor() == clNone ? TSheetSeries::AllNull : TSheetSeries::NoNulls;
        } else {
            bool paletteNull = false;
            for (int i = 0; i < 20; ++i) paletteNull = paletteNull || PaletteColor(i) == clNone;
            t.nulls = paletteNull ? TSheetSeries::PerPoint : TSheetSeries::NoNulls;
        }
    }
    return t;
}

} // namespace

std::vector<uint8_t> TSeriesDataXLS::Bytes() {
    PrepareColumns();
    const std::vector<TChartSeries*> series = ExportedSeries();
    const int points = RowCount();
    const int rows = points + (WithHeader ? 1 : 0);
    const int k = SourceSeries ? 1 : (SourceChart ? SourceChart->SeriesCount() : 0);
    int64_t columns = WithIndex ? 1 : 0;
    for (unsigned bit : {sdLabels, sdPointColors, sdXValues})
        if (Columns & bit) columns += k;
    for (const TChartSeries* s : series) columns += s->ValuesList().Count() - 1;
    if (rows > MaxSheetLimit || columns > MaxSheetLimit)
        throw ChartException("Too many rows or columns for an Excel worksheet: " + std::to_string(rows) + " rows, " +
                             std::to_string(columns) + " columns (at most 65535 each)");

    std::vector<uint8_t> out;
    out.reserve(64 + size_t(rows) * size_t(columns) * NumberBytes);
    TSheetWriter sheet(out);
    sheet.Record(0x0809, {0, 0x0010, 0, 0});
    sheet.Record(0x0200, {0, uint16_t(rows), 0, uint16_t(columns), 0});
    int row = 0;
    if (WithHeader) {
        int col = 0;
        if (WithIndex) sheet.Text(row, col++, IndexWord());
        for (const TChartSeries* s : series) {
            if (Columns & sdLabels) sheet.Text(row, col++, TextWord());
            if (Columns & sdPointColors) sheet.Text(row, col++, ColorsWord());
            if (Columns & sdXValues) sheet.Text(row, col++, s->NotMandatoryValueList().Name());
            const TChartValueLists& lists = s->ValuesList();
            for (int l = 1; l < lists.Count(); ++l) sheet.Text(row, col++, lists[l].Name());
        }
        ++row;
    }
    std::vector<TSheetSeries> sheetSeries;
    for (const TChartSeries* s : series) sheetSeries.push_back(SheetSeries(*s));

    // The rows where every cell is a number or blank known without asking
    // the point: the columns as arrays (null for a blank), each row written
    // into room taken once.
    int arrayRows = (Columns & (sdLabels | sdPointColors)) ? 0 : points;
    std::vector<const double*> cells;
    for (const TSheetSeries& t : sheetSeries) {
        arrayRows = std::min(arrayRows, t.nulls == TSheetSeries::PerPoint ? 0 : t.direct);
        if (Columns & sdXValues) cells.push_back(t.x);
        for (const double* v : t.values) cells.push_back(t.nulls == TSheetSeries::AllNull ? nullptr : v);
    }
    if (arrayRows > 0) {
        size_t rowBytes = WithIndex ? NumberBytes : 0;
        for (const double* c : cells) rowBytes += c ? NumberBytes : BlankBytes;
        uint8_t* p = sheet.Grow(rowBytes * size_t(arrayRows));
        if (!WithIndex && cells.size() == 1 && cells[0]) {
            // One column of numbers, the most common export.
            const double* v = cells[0];
            for (int i = 0; i < arrayRows; ++i, ++row) p = PutNumber(p, NumberHead | RowBits(row), v[i]);
        } else {
            for (int i = 0; i < arrayRows; ++i, ++row) {
                int col = 0;
                const uint64_t at = RowBits(row);
                if (WithIndex) p = PutNumber(p, NumberHead | at | ColumnBits(col++), i);
                for (const double* c : cells) {
                    const uint64_t head = at | ColumnBits(col++);
                    p = c ? PutNumber(p, NumberHead | head, c[i]) : PutBlank(p, BlankHead | head);
                }
            }
        }
    }

    // The rest cell by cell.
    for (int i = arrayRows; i < points; ++i, ++row) {
        int col = 0;
        if (WithIndex) sheet.Number(row, col++, i);
        for (const TSheetSeries& t : sheetSeries) {
            const TChartSeries* s = t.series;
            const TChartValueLists& lists = s->ValuesList();
            if (i >= t.count) {
                if (Columns & sdLabels) sheet.Text(row, col++, {});
                if (Columns & sdPointColors) sheet.Text(row, col++, {});
                if (Columns & sdXValues) sheet.Blank(row, col++);
                for (int l = 1; l < lists.Count(); ++l) sheet.Blank(row, col++);
                continue;
            }
            if (Columns & sdLabels) sheet.Text(row, col++, s->Labels().GetLabel(i));
            if (Columns & sdPointColors) sheet.Text(row, col++, ColorToHtml(s->PointColor(i)));
            const bool direct = i < t.direct;
            if (Columns & sdXValues) sheet.Number(row, col++, direct ? t.x[i] : s->NotMandatoryValueList().Value(i));
            if (s->IsNullPoint(i)) {
                for (int l = 1; l < lists.Count(); ++l) sheet.Blank(row, col++);
                continue;
            }
            if (direct) {
                for (const double* v : t.values) sheet.Number(row, col++, v[i]);
                continue;
            }
            sheet.Number(row, col++, s->MandatoryValueList().Value(i));
            for (int l = 2; l < lists.Count(); ++l) sheet.Number(row, col++, lists[l].Value(i));
        }
    }
    sheet.End();
    return out;
}

std::string TSeriesDataXLS::AsString() {
    const std::vector<uint8_t> bytes = Bytes();
    return std::string(bytes.begin(), bytes.end());
}

void TSeriesDataXLS::SaveToStream(TStream& stream) {
    const std::vector<uint8_t> bytes = Bytes();
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

} // namespace sx
