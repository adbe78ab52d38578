#pragma once
// The coordinates of a series' points: one value list per coordinate, all of
// the same length, index i of every list belonging to point i. A list is one
// contiguous array of doubles that can keep its order on insertion and
// caches its statistics until the next change.
//
// Capacity: the list reports a capacity that grows in steps of
// ValueListStep when an insertion needs room; only clearing releases it.
// The storage underneath grows geometrically (and to at least the reported
// capacity), so filling a long list point by point stays linear and a
// cleared list refilled with up to a step of values allocates once.
#include "chart/base/component.h"

#include <memory>
#include <string>
#include <vector>

namespace sx {

class TChartSeries;

enum TChartListOrder : uint8_t { loNone, loAscending, loDescending };

// What one reallocation adds to a list's capacity.
constexpr int ValueListStep = 1000;

class TChartValueList : public TPersistent {
    SX_CLASS_INFO()
public:
    // With an owner the list appends itself to the owner's lists, which own
    // and free it (make it with new); without one it stands alone.
    explicit TChartValueList(TChartSeries* owner = nullptr, const std::string& name = {});
    ~TChartValueList() override;

    TChartSeries* Owner() const { return FOwner; }

    // ---- Published
    // The values are date-times; a change repaints the owner.
    bool DateTime() const { return FDateTime; }
    void SetDateTime(bool v);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& v) { FName = v; }
    TChartListOrder Order() const { return FOrder; }
    void SetOrder(TChartListOrder v) { FOrder = v; }
    // A field or list of a data source that feeds this list; a change asks
    // the owner to reload its data.
    const std::string& ValueSource() const { return FValueSource; }
    void SetValueSource(const std::string& v);

    // Sets DateTime and the value it is stored against (series types).
    void SetDefaultDateTime(bool v);
    bool DefaultDateTime() const { return FDefaultDateTime; }

    // The value the owner's point adding inserts into this list.
    double TempValue = 0;

    // ---- Values
    int Count() const { return static_cast<int>(FValues.size()); }
    int Capacity() const { return FCapacity; }
    // Indexes outside 0..Count-1 raise EListError.
    double Value(int index) const;
    void SetValue(int index, double value);
    double operator[](int index) const { return Value(index); }
    const double* Data() const { return FValues.data(); }

    // Inserts keeping Order (an equal value goes after its equals) and
    // returns the index it took.
    virtual int AddOrdered(double value);
    virtual void ClearValues();
    // At 0..Count, moving later values up.
    virtual void InsertValue(int index, double value);
    virtual void DeleteValue(int index);
    // The values of the run that exist.
    void DeleteValues(int index, int count);
    double FirstValue() const { return Value(0); }
    double LastValue() const { return Value(Count() - 1); }

    // Cached until the next change; all 0 for an empty list. Null points
    // count like any other.
    double HighestValue() const;
    double LowestValue() const;
    double TotalValue() const;
    double TotalAbsolute() const;
    double ValueRange() const;
    void RecalcStats() const;
    // Takes amount off the cached total of absolute values until the next
    // change (a pie's grouped points stand in its total only once).
    void ReduceTotalAbsolute(double amount) const {
        if (FModified) RecalcStats();
        FTotalAbs -= amount;
    }

    // The first index holding exactly the value; -1 when none.
    int IndexOfValue(double value) const;
    // Value i becomes i; tells the owner's dependents.
    void FillSequence();
    // Tells the owner's dependents.
    void ExchangeValues(int index1, int index2);
    // -1, 0 or 1 as value1 is below, equal to or above value2; negated for
    // a descending list (NaN compares equal to anything).
    int CompareValues(int index1, int index2) const;
    // By Order (nothing for loNone), moving whole points of the owner:
    // every coordinate, colour and label.
    void SortValues();
    // The first value moves to the end.
    virtual void RotateValues();

    // Order, DateTime and ValueSource, not the values.
    void Assign(const TPersistent& source) override;

    // A stored form's obsolete "Multiplier": read and dropped; a value other
    // than 1 tells the user that it is no longer applied.
    void ReadObsoleteMultiplier(double value);
    // "Multiplier", read only (seriesstream.cpp).
    void DefineProperties(std::vector<TDefinedProperty>& properties) override;

private:
    // Stores the value at 0..Count, making room as the capacity rules say.
    void Put(int index, double value);
    void Modified() { FModified = true; }

    TChartSeries* FOwner;
    bool FDateTime = false;
    bool FDefaultDateTime = false;
    std::string FName;
    TChartListOrder FOrder = loNone;
    std::string FValueSource;
    std::vector<double> FValues;
    int FCapacity = 0;
    mutable double FHighest = 0, FLowest = 0, FTotal = 0, FTotalAbs = 0;
    mutable bool FModified = true;
};

// A series' value lists in creation order: X, Y, then the extra lists of
// the series type. The container owns them.
class TChartValueLists {
public:
    int Count() const { return static_cast<int>(FLists.size()); }
    TChartValueList& operator[](int index) const { return *FLists.at(static_cast<size_t>(index)); }
    // Takes the list (made with new).
    void Add(TChartValueList* list) { FLists.emplace_back(list); }
    // Frees every list.
    void Clear() { FLists.clear(); }

private:
    std::vector<std::unique_ptr<TChartValueList>> FLists;
};

} // namespace sx
