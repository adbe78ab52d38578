#pragma once
// Fuzzy vector median: each window pixel scored by the summed memberships
// Exp(-Temp * d) of the other window pixels; the highest score wins.
#include "noise/distances.h"
#include "noise/noisetypes.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace sx {

// The distance a membership of norm N is taken of: the raw distance for L1
// to Canberra, the normalised one for the others.
template <int N>
inline double FuzzyDistance(TRGBTriple a, TRGBTriple b) {
    if constexpr (N <= NormCanberra) return static_cast<double>(Dist<N>(a, b));
    else return DistNorm<N>(a, b);
}

// The membership of that distance, in extended precision.
template <int N>
inline double FuzzyMembershipOf(double d, double temp) {
    if constexpr (N <= NormCanberra) {
        long double p = static_cast<long double>(d) * -temp;
        if constexpr (N == NormL1 || N == NormL2) p = p / 255 / 3;
        else if constexpr (N == NormLmax) p = p / 255;
        else p = p / 3;
        return static_cast<double>(std::exp(p));
    } else {
        return static_cast<double>(std::exp(static_cast<long double>(d * -temp)));
    }
}

// Membership of two colours under the normalised distance of norm N.
template <int N>
inline double FuzzyMembership(TRGBTriple a, TRGBTriple b, double temp) {
    return FuzzyMembershipOf<N>(FuzzyDistance<N>(a, b), temp);
}

// ---- Norms whose distance is a function of a small integer, the key: L1
// and Lmax their distance, L2 and squared L2 the squared distance.

constexpr bool FuzzyKeyed(int n) { return n == NormL1 || n == NormL2 || n == NormLmax || n == NormSquaredL2; }

template <int N>
inline int FuzzyKey(TRGBTriple a, TRGBTriple b) {
    static_assert(FuzzyKeyed(N));
    if constexpr (N == NormL1) return DistL1(a, b);
    else if constexpr (N == NormLmax) return DistLmax(a, b);
    else return SquaredL2Int(a, b);
}

// Keys 0 .. FuzzyKeyCount(N) - 1.
constexpr int FuzzyKeyCount(int n) {
    return n == NormL1 ? 3 * 255 + 1 : n == NormLmax ? 255 + 1 : 3 * 255 * 255 + 1;
}

// FuzzyDistance of the colour pairs with that key.
template <int N>
inline double FuzzyKeyDistance(int key) {
    static_assert(FuzzyKeyed(N));
    if constexpr (N == NormL1 || N == NormLmax) return key;
    else if constexpr (N == NormL2) return L2FromSquared(key); // DistL2 of equal colours: the root of 0
    else return static_cast<double>(static_cast<long double>(static_cast<double>(key)) / 255 / 255 / 3);
}

// The memberships of one call (one Temp) of a keyed norm, by key. L1's and
// Lmax's are all made at once (766 and 256 exponentials); L2's and squared
// L2's (195,076 keys, of which a photograph meets some tens of thousands)
// as they are met, by whichever thread meets one first, stored with the
// sign bit flipped, so that 0 (a fresh page) means none yet: no membership
// is -0.
class TFuzzyKeyTable {
public:
    TFuzzyKeyTable(TDistanceNorm norm, double temp);

    double operator()(int key) const {
        if (!FValues.empty()) return FValues[static_cast<size_t>(key)];
        const uint64_t b = std::atomic_ref<uint64_t>(FBits[key]).load(std::memory_order_relaxed);
        if (!b) return Fill(key);
        const uint64_t u = b ^ kSign;
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
    // All the memberships by key where all are made at once, else null.
    const double* Values() const { return FValues.empty() ? nullptr : FValues.data(); }

private:
    static constexpr uint64_t kSign = uint64_t{1} << 63;
    double Fill(int key) const;
    struct TFree {
        void operator()(uint64_t* p) const noexcept { std::free(p); }
    };
    double (*FMembership)(int key, double temp) = nullptr;
    double FTemp;
    std::vector<double> FValues;
    std::unique_ptr<uint64_t[], TFree> FBits;
};

// The memberships of the last distances met, for the norms without a key,
// whose distances mostly differ (a photograph's neighbours: about 3 in 4
// pairs have a distance no other pair has): a direct-mapped cache, kept by
// the thread from call to call while the norm and Temp stay.
class TFuzzyMemo {
public:
    // The memo of this thread for norm N and this Temp.
    template <int N>
    static TFuzzyMemo& Of(double temp) {
        static thread_local TFuzzyMemo memo;
        memo.Prepare(N, temp);
        return memo;
    }
    template <int N>
    double Get(double d, double temp) {
        uint64_t b;
        std::memcpy(&b, &d, sizeof b);
        TEntry& e = FEntries[(b * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
        if (e.Key != b) {
            e.Value = FuzzyMembershipOf<N>(d, temp);
            e.Key = b;
        }
        return e.Value;
    }

private:
    static constexpr int kBits = 14;
    // Distances are finite: no distance has the all-ones (NaN) bits of an empty entry.
    struct TEntry {
        uint64_t Key = ~uint64_t{0};
        double Value = 0;
    };
    void Prepare(int norm, double temp);
    std::vector<TEntry> FEntries;
    int FNorm = -1;
    uint64_t FTemp = 0;
};

// Scratch of the clamped windows' rows, sized by the window clamped to the
// copy: the membership cache of a row sweep and the window's distinct
// positions.
struct TFuzzyScratch {
    std::vector<double> Cache;
    std::vector<TRGBTriple> Colour; // by position
    std::vector<size_t> Idx;        // cache index by position
    std::vector<double> Score;      // by position
    std::vector<int> Pos;           // position of every window offset
    std::vector<int> Voter;         // position of every voter
    std::vector<size_t> VoterIdx;   // cache index of every voter
    std::vector<int> RowOf;         // row of each row offset, from the window's first row
};

// Row y of the copy, windows clamped to it, from the defined memberships;
// the table of a keyed norm's call. Raises EFloatError when a score is not
// finite (memberships beyond the range of a double).
void FuzzyVectorMedianRow(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y, int m,
                          TDistanceNorm norm, double temp, const TFuzzyKeyTable* table, TFuzzyScratch& scratch);

// Rows y0..y1 - 1 of the copy, the windows inside it by the field body
// (fuzzyfield.h), the rest clamped. A call of many rows costs less than many
// calls: the field of a pair of pixels is shared by the rows of a call.
void FuzzyVectorMedianRows(const TRGBTripleDynamicArray& in, TRGBTripleDynamicArray& out, int y0, int y1, int m,
                           TDistanceNorm norm, double temp, const TFuzzyKeyTable* table);

} // namespace sx
