/*
 * Replays the operations of a parsed metafile picture over a 24-bit bitmap with QPainter. The
 * bitmap is copied into a 32-bit QImage, the operations are painted there in order, and the result
 * is copied back only when the run was not aborted. Each operation carries its own clip index and
 * raster operation, so both are set before it is drawn; shapes, texts and images then have a
 * method each. The entry point is handed to the metafile code through a hook.
 */
#include "qtglue/metafilepainter.h"

#include "core/pxbitmap.h"
#include "core/pxprogress.h"
#include "io/metafile/metafile.h"
#include "io/metafile/records.h"
#include "qtglue/pxrender_qt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace sx {

using namespace metafile;

namespace {

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. The top byte is ignored.
QColor ColourOf(uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

QPainterPath PathOf(const TMfPath& path, bool winding) {
    QPainterPath q;
    q.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    // The next unread point: a move or line takes one, a cubic three, a close none. Move, Line,
    // Cubic, Close therefore needs five points, and nothing here checks that the list holds them.
    size_t i = 0;
    for (TMfSeg s : path.Segs) {
        switch (s) {
        case TMfSeg::Move: q.moveTo(path.Points[i].X, path.Points[i].Y), ++i; break;
        case TMfSeg::Line: q.lineTo(path.Points[i].X, path.Points[i].Y), ++i; break;
        case TMfSeg::Cubic:
            q.cubicTo(path.Points[i].X, path.Points[i].Y, path.Points[i + 1].X, path.Points[i + 1].Y,
                      path.Points[i + 2].X, path.Points[i + 2].Y);
            i += 3;
            break;
        case TMfSeg::Close: q.closeSubpath(); break;
        }
    }
    return q;
}

// The clipping area of one state: every step from the whole raster on.
QPainterPath ClipOf(const std::vector<TMfClipStep>& steps, const QRectF& all) {
    QPainterPath clip;
    clip.addRect(all);
    for (const TMfClipStep& s : steps) {
        // Clip areas fill by the odd-even rule, whatever winding the shapes use.
        const QPainterPath area = PathOf(s.Area, false);
        switch (s.Mode) {
        case TMfClipMode::Intersect: clip = clip.intersected(area); break;
        case TMfClipMode::Exclude: clip = clip.subtracted(area); break;
        case TMfClipMode::Unite: clip = clip.united(area); break;
        case TMfClipMode::Xor: clip = clip.united(area).subtracted(clip.intersected(area)); break;
        // Drops all earlier steps, the whole raster included.
        case TMfClipMode::Copy: clip = area; break;
        }
    }
    return clip;
}

Qt::BrushStyle HatchOf(uint32_t hatch) {
    static constexpr Qt::BrushStyle Styles[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The value is an index into the table; anything above 5 becomes the diagonal cross.
    return Styles[std::min<uint32_t>(hatch, 5)];
}

QPen PenOf(const TMfPen& p) {
    QPen pen(ColourOf(p.Colour));
    pen.setWidthF(p.Width); // 0: one pixel
    switch (p.Style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    // A style not named above draws solid, so a shape without an outline must come with Stroke
    // unset.
    default: pen.setStyle(Qt::SolidLine); break;
    }
    pen.setCapStyle(p.Cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : p.Cap == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(p.Join == PS_JOIN_BEVEL ? Qt::BevelJoin : p.Join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    return pen;
}

// The binary raster operations as composition modes; false: draw nothing.
bool SetRop2(QPainter& p, int rop2, QColor& forced) {
    // Stays invalid except for black and white, which replace the colour instead of the mode.
    forced = QColor();
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop2) {
    case 1: forced = Qt::black; break;        // R2_BLACK
    case 16: forced = Qt::white; break;       // R2_WHITE
    case 11: return false;                    // R2_NOP
    case 6: mode = QPainter::RasterOp_NotDestination; break;          // R2_NOT
    case 7: mode = QPainter::RasterOp_SourceXorDestination; break;    // R2_XORPEN
    case 4: mode = QPainter::RasterOp_NotSource; break;               // R2_NOTCOPYPEN
    case 9: mode = QPainter::RasterOp_SourceAndDestination; break;    // R2_MASKPEN
    case 15: mode = QPainter::RasterOp_SourceOrDestination; break;    // R2_MERGEPEN
    case 2: mode = QPainter::RasterOp_NotSourceAndNotDestination; break; // R2_NOTMERGEPEN
    case 3: mode = QPainter::RasterOp_NotSourceAndDestination; break;    // R2_MASKNOTPEN
    case 5: mode = QPainter::RasterOp_SourceAndNotDestination; break;    // R2_MASKPENNOT
    case 8: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;  // R2_NOTMASKPEN
    case 10: mode = QPainter::RasterOp_NotSourceXorDestination; break;   // R2_NOTXORPEN
    case 12: mode = QPainter::RasterOp_NotSourceOrDestination; break;    // R2_MERGENOTPEN
    case 14: mode = QPainter::RasterOp_SourceOrNotDestination; break;    // R2_MERGEPENNOT
    // Other values, 13 among them, paint plainly over what is there.
    default: break;
    }
    p.setCompositionMode(mode);
    return true;
}

// Keeps references to the picture, which must outlive it, and paints on the image from
// construction until destruction. Text and Image save and restore the painter, so SetClip and
// Shape always work in untransformed raster coordinates.
class TPainter {
public:
    TPainter(const TMfPicture& picture, QImage& image) : FPicture(picture), FPainter(&image) {}

    // False when the abort flag stopped it.
    bool Run(TPxProgressRec& progress) {
        // Text and clip operations cost tens of microseconds each: a picture of
        // many thousands hears the flag between every few hundred.
        constexpr size_t kReportEvery = 256;
        const size_t count = FPicture.Ops.size();
        for (size_t i = 0; i < count; ++i) {
            // Not at 0, so a picture of up to 256 operations neither reports nor can be stopped.
            // With 1000, the first report is 25 percent. The callback runs before the flag is
            // read, so an abort it raises takes effect at once.
            if (i % kReportEvery == 0 && i > 0) {
                if (progress.OnProgress) progress.OnProgress(progress.Sender, int(i * 100 / count));
                if (progress.Aborting && *progress.Aborting) return false;
            }
            const TMfOp& op = FPicture.Ops[i];
            SetClip(op.Clip);
            QColor forced;
            if (!SetRop2(FPainter, op.Rop2, forced)) continue;
            switch (op.Kind) {
            case TMfOpKind::Shape: Shape(op, forced); break;
            case TMfOpKind::Text: Text(op); break;
            case TMfOpKind::Image: Image(op); break;
            }
        }
        return true;
    }

private:
    void SetClip(int index) {
        // Neighbouring operations often may share a clip; this holds only while nothing else
        // changes the painter's clip for good.
        if (index == FClip) return;
        FClip = index;
        if (index < 0) {
            FPainter.setClipping(false);
            return;
        }
        // Combining paths is costly, so each clip is built once per run and kept by its index.
        auto it = FClips.find(index);
        if (it == FClips.end())
            it = FClips.emplace(index, ClipOf(FPicture.Clips[size_t(index)],
                                               QRectF(0, 0, FPicture.Width, FPicture.Height)))
                     .first;
        FPainter.setClipPath(it->second);
    }

    void Shape(const TMfOp& op, const QColor& forced) {
        const QPainterPath path = PathOf(op.Path, op.Winding);
        if (op.Fill) {
            const TMfBrush& b = op.Brush;
            // A forced colour replaces hatch, pattern and background alike.
            if (forced.isValid()) {
                FPainter.fillPath(path, forced);
            } else if (b.Style == BS_HATCHED) {
                // A hatch brush paints only its lines; the gaps need the background laid down
                // first.
                if (op.BkOpaque) FPainter.fillPath(path, ColourOf(op.BkColour));
                FPainter.fillPath(path, QBrush(ColourOf(b.Colour), HatchOf(b.Hatch)));
            } else if (b.Style == BS_PATTERN && b.Pattern >= 0) {
                FPainter.fillPath(path, QBrush(PxBitmapToQImage(*FPicture.Images[size_t(b.Pattern)])));
            } else {
                FPainter.fillPath(path, ColourOf(b.Colour));
            }
        }
        // After the fill, so that the outline lies on top of it.
        if (op.Stroke) {
            QPen pen = PenOf(op.Pen);
            if (forced.isValid()) pen.setColor(forced);
            FPainter.strokePath(path, pen);
        }
    }

    void Text(const TMfOp& op) {
        QFont font;
        if (!op.Font.Face.empty()) font.setFamily(QString::fromStdString(op.Font.Face));
        font.setWeight(QFont::Weight(std::clamp(op.Font.Weight ? op.Font.Weight : 400, 100, 900)));
        font.setItalic(op.Font.Italic);
        font.setUnderline(op.Font.Underline);
        font.setStrikeOut(op.Font.StrikeOut);
        // Negative heights give the em, positive ones the whole cell.
        const double h = std::fabs(op.Font.Height);
        if (h < 0.5 && op.Font.Height != 0) return; // too small to show
        // Height 0 means 16 pixels. The cap, 5600 for an 800 x 600 picture, keeps a wild height
        // from asking for a giant font.
        int pixels = h < 0.5 ? 16 : int(std::lround(std::min(h, 4.0 * (FPicture.Width + FPicture.Height))));
        font.setPixelSize(std::max(pixels, 1));
        if (op.Font.Height > 0) {
            const double cell = QFontMetricsF(font).height();
            // Shrinks the em until the cell fits: for 20 pixels, if the cell at that size measures
            // 24, the em becomes 20 x 20 / 24, rounded to 17.
            if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
        }
        // Measured only now, since the size may just have changed.
        const QFontMetricsF m(font);
        const QString text = QString::fromUtf8(op.Text.data(), qsizetype(op.Text.size()));
        const double w = m.horizontalAdvance(text);
        double x = 0, baseline = 0;
        if ((op.Align & TA_HORZ_MASK) == TA_CENTER) x = -w / 2;
        else if ((op.Align & TA_HORZ_MASK) == TA_RIGHT) x = -w;
        // y grows downward: bottom alignment lifts the baseline by the descent, top alignment
        // lowers it by the ascent, and baseline alignment leaves it at the reference point.
        if ((op.Align & TA_VERT_MASK) == TA_BOTTOM) baseline = -m.descent();
        else if ((op.Align & TA_VERT_MASK) != TA_BASELINE) baseline = m.ascent();
        FPainter.save();
        FPainter.translate(op.At.X, op.At.Y);
        // QPainter turns clockwise for positive degrees, so the sign is flipped. Coming after the
        // translation, the turn is about the reference point, and the background box turns with
        // the text.
        FPainter.rotate(-op.Font.Angle);
        if (op.BkOpaque) FPainter.fillRect(QRectF(x, baseline - m.ascent(), w, m.height()), ColourOf(op.BkColour));
        FPainter.setFont(font);
        FPainter.setPen(ColourOf(op.TextColour));
        FPainter.drawText(QPointF(x, baseline), text);
        FPainter.restore();
    }

    void Image(const TMfOp& op) {
        TPxBitmap& bitmap = *FPicture.Images[size_t(op.Image)];
        const QImage image = PxBitmapToQImage(bitmap);
        // Also keeps the divisions by w and h below away from zero.
        if (image.isNull()) return;
        const double w = image.width(), h = image.height();
        const TMfPoint* c = op.Corners;
        // Sends the image's top-left, top-right and bottom-left to corners 0, 1 and 2, so it may
        // be scaled, mirrored or sheared. A 10-pixel width between x = 20 and x = 70 gives a
        // factor of 5.
        const QTransform t((c[1].X - c[0].X) / w, (c[1].Y - c[0].Y) / w, (c[2].X - c[0].X) / h,
                           (c[2].Y - c[0].Y) / h, c[0].X, c[0].Y);
        FPainter.save();
        FPainter.setTransform(t, true);
        FPainter.drawImage(QPointF(0, 0), image);
        FPainter.restore();
    }

    const TMfPicture& FPicture;
    QPainter FPainter;
    // Matches a fresh QPainter, which does not clip.
    int FClip = -1;
    std::map<int, QPainterPath> FClips;
};

} // namespace

bool PaintMetafile(const TMfPicture& picture, TPxBitmap& raster, TPxProgressRec& progress) {
    const int w = raster.GetWidth(), h = raster.GetHeight();
    // True means only that nothing was aborted: an empty raster or another pixel format is left
    // unpainted.
    if (w <= 0 || h <= 0 || raster.GetPixelFormat() != Pixel24RGB) return true;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = raster.Scanline<uint8_t>(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The raster stores blue, green, red. Its present content is the background that the
        // raster operations combine with.
        for (int x = 0; x < w; ++x) out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
    }
    {
        TPainter painter(picture, image);
        // Returns before the copy back, so an aborted run leaves the raster as it was.
        if (!painter.Run(progress)) return false;
    }
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = raster.Scanline<uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            out[3 * x] = uint8_t(qBlue(in[x]));
            out[3 * x + 1] = uint8_t(qGreen(in[x]));
            out[3 * x + 2] = uint8_t(qRed(in[x]));
        }
    }
    return true;
}

void InstallMetafilePainter() { MetafilePaintHook = PaintMetafile; }

} // namespace sx
