/*
 * Turns a panel into a bitmap or metafile and sends it to a file or the clipboard. A registry of
 * named factories, to which the two standard formats are added at the first lookup, supplies the
 * format objects. CopyFormat and SaveFormatToFile check the panel and fill in missing sizes before
 * they call the format's own method. The bitmap format renders the panel to an image and converts
 * it row by row to the chosen pixel format, matching colours to a palette for 8 bits and fewer.
 * The metafile format leaves the drawing to the panel.
 */
#include "chartedit/export/exportformat.h"

#include "chart/panel/plotpanel.h"
#include "io/codecs/bmp/bmp.h"
#include "platform/atomicfile.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace sx {

namespace {

// A TColor holds red in its low byte, while a triple starts with blue, hence the reversed order of
// the shifts.
TRGBTriple Triple(TColor c) { return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

int Distance(const TRGBTriple& a, const TRGBTriple& b) {
    // The squared distance is enough for comparing and needs no root; its largest value, 3 * 255 *
    // 255 = 195075, fits an int.
    const int r = a.rgbtRed - b.rgbtRed, g = a.rgbtGreen - b.rgbtGreen, bl = a.rgbtBlue - b.rgbtBlue;
    return r * r + g * g + bl * bl;
}

// A pixel of either source as a 0xRRGGBB key and as a triple.
uint32_t KeyOf(const TRGBTriple& c) { return uint32_t(c.rgbtRed) << 16 | uint32_t(c.rgbtGreen) << 8 | c.rgbtBlue; }
// The mask drops the alpha byte, so equal colours give equal keys from both kinds of source.
uint32_t KeyOf(QRgb c) { return c & 0xFFFFFFu; }
TRGBTriple TripleOf(uint32_t key) { return {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16)}; }

// Nearest palette entry of a colour, remembered per colour: a chart has few
// colours and long runs of one.
class TNearest {
public:
    // The palette needs at least one entry, as entry 0 is the first candidate, and at most 256, as
    // the index is returned in a byte.
    explicit TNearest(std::vector<TRGBTriple> palette) : FPalette(std::move(palette)) {}
    uint8_t operator()(uint32_t key) {
        if (key == FLastKey) return FLast;
        const auto found = FCache.find(key);
        if (found != FCache.end()) return FLastKey = key, FLast = found->second;
        const TRGBTriple c = TripleOf(key);
        int best = 0, bestDistance = Distance(c, FPalette[0]);
        // The search ends at an exact match, and a tie keeps the lower index. Black is both entry
        // 0 and the first cube entry, 16, of the 8-bit palette, and always gives 0.
        for (int i = 1; i < int(FPalette.size()) && bestDistance > 0; ++i) {
            const int d = Distance(c, FPalette[size_t(i)]);
            if (d < bestDistance) best = i, bestDistance = d;
        }
        FCache.emplace(key, uint8_t(best));
        return FLastKey = key, FLast = uint8_t(best);
    }

private:
    std::vector<TRGBTriple> FPalette;
    std::unordered_map<uint32_t, uint8_t> FCache;
    // No key can have this value, since keys leave the top byte zero, so the first pixel always
    // goes to the search.
    uint32_t FLastKey = 0xFFFFFFFF;
    uint8_t FLast = 0;
};

std::vector<TExportFormatEntry>& Registry() {
    // Made at the first call, so a format may register itself during static initialisation,
    // whatever the order of the source files.
    static std::vector<TExportFormatEntry> registry;
    return registry;
}

void RegisterStandardFormats() {
    // The initialiser runs once. A standard format that is unregistered after the first lookup
    // therefore does not come back at the next.
    static const bool done = [] {
        RegisterExportFormat("TBMPExportFormat", [] { return std::make_unique<TBMPExportFormat>(); });
        RegisterExportFormat("TEMFExportFormat", [] { return std::make_unique<TEMFExportFormat>(); });
        return true;
    }();
    (void)done;
}

void NeedPanel(TPlotExportFormat& format) {
    if (!format.Panel) throw Exception("Panel property is not set in Export format");
    // Makes the options form for an export without a dialog too, so that its default settings
    // apply.
    format.Options(true);
    // Width and height are filled in separately and stay in the format: width 600 with height 0
    // takes the panel's height and does not keep its proportions.
    if (format.Width == 0) format.Width = format.Panel->Width();
    if (format.Height == 0) format.Height = format.Panel->Height();
}

} // namespace

std::vector<TRGBTriple> ExportPalette(TPixelFormat format) {
    std::vector<TRGBTriple> p;
    // Black has to be entry 0 and white entry 1, because the 1-bit rows set a bit for each index
    // that is not 0.
    if (format == pf1bit) return {Triple(clBlack), Triple(clWhite)};
    // An empty palette tells the caller that the format stores its colours directly.
    if (format != pf4bit && format != pf8bit) return p;
    for (TColor c : {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, clRed, clLime,
                     clYellow, clBlue, clFuchsia, clAqua, clWhite})
        p.push_back(Triple(c));
    if (format == pf4bit) return p;
    // Six steps of 51 run from 0 to 255 and give 216 colours. With the 16 before them that makes
    // 232, which leaves 24 grays, from 8 to 238.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back({uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51)});
    // Grays between the cube's own steps.
    for (int i = 0; p.size() < 256; ++i) p.push_back({uint8_t(8 + 10 * i), uint8_t(8 + 10 * i), uint8_t(8 + 10 * i)});
    return p;
}

namespace {

// The conversion of rows of either pixel kind (blue, green, red triples or
// 32-bit 0xAARRGGBB words): rowOf(y) gives row y.
template <class TPixel, class TRows>
std::unique_ptr<TBitmap> ConvertRows(int w, int h, TPixelFormat format, TRows rowOf) {
    if (format == pfDevice || format == pfCustom) format = pf24bit;
    auto out = NewMemoryTBitmap();
    out->SetPixelFormat(format);
    out->SetSize(w, h);
    const std::vector<TRGBTriple> palette = ExportPalette(format);
    if (!palette.empty()) out->SetPaletteEntries(0, int(palette.size()), palette.data());
    // TNearest must have an entry, so formats without a palette give it a single black one that
    // their rows never look up.
    TNearest nearest(palette.empty() ? std::vector<TRGBTriple>{TRGBTriple{}} : palette);
    for (int y = 0; y < h; ++y) {
        const TPixel* in = rowOf(y);
        uint8_t* row = out->ScanLine(y);
        switch (format) {
        case pf1bit:
            // The pixels are or-ed in, so the row has to start at zero. Ten pixels take (10 + 7) /
            // 8 = 2 bytes.
            std::memset(row, 0, size_t((w + 7) / 8));
            // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of byte 1.
            for (int x = 0; x < w; ++x)
                if (nearest(KeyOf(in[x]))) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            break;
        case pf4bit:
            std::memset(row, 0, size_t((w + 1) / 2));
            // Even pixels take the high half of a byte and odd ones the low half, so x = 5 is the
            // low half of byte 2.
            for (int x = 0; x < w; ++x) row[x >> 1] |= uint8_t(nearest(KeyOf(in[x])) << ((x & 1) ? 0 : 4));
            break;
        case pf8bit:
            for (int x = 0; x < w; ++x) row[x] = nearest(KeyOf(in[x]));
            break;
        case pf15bit:
        case pf16bit: {
            // 16 bits give green six bits and 15 bits give it five, which moves red down by one:
            // full red is 0xF800 or 0x7C00.
            const bool six = format == pf16bit;
            for (int x = 0; x < w; ++x) {
                const TRGBTriple c = TripleOf(KeyOf(in[x]));
                const uint16_t v = six ? uint16_t((c.rgbtRed >> 3) << 11 | (c.rgbtGreen >> 2) << 5 | c.rgbtBlue >> 3)
                                       : uint16_t((c.rgbtRed >> 3) << 10 | (c.rgbtGreen >> 3) << 5 | c.rgbtBlue >> 3);
                std::memcpy(row + 2 * x, &v, 2);
            }
            break;
        }
        case pf32bit:
            for (int x = 0; x < w; ++x) {
                const uint32_t v = KeyOf(in[x]); // blue, green, red and a zero byte
                std::memcpy(row + 4 * x, &v, 4);
            }
            break;
        default:
            // Triples already have the layout of a 24-bit row and are copied whole. The choice is
            // made at compile time, because the other branch reads four-byte pixels.
            if constexpr (std::is_same_v<TPixel, TRGBTriple>) {
                std::memcpy(row, in, size_t(w) * 3);
            } else {
                // Four bytes a pixel, the fourth overwritten by the next
                // pixel's blue; the last pixel stores its three.
                for (int x = 0; x + 1 < w; ++x) std::memcpy(row + 3 * x, &in[x], 4);
                if (w > 0) {
                    const uint32_t v = in[w - 1];
                    std::memcpy(row + 3 * (w - 1), &v, 3);
                }
            }
            break;
        }
    }
    return out;
}

} // namespace

// The rows are read as blue, green, red triples, so source has to be a 24-bit bitmap.
std::unique_ptr<TBitmap> ConvertToPixelFormat(TBitmap& source, TPixelFormat format) {
    return ConvertRows<TRGBTriple>(source.Width(), source.Height(), format,
                                   [&](int y) { return reinterpret_cast<const TRGBTriple*>(source.ScanLine(y)); });
}

// ---- TPlotExportFormat

TPlotExportFormat::~TPlotExportFormat() { delete FOptions.data(); }

// A format without options returns null, and the dialog then hides the options tab.
QWidget* TPlotExportFormat::Options(bool) { return nullptr; }

void RegisterExportFormat(const std::string& name, TPlotExportFormatClass create) {
    // A known name gets the new factory in its old place, so the order of the list and the
    // dialog's rows stay the same.
    for (auto& e : Registry())
        if (e.Name == name) return void(e.Create = std::move(create));
    Registry().push_back({name, std::move(create)});
}

void UnregisterExportFormat(const std::string& name) {
    auto& r = Registry();
    std::erase_if(r, [&](const TExportFormatEntry& e) { return e.Name == name; });
}

const std::vector<TExportFormatEntry>& ExportFormatRegistry() {
    // The caller gets the live list, so nothing may be registered or removed while it is being
    // walked.
    RegisterStandardFormats();
    return Registry();
}

void CopyFormat(TPlotExportFormat& format) {
    NeedPanel(format);
    format.CopyToClipboard();
}

void SaveFormatToFile(TPlotExportFormat& format, const std::string& fileName) {
    // This comes before the file is opened, so a missing panel throws without touching an existing
    // file.
    NeedPanel(format);
    WriteFileReplacing(fileName, [&](TStream& stream) { format.WriteToStream(stream); });
}

// ---- Bitmap

TBMPOptions::TBMPOptions(QWidget* parent) : QWidget(parent) {
    setObjectName("BMPOptions");
    auto* layout = new QVBoxLayout(this);
    CBMono = new QCheckBox("&Monochrome", this);
    CBMono->setObjectName("CBMono");
    CBColors = new QComboBox(this);
    CBColors->setObjectName("CBColors");
    CBColors->addItems({"Default", "2 (1 bit)", "16 (4 bit)", "256 (8 bit)", "32768 (15 bit)", "65536 (16 bit)",
                        "16M (24 bit)", "16M (32 bit)"});
    CBColors->setCurrentIndex(0);
    layout->addWidget(CBMono);
    layout->addWidget(CBColors);
    layout->addStretch();
    // Monochrome takes precedence over the list in ChosenFormat, so the list is off while it is
    // ticked.
    connect(CBMono, &QCheckBox::toggled, this, [this](bool on) { CBColors->setEnabled(!on); });
}

void TBMPOptions::showEvent(QShowEvent* event) {
    // This runs each time the form appears, also when the user returns to the bitmap row from
    // another format. The depth goes back to "Default", while the monochrome tick stays.
    if (!event->spontaneous()) CBColors->setCurrentIndex(0);
    QWidget::showEvent(event);
}

QWidget* TBMPExportFormat::Options(bool create) {
    if (!FOptions && create) FOptions = new TBMPOptions;
    return FOptions;
}

TPixelFormat TBMPExportFormat::ChosenFormat() {
    auto* options = static_cast<TBMPOptions*>(Options(true));
    // A canvas with solid 3D support is exported in 24 bits whatever the options say.
    if (Panel && Panel->Canvas().SupportsSolid3D()) return pf24bit;
    if (options->CBMono->isChecked()) return pf1bit;
    // In the order of the CBColors items; "Default" and "16M (24 bit)" both give 24 bits. A new
    // item needs its entry here and a higher bound below.
    static constexpr TPixelFormat byItem[] = {pf24bit, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};
    const int item = options->CBColors->currentIndex();
    return item >= 0 && item < 8 ? byItem[item] : pf24bit;
}

std::unique_ptr<TBitmap> TBMPExportFormat::Bitmap() {
    const TPixelFormat format = ChosenFormat();
    // NeedPanel replaces only a size of exactly 0; here a negative one falls back to the panel's
    // size too.
    const int w = Width > 0 ? Width : Panel->Width(), h = Height > 0 ? Height : Panel->Height();
    // The drawing's own rows feed the conversion: no 24-bit copy of the
    // whole picture in between (the same channels, so the same bytes).
    const QImage image = Panel->RenderToBitmap(Panel->Color(), {0, 0, w, h}, pfDevice);
    // The bytes of BGR888 lie as blue, green, red, just like a triple, so these rows need no
    // conversion first.
    if (image.format() == QImage::Format_BGR888)
        return ConvertRows<TRGBTriple>(image.width(), image.height(), format, [&](int y) {
            return reinterpret_cast<const TRGBTriple*>(image.constScanLine(y));
        });
    // An image that is already RGB32 is shared and not copied; any other format is brought to
    // 32-bit words here.
    const QImage rgb32 = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    return ConvertRows<QRgb>(rgb32.width(), rgb32.height(), format,
                             [&](int y) { return reinterpret_cast<const QRgb*>(rgb32.constScanLine(y)); });
}

void TBMPExportFormat::WriteToStream(TStream& stream) {
    auto bitmap = Bitmap();
    WriteDIBStream(stream, *bitmap);
}

void TBMPExportFormat::CopyToClipboard() {
    auto bitmap = Bitmap();
    TMemoryStream file;
    // The bitmap is written in full as a file first, because the clipboard form is cut out of it:
    // all but the 14 bytes of the file header.
    WriteDIBStream(file, *bitmap);
    // The clipboard takes the packed DIB: the file without its file header.
    std::vector<uint8_t> dib(file.Data().begin() + 14, file.Data().end());
    // The session starts once the data is ready, so the clipboard is held only for the handover.
    // If it yields no clipboard, nothing is copied.
    TClipboardSession session;
    if (TClipboard* clipboard = session.Get()) clipboard->PutDib(dib);
}

// ---- Metafile

TEMFOptions::TEMFOptions(QWidget* parent) : QWidget(parent) {
    setObjectName("EMFOptions");
    auto* layout = new QVBoxLayout(this);
    CBEnhanced = new QCheckBox("&Enhanced", this);
    CBEnhanced->setObjectName("CBEnhanced");
    // Ticked from the start, which matches the answer Enhanced() gives when no options form
    // exists.
    CBEnhanced->setChecked(true);
    layout->addWidget(CBEnhanced);
    layout->addStretch();
}

QWidget* TEMFExportFormat::Options(bool create) {
    if (!FOptions && create) FOptions = new TEMFOptions;
    return FOptions;
}

bool TEMFExportFormat::Enhanced() const {
    // Never creates the form, which lets it stay const; without one the metafile is enhanced.
    return !FOptions || static_cast<TEMFOptions*>(FOptions.data())->CBEnhanced->isChecked();
}

void TEMFExportFormat::WriteToStream(TStream& stream) {
    const int w = Width > 0 ? Width : Panel->Width(), h = Height > 0 ? Height : Panel->Height();
    Panel->RenderToMetafile(Enhanced(), {0, 0, w, h}).SaveToStream(stream);
}

void TEMFExportFormat::CopyToClipboard() {
    const int w = Width > 0 ? Width : Panel->Width(), h = Height > 0 ? Height : Panel->Height();
    // The panel draws the metafile and puts it on the clipboard itself, so no session is opened
    // here.
    Panel->CopyMetafileRectToClipboard(Enhanced(), {0, 0, w, h});
}

std::string HelpFilePath(const std::string&) { return {}; }

} // namespace sx
