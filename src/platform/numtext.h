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

// Sets the decimal separator for the lifetime of the object.
class ScopedDecimalSeparator {
public:
    explicit ScopedDecimalSeparator(char c) : saved_(DecimalSeparator()) { SetDecimalSeparator(c); }
    ~ScopedDecimalSeparator() { SetDecimalSeparator(saved_); }
private:
    char saved_;
};

} // namespace sx
