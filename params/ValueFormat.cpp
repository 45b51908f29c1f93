#include "params/ValueFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Locale.h"

namespace {

constexpr int kSignificantDigits = 18;

// The value's first 18 significant digits and the decimal exponent of the first one.
struct TDecimalDigits {
  bool Negative = false;
  char Digits[kSignificantDigits + 1] = {};  // one spare place for a carry
  int Count = 0;
  int Exponent = 0;  // value = 0.D1D2... x 10^(Exponent + 1)
};

TDecimalDigits ToDecimalDigits(long double value) {
  TDecimalDigits result;
  char text[64];
  std::snprintf(text, sizeof(text), "%.*Le", kSignificantDigits - 1, value);
  const char* p = text;
  if (*p == '-') {
    result.Negative = true;
    ++p;
  }
  while (*p && *p != 'e' && *p != 'E') {
    if (*p >= '0' && *p <= '9' && result.Count < kSignificantDigits) result.Digits[result.Count++] = *p;
    ++p;
  }
  if (*p) result.Exponent = std::atoi(p + 1);
  return result;
}

class TTextWriter {
 public:
  explicit TTextWriter(TParamText& text) : FText(text) {}
  void Put(char c) {
    if (FLength + 1 < static_cast<int>(TParamText::Capacity)) FText.Chars[FLength++] = c;
    FText.Chars[FLength] = '\0';
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }

 private:
  TParamText& FText;
  int FLength = 0;
};

}  // namespace

TParamText FormatFixed(long double value, int decimals, const char* separator) {
  TParamText text;
  TTextWriter out(text);
  if (std::isnan(value)) {
    out.Put("NaN");
    return text;
  }
  if (std::isinf(value)) {
    out.Put(value < 0 ? "-Inf" : "Inf");
    return text;
  }
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;

  // N = the value times 10^decimals, rounded on the 18-digit form: its digits are the first
  // `keep` significant digits, rounded up in magnitude when the next digit is 5 or more.
  const TDecimalDigits d = ToDecimalDigits(value);
  const int keep = d.Exponent + 1 + decimals;
  constexpr int kMaxDigits = 48;
  char n[kMaxDigits + 2];
  int length = 0;
  if (keep > kMaxDigits) {
    out.Put(d.Negative ? "-Inf" : "Inf");  // beyond anything a parameter shows
    return text;
  }
  for (int i = 0; i < keep; ++i) n[length++] = i < d.Count ? d.Digits[i] : '0';
  if (keep >= 0 && keep < d.Count && d.Digits[keep] >= '5') {
    int i = length - 1;
    while (i >= 0 && n[i] == '9') n[i--] = '0';
    if (i >= 0) {
      ++n[i];
    } else {
      for (int j = length; j > 0; --j) n[j] = n[j - 1];
      n[0] = '1';
      ++length;
    }
  }
  // Drop leading zeros but keep one digit before the point.
  int first = 0;
  while (first < length && n[first] == '0') ++first;
  const bool isZero = first == length;
  const int significant = length - first;

  if (d.Negative && !isZero) out.Put('-');
  const int integerDigits = significant > decimals ? significant - decimals : 0;
  if (integerDigits == 0) out.Put('0');
  for (int i = 0; i < integerDigits; ++i) out.Put(n[first + i]);
  if (decimals > 0) {
    out.Put(separator && *separator ? separator : ".");
    // Zeros between the point and the first significant digit, then the rest.
    for (int k = 0; k < decimals - significant; ++k) out.Put('0');
    for (int i = integerDigits; i < significant; ++i) out.Put(n[first + i]);
  }
  return text;
}

TParamText FormatFixed(long double value, int decimals) {
  char separator[8];
  LocaleDecimalSeparator(separator, sizeof(separator));
  return FormatFixed(value, decimals, separator);
}
