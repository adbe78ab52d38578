// The test form of the fast modified vector median: a fixed 3 x 3 window on
// the whole image inside a black frame, L2 distances from a pair table that
// slides along the row, the threshold taken once from the centre's sum.
#include "noise/imagingprocnoise.h"

#include "noise/numformat.h"

namespace sx {

namespace {

// One row of the test filter: padded row y + 1 of `in` into that of `out`.
void FmvmfTestRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int width, double t) {
    double dt[9][9];
    TRGBTriple p[9];
    const TRGBTriple* rows[3] = {in.Row(y), in.Row(y + 1), in.Row(y + 2)};
    TRGBTriple* dst = out.Row(y + 1);
    for (int x = 0; x < width; ++x) {
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) p[3 * a + b] = rows[b][x + a];
        int firstNew = 0;
        if (x > 0) {
            // The two columns shared with the previous window move left.
            for (int k = 0; k < 6; ++k)
                for (int m = 0; m < 6; ++m) dt[k][m] = dt[k + 3][m + 3];
            firstNew = 6;
        }
        for (int k = firstNew; k < 9; ++k) {
            dt[k][k] = 0;
            for (int m = 0; m < k; ++m) dt[k][m] = dt[m][k] = DistL2(p[k], p[m]);
        }
        double best = 1E99;
        int winner = 4;
        for (int k = 0; k < 9; ++k) {
            double s = 0.0;
            for (int m = 0; m < 9; ++m) s += dt[k][m];
            if (k == 4) s -= t;
            if (s < best) {
                best = s;
                winner = k;
            }
        }
        dst[x + 1] = p[winner];
    }
}

} // namespace

void TImagingProcNoise::FMVMFTest(int Passes, uint8_t /*MaskSize*/, double Beta, bool ToFile,
                                  const std::string& OutFileName, TDistanceNorm Norm, bool CalcStat,
                                  const std::string& OrgFileName) {
    TRGBTripleDynamicArray in, out;
    const double t = NormToRawScale(Norm, Beta);
    TFilterRun run;
    run.Area = TFilterArea::Whole();
    run.Passes = Passes;
    run.ToFile = ToFile;
    run.OutFileName = OutFileName;
    run.CalcStat = CalcStat;
    run.OrgFileName = OrgFileName;
    run.UndoCaption = "FMVMF";
    run.ParallelRows = true;
    run.Setup = [&](const TFilterArea& a) {
        in.SetSize(a.Width() + 2, a.Height() + 2);
        out.SetSize(a.Width() + 2, a.Height() + 2);
        LoadArea(*GetPxBitmap(), a, in, 1, 1);
    };
    run.Row = [&](int, int y, int) { FmvmfTestRow(in, out, y, run.Area.Width(), t); };
    run.EndPass = [&](int) {
        StoreArea(out, 1, 1, *GetPxBitmap(), run.Area);
        // The frame of the result copy was never written: still black.
        std::swap(in, out);
    };
    run.NameParts = [](int pass) { return NamePart("_A=", 1) + IterPart(pass); };
    run.BatchPrefix = [Beta](int pass) { return FormatNameNumber(Beta) + "; " + std::to_string(pass); };
    run.Release = [&] {
        in.Clear();
        out.Clear();
    };
    RunFilter(run);
}

void TImagingProcNoise::FMVMFTestNoStat(int Passes, uint8_t MaskSize, double Beta, bool ToFile,
                                        const std::string& OutFileName, TDistanceNorm Norm) {
    FMVMFTest(Passes, MaskSize, Beta, ToFile, OutFileName, Norm, false, "non");
}

} // namespace sx
