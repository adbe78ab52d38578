#pragma once
// A literal reading of the axis' value-to-pixel formulas over plain doubles,
// for the differential test and the benchmark. It shares no code with the
// chart library.
namespace sx::oracle {

struct AxisCase {
    double Minimum = 0, Maximum = 0;
    int Start = 0, End = 0;
    bool Inverted = false, Logarithmic = false, Horizontal = true, Depth = false;
};

// The pixel of value on the axis; huge results stop at +-67108863 and NaN
// gives 0.
int AxisPosition(const AxisCase& axis, double value);

} // namespace sx::oracle
