/*
 * Computes one frame of a transition from a source picture S to a target T, for a step from 0 to
 * 1024, straight into the caller's rows. Some effects rewrite every pixel at each step; others
 * only add to what the frame already holds, so they need step 0 first and the same frame buffer
 * afterwards. The random effects also carry state between calls: the number of points or boxes
 * drawn so far and the global random sequence, whose order of draws is part of the result.
 */
#include "view/transitions/transitions_oracle.h"

#include "core/pxbitmap.h"
#include "core/pxhelpers.h"
#include "platform/random.h"

#include <cmath>

namespace sx::oracle {
namespace {

// Members follow the byte order of a 24-bit row, so {0, 0, 255} is red.
struct Px {
    uint8_t b, g, r;
};

// A view onto the caller's rows that owns no pixels. S and T read without a bounds check, whereas
// Set clips; the drawing methods take S or T as a member pointer to choose the picture.
class Frame {
public:
    explicit Frame(const TTransitionRows& rows) : R(rows), W(rows.Width), H(rows.Height) {}

    Px S(int x, int y) const { return Get(R.Source[y], x); }
    Px T(int x, int y) const { return Get(R.Target[y], x); }
    Px B() const { return {R.Background.rgbtBlue, R.Background.rgbtGreen, R.Background.rgbtRed}; }
    // A write outside the frame is clipped, as a block copy onto a canvas is.
    void Set(int x, int y, Px p) const {
        if (x < 0 || y < 0 || x >= W || y >= H) return;
        uint8_t* q = R.Frame[y] + 3 * x;
        q[0] = p.b, q[1] = p.g, q[2] = p.r;
    }
    // F = (a x (1024 - w) + b x w) >> 10, channel by channel.
    static Px Mix(Px a, Px b, int w) {
        // Black into white at w = 512 gives 255 x 512 >> 10 = 127; the shift rounds down. At w = 0
        // and w = 1024 the result is exactly a or b.
        auto m = [w](int u, int v) { return static_cast<uint8_t>((u * (1024 - w) + v * w) >> 10); };
        return {m(a.b, b.b), m(a.g, b.g), m(a.r, b.r)};
    }
    void AllOf(Px (Frame::*pic)(int, int) const) const {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Set(x, y, (this->*pic)(x, y));
    }
    // The rectangle (x0, y0, w, h) of a picture copied to the same place.
    void Rect(Px (Frame::*pic)(int, int) const, int x0, int y0, int w, int h) const {
        // The bounds are tested before the picture is read, because Set would clip only the write.
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x >= 0 && y >= 0 && x < W && y < H) Set(x, y, (this->*pic)(x, y));
    }
    void RedLineX(int x) const {
        for (int y = 0; y < H; ++y) Set(x, y, {0, 0, 255});
    }
    void RedLineY(int y) const {
        for (int x = 0; x < W; ++x) Set(x, y, {0, 0, 255});
    }
    // The whole picture drawn with its top left corner at (dx, dy).
    void DrawAt(Px (Frame::*pic)(int, int) const, int dx, int dy) const {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Set(x + dx, y + dy, (this->*pic)(x, y));
    }
    // The whole picture stretched into (x0, y0, w, h) by StretchBitmap itself.
    void StretchInto(const uint8_t* const* pic, int x0, int y0, int w, int h) const {
        // Near the ends of a zoom the shifted size can be 0, and then nothing is drawn.
        if (w <= 0 || h <= 0) return;
        TPxBitmap whole, small;
        whole.Allocate(W, H, Pixel24RGB);
        for (int y = 0; y < H; ++y) {
            auto* row = static_cast<uint8_t*>(whole.GetScanline(y));
            for (int i = 0; i < 3 * W; ++i) row[i] = pic[y][i];
        }
        small.Allocate(w, h, Pixel24RGB);
        StretchBitmap(whole, small);
        for (int y = 0; y < h; ++y) {
            const auto* row = static_cast<const uint8_t*>(small.GetScanline(y));
            for (int x = 0; x < w; ++x) Set(x0 + x, y0 + y, {row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        }
    }

    const TTransitionRows& R;
    const int W, H;

private:
    static Px Get(const uint8_t* row, int x) { return {row[3 * x], row[3 * x + 1], row[3 * x + 2]}; }
};

// Round: to the nearest integer, halves to the even one.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

void FadeOut(const Frame& f, int s) {
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) f.Set(x, y, Frame::Mix(f.S(x, y), f.B(), s));
}

void FadeIn(const Frame& f, int s) {
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) f.Set(x, y, Frame::Mix(f.B(), f.T(x, y), s));
}

} // namespace

void TransitionFrame(TPxTransitionType effect, const TTransitionRows& rows, int s, int& drawn) {
    const Frame f(rows);
    const int W = rows.Width, H = rows.Height;
    if (W <= 0 || H <= 0) return;
    // S first: at step 0 the whole S, then the effect's own drawing.
    const bool sFirst = (effect >= pxttLeftRight1 && effect <= pxttFromBottomRight) || effect == pxttCenter1 ||
                        effect == pxttCenterZoom1;
    // These effects cover S gradually and never draw it again, so later steps rely on this copy.
    if (sFirst && s == 0) f.AllOf(&Frame::S);
    switch (effect) {
    case pxttCrossDissolve:
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) f.Set(x, y, Frame::Mix(f.S(x, y), f.T(x, y), s));
        break;
    case pxttFadeOut:
        FadeOut(f, s);
        break;
    case pxttFadeIn:
        FadeIn(f, s);
        break;
    case pxttFadeOutIn:
        // Each half runs over the full range: step 511 fades out with 1022, and step 512 fades in
        // with 0, which is pure background.
        if (s < 512) FadeOut(f, 2 * s);
        else FadeIn(f, 2 * s - 1024);
        break;
    case pxttLeftRight1:
    case pxttLeftRight2:
        // With W = 33 and s = 512 the edge is at 16: T fills columns 0 to 15 and the red line
        // stands on 16. At s = 1024 the line falls on column W and is clipped. This pair shifts,
        // the other wipes use Round.
        f.Rect(&Frame::T, 0, 0, s * W >> 10, H);
        if (effect == pxttLeftRight2) f.RedLineX(s * W >> 10);
        break;
    case pxttRightLeft1:
    case pxttRightLeft2: {
        // Start and width are rounded separately, halves to even: W = 33 and s = 512 give 16.5 and
        // so 16 for both.
        const int x = Round(W * (1024 - s) / 1024.0);
        f.Rect(&Frame::T, x, 0, Round(s * W / 1024.0), H);
        if (effect == pxttRightLeft2) f.RedLineX(x);
        break;
    }
    case pxttUpDown1:
    case pxttUpDown2: {
        const int y = Round(s * H / 1024.0);
        f.Rect(&Frame::T, 0, 0, W, y);
        if (effect == pxttUpDown2) f.RedLineY(y);
        break;
    }
    case pxttDownUp1:
    case pxttDownUp2: {
        const int y = Round(H * (1024 - s) / 1024.0);
        f.Rect(&Frame::T, 0, y, W, Round(s * H / 1024.0));
        if (effect == pxttDownUp2) f.RedLineY(y);
        break;
    }
    case pxttFromUpLeft:
        // The sign is applied after the shift. With W = 33 and s = 1 the offset is -32, while
        // shifting the negative product would give -33.
        f.DrawAt(&Frame::T, -((1024 - s) * W >> 10), -((1024 - s) * H >> 10));
        break;
    case pxttFromUpRight:
        f.DrawAt(&Frame::T, +((1024 - s) * W >> 10), -((1024 - s) * H >> 10));
        break;
    case pxttFromBottomLeft:
        f.DrawAt(&Frame::T, -((1024 - s) * W >> 10), +((1024 - s) * H >> 10));
        break;
    case pxttFromBottomRight:
        f.DrawAt(&Frame::T, +((1024 - s) * W >> 10), +((1024 - s) * H >> 10));
        break;
    case pxttMoveLeftRight1:
    case pxttMoveLeftRight2: {
        const int c = s * W >> 10;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Variant 1 slides T in behind S, variant 2 uncovers a T that stands still. With W
                // = 33 and c = 16, column 0 shows T's column 17 or its column 0.
                if (x < c) f.Set(x, y, effect == pxttMoveLeftRight1 ? f.T(W - c + x, y) : f.T(x, y));
                else f.Set(x, y, f.S(x - c, y));
            }
        break;
    }
    case pxttMoveRightLeft1:
    case pxttMoveRightLeft2: {
        const int c = (1024 - s) * W >> 10;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Here variant 2 keeps S still and slides T over it.
                if (x < c) f.Set(x, y, effect == pxttMoveRightLeft1 ? f.S(W - c + x, y) : f.S(x, y));
                else f.Set(x, y, f.T(x - c, y));
            }
        break;
    }
    case pxttMoveUpDown1:
    case pxttMoveUpDown2: {
        const int n = s * H >> 10;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (y < n) f.Set(x, y, effect == pxttMoveUpDown1 ? f.T(x, H - n + y) : f.T(x, y));
                else f.Set(x, y, f.S(x, y - n));
            }
        break;
    }
    case pxttMoveDownUp1:
    case pxttMoveDownUp2: {
        const int n = (1024 - s) * H >> 10;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // S moves up in both variants; in variant 2 it is T that stands still, unlike
                // pxttMoveRightLeft2.
                if (y < n) f.Set(x, y, f.S(x, H - n + y));
                else f.Set(x, y, effect == pxttMoveDownUp1 ? f.T(x, y - n) : f.T(x, y));
            }
        break;
    }
    case pxttRandomPoints: {
        if (s == 0) {
            f.AllOf(&Frame::S);
            break;
        }
        // c is the total of points per row due by this step, and only those beyond drawn are
        // added. W = 33 and s = 512 give 46.9, so 47. Points may repeat, and the total exceeds W
        // towards the end.
        const int c = Round(s * W * (s / 180.0) / 1024);
        for (int y = 0; y < H; ++y)
            for (int i = 0; i < c - drawn; ++i) {
                const int x = RandomInt(W);
                f.Set(x, y, f.T(x, y));
            }
        drawn = c;
        break;
    }
    case pxttRandomBoxes: {
        if (s == 0) {
            f.AllOf(&Frame::S);
            break;
        }
        // The area in 8 x 8 boxes is an integer division: 33 x 17 counts as 8, giving 11 boxes at
        // s = 512. Below 64 pixels the count stays 0 and the frame remains S.
        const int c = Round(s * ((W * H) / 64) * (s / 180.0) / 1024);
        for (int i = drawn; i < c; ++i) {
            // Snapped down to the 8-pixel grid, x drawn before y; Rect clips boxes that cross the
            // right or bottom edge.
            const int x = RandomInt(W) / 8 * 8;
            const int y = RandomInt(H) / 8 * 8;
            f.Rect(&Frame::T, x, y, 8, 8);
        }
        drawn = c;
        break;
    }
    case pxttCenter1:
    case pxttCenterZoom1: {
        // Half sizes are cut first: W = 33 and s = 512 give x = 16 - 8 = 8 and a width of 16,
        // columns 8 to 23.
        const int x = W / 2 - (s * (W / 2) >> 10), y = H / 2 - (s * (H / 2) >> 10);
        if (effect == pxttCenter1) f.Rect(&Frame::T, x, y, s * W >> 10, s * H >> 10);
        else f.StretchInto(rows.Target, x, y, s * W >> 10, s * H >> 10);
        break;
    }
    case pxttCenter2:
    case pxttCenterZoom2: {
        // T is laid down whole each time and S shrinks on top of it, so no earlier frame is
        // needed; at s = 1024 nothing of S is left.
        f.AllOf(&Frame::T);
        const int d = 1024 - s;
        const int x = W / 2 - (d * (W / 2) >> 10), y = H / 2 - (d * (H / 2) >> 10);
        if (effect == pxttCenter2) f.Rect(&Frame::S, x, y, d * W >> 10, d * H >> 10);
        else f.StretchInto(rows.Source, x, y, d * W >> 10, d * H >> 10);
        break;
    }
    default:
        break;  // pxttNone draws nothing
    }
}

} // namespace sx::oracle
