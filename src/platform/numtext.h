#pragma once
// Number <-> text with the locale's decimal separator. The separator is a
// process-wide setting ('.' by default); the application sets it from the
// user's locale at start-up.
#include <cstdint>
#include <string>

namespace sx {

char DecimalSeparator();
void SetDecimalSeparator(char c);

std::string IntToStr(int64_t v);
// Parses a whole decimal integer (surrounding blanks allowed); raises
// EConvertError "'text' is not a valid integer value" otherwise.
int StrToInt(const std::string& s);
bool TryStrToInt(const std::string& s, int& out);
// Parses a real number written with the current decimal separator; raises
// EConvertError "'text' is not a valid floating point value" otherwise.
double StrToFloat(const std::string& s);
bool TryStrToFloat(const std::string& s, double& out);

// The two formats below round the exact binary value of the double, halves
// away from zero, and use the decimal separator.

// General format: 15 significant digits, trailing zeros dropped. Plain
// notation for 0 and for 10^lowExp <= |rounded value| < 10^15, otherwise
// scientific with the shortest exponent ("1E-6", "2.5E20", "9E-5").
// Infinities give "INF" / "-INF", NaN gives "NAN".
std::string FormatGeneral(double value, int lowExp);

// Fixed format: rounded to at most 5 significant digits and at most 3
// decimals (whichever keeps fewer), written with exactly 3 decimals
// ("12.346", "123.460", "0.001"); from 100000 on scientific with an exponent
// of at least three digits ("1.5E006"). A value that rounds to zero has no
// sign. Infinities give "INF" / "-INF", NaN gives "NAN".
std::string FormatFixed(double value);

// Sets the decimal separator for the lifetime of the object.
class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(char c) : saved_(DecimalSeparator()) { SetDecimalSeparator(c); }
    ~ScopedDecimalSeparator() { SetDecimalSeparator(saved_); }
private:
    char saved_;
};

} // namespace sx
