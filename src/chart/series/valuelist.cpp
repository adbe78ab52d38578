/*
 * Keeps one column of numbers for a series' points, with an optional sort order and cached lowest,
 * highest and total figures. Methods that change the values call Modified(), and the statistics
 * getters run RecalcStats() when FModified is set, so a long fill costs one pass at the next
 * query. AddOrdered() finds the place for a value and Put() stores it, while GoLast() tells
 * whether a whole block may go through Append() instead. Sorting swaps through the owner when
 * there is one, since a point spans several parallel lists.
 */
#include "chart/series/valuelist.h"

#include "chart/base/plotutils.h"
#include "chart/series/series.h"
#include "platform/messages.h"

#include <algorithm>
#include <cmath>

namespace sx {

namespace {
constexpr const char* OrderNames[] = {"loNone", "loAscending", "loDescending"};

using ValueList = TChartValueList;
constexpr TPropInfo ValueListProps[] = {
    Prop<&ValueList::DateTime, &ValueList::SetDateTime>("DateTime", TPropKind::Boolean, 0,
                                        [](const TObject& o) {
                                            const auto& l = static_cast<const ValueList&>(o);
                                            return l.DateTime() != l.DefaultDateTime();
                                        }),
    Prop<&ValueList::Name, &ValueList::SetName>("Name", TPropKind::String),
    NamedProp<&ValueList::Order, &ValueList::SetOrder>("Order", TPropKind::Enumeration, OrderNames, loNone),
    Prop<&ValueList::ValueSource, &ValueList::SetValueSource>(
        "ValueSource", TPropKind::String, {},
        [](const TObject& o) { return !static_cast<const ValueList&>(o).ValueSource().empty(); }),
};

[[noreturn]] void IndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

SX_DEFINE_CLASS(TChartValueList, TPersistent, ValueListProps)

TChartValueList::TChartValueList(TChartSeries* owner, const std::string& name) : FOwner(owner), FName(name) {
    // The list enters itself in the owner's collection. A null owner is allowed: the list then
    // stands alone and skips notifications.
    if (owner) owner->ValuesList().Add(this);
}

TChartValueList::~TChartValueList() = default;

void TChartValueList::SetDateTime(bool v) {
    if (v == FDateTime) return;
    FDateTime = v;
    if (FOwner) FOwner->Repaint();
}

void TChartValueList::SetValueSource(const std::string& v) {
    if (v == FValueSource) return;
    FValueSource = v;
    if (FOwner) FOwner->ReloadData();
}

// Moves the value and its default together, so DateTime does not count as changed for storing
// until someone sets it otherwise. Unlike SetDateTime, it does not repaint.
void TChartValueList::SetDefaultDateTime(bool v) {
    FDateTime = v;
    FDefaultDateTime = v;
}

double TChartValueList::Value(int index) const {
    if (index < 0 || index >= Count()) IndexError(index);
    return FValues[static_cast<size_t>(index)];
}

// The value stays at its index even in an ordered list, so the order may no longer hold until
// SortValues() runs.
void TChartValueList::SetValue(int index, double value) {
    if (index < 0 || index >= Count()) IndexError(index);
    FValues[static_cast<size_t>(index)] = value;
    Modified();
}

// The index is not checked here and must lie in 0..Count(); InsertValue() tests it and
// AddOrdered() computes it within that range.
void TChartValueList::Put(int index, double value) {
    // FCapacity is a count kept in fixed steps, apart from the vector's real capacity, which at
    // least doubles below so that long fills do not reallocate at every step.
    if (Count() + 1 > FCapacity) FCapacity += ValueListStep;
    if (FValues.size() == FValues.capacity())
        FValues.reserve(std::max(static_cast<size_t>(FCapacity), 2 * FValues.capacity()));
    // Appending is the common case: filling a series point by point.
    if (index == Count()) FValues.push_back(value);
    else FValues.insert(FValues.begin() + index, value);
    Modified();
}

bool TChartValueList::GoLast(const double* values, int count) const {
    if (FOrder == loNone || count <= 0) return true;
    // As AddOrdered compares: a value not above (below) the last goes
    // before it; NaN never counts as going last.
    double last = FValues.empty() ? values[0] : FValues.back();
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (!(FOrder == loAscending ? v >= last : v <= last)) return false;
        last = v;
    }
    return true;
}

// FOrder is not consulted, so a block for an ordered list must have passed GoLast() first. The
// source must not point into this list's own storage, which the insertion may move.
void TChartValueList::Append(const double* values, int count) {
    if (count <= 0) return;
    // The capacity each single insertion would have reported.
    while (Count() + count > FCapacity) FCapacity += ValueListStep;
    FValues.insert(FValues.end(), values, values + count);
    Modified();
}

// Scans back from the end, so nearly sorted input is cheap, but relies on the list being in order
// already. Equal values keep their order of arrival: adding 3 to ascending 1, 3, 3, 5 stops at the
// second 3 and returns index 3.
int TChartValueList::AddOrdered(double value) {
    int index = Count();
    if (FOrder != loNone && index > 0) {
        const double last = FValues.back();
        const bool append = FOrder == loAscending ? value >= last : value <= last;
        if (!append) {
            int scan = index - 1;
            if (FOrder == loAscending)
                while (scan >= 0 && value < FValues[static_cast<size_t>(scan)]) --scan;
            else
                while (scan >= 0 && value > FValues[static_cast<size_t>(scan)]) --scan;
            index = scan + 1;
        }
    }
    Put(index, value);
    return index;
}

void TChartValueList::ClearValues() {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<double>().swap(FValues);
    FCapacity = 0;
    Modified();
}

void TChartValueList::InsertValue(int index, double value) {
    if (index < 0 || index > Count()) IndexError(index);
    Put(index, value);
}

void TChartValueList::DeleteValue(int index) {
    if (index < 0 || index >= Count()) IndexError(index);
    FValues.erase(FValues.begin() + index);
    Modified();
}

void TChartValueList::DeleteValues(int index, int count) {
    const int first = std::max(index, 0);
    // Summed in 64 bits so that a large count cannot overflow. The range is clipped, not refused:
    // index -2 with count 5 removes just the first three values.
    const int last = static_cast<int>(std::min<int64_t>(int64_t(index) + count, Count()));
    if (first >= last) return;
    FValues.erase(FValues.begin() + first, FValues.begin() + last);
    Modified();
}

void TChartValueList::RecalcStats() const {
    if (FValues.empty()) {
        FLowest = FHighest = FTotal = FTotalAbs = 0;
    } else {
        // Both extremes start at the first value, so a later one cannot be below the lowest and
        // above the highest at once, and the else is enough. Values 3 and -4 give a total of -1
        // and an absolute total of 7.
        FLowest = FHighest = FTotal = FValues[0];
        FTotalAbs = std::fabs(FValues[0]);
        for (size_t i = 1; i < FValues.size(); ++i) {
            const double v = FValues[i];
            if (v < FLowest) FLowest = v;
            else if (v > FHighest) FHighest = v;
            FTotal += v;
            FTotalAbs += std::fabs(v);
        }
    }
    FModified = false;
}

double TChartValueList::HighestValue() const {
    if (FModified) RecalcStats();
    return FHighest;
}

double TChartValueList::LowestValue() const {
    if (FModified) RecalcStats();
    return FLowest;
}

double TChartValueList::TotalValue() const {
    if (FModified) RecalcStats();
    return FTotal;
}

double TChartValueList::TotalAbsolute() const {
    if (FModified) RecalcStats();
    return FTotalAbs;
}

double TChartValueList::ValueRange() const {
    if (FModified) RecalcStats();
    return FHighest - FLowest;
}

// Matches by exact equality and returns the first hit or -1, so a rounded value may be missed and
// NaN is never found.
int TChartValueList::IndexOfValue(double value) const {
    const auto it = std::find(FValues.begin(), FValues.end(), value);
    return it == FValues.end() ? -1 : static_cast<int>(it - FValues.begin());
}

void TChartValueList::FillSequence() {
    for (size_t i = 0; i < FValues.size(); ++i) FValues[i] = static_cast<double>(i);
    Modified();
    // Dependents get a single notice with index 0 for the whole refill, not one for each value.
    if (FOwner) FOwner->NotifyDependents(dcModified, 0);
}

// Swaps in this list alone, leaving the point's other columns where they are. Both indexes are
// tested before anything moves, and the notice names just the first.
void TChartValueList::ExchangeValues(int index1, int index2) {
    if (index1 < 0 || index1 >= Count()) IndexError(index1);
    if (index2 < 0 || index2 >= Count()) IndexError(index2);
    std::swap(FValues[static_cast<size_t>(index1)], FValues[static_cast<size_t>(index2)]);
    Modified();
    if (FOwner) FOwner->NotifyDependents(dcModified, index1);
}

int TChartValueList::CompareValues(int index1, int index2) const {
    const double a = Value(index1), b = Value(index2);
    const int r = a < b ? -1 : a > b ? 1 : 0;
    // Negated for a descending list, so a negative result means that index1 belongs first in
    // either order.
    return FOrder == loDescending ? -r : r;
}

void TChartValueList::SortValues() {
    if (FOrder == loNone) return;
    SortIndexes(
        0, Count() - 1, [this](int a, int b) { return CompareValues(a, b); },
        [this](int a, int b) {
            // The owner swaps whole points, which keeps positions, labels and colours with their
            // values; a list without an owner has just itself to swap.
            if (FOwner) FOwner->SwapPoints(a, b);
            else ExchangeValues(a, b);
        });
}

// Moves the first value to the end: 1, 2, 3 becomes 2, 3, 1. The set of values is the same, so the
// lowest and highest do not change.
void TChartValueList::RotateValues() {
    if (FValues.size() > 1) std::rotate(FValues.begin(), FValues.begin() + 1, FValues.end());
}

// Copies the settings but neither the values nor the name. The fields are written directly, so the
// owner is not told to repaint or reload.
void TChartValueList::Assign(const TPersistent& source) {
    if (auto* l = dynamic_cast<const TChartValueList*>(&source)) {
        FOrder = l->FOrder;
        FDateTime = l->FDateTime;
        FValueSource = l->FValueSource;
        return;
    }
    TPersistent::Assign(source);
}

// A factor of 1 changes nothing and passes silently; any other is reported and not applied.
void TChartValueList::ReadObsoleteMultiplier(double value) {
    if (value != 1)
        MessageDlg("Error: Multiplier property is obsolete.\rModify PlotDefs (enable Multiplier) and recompile.",
                   TMsgDlgType::Error, mbOK);
}

} // namespace sx
