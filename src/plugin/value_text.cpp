// Plain values as text and back, for a controller's value text (VST 3's
// getParamStringByValue and getParamValueByString, in UTF-16) and for CLAP's
// params (in UTF-8): one routine each way, for either code unit. Digit by digit in double
// precision, without the standard library's formatting and without the
// locale. Both routines are pure and run on whatever thread the host calls
// them on (its main thread).
#include "value_text.h"

#include <float.h>
#include <stdint.h>

#include "value_checks.h"

namespace {

enum : char16_t { unitMinus = 0x2D, unitPoint = 0x2E, unitZero = 0x30, unitNine = 0x39 };

enum { textCapacity = valueTextCapacity };
// ".", two decimals and the terminator follow the integer digits.
enum { textTailLength = 4 };

const double tenth = 0.1;
// 0.1 × 0.1 as a double, one unit in the last place above the double nearest
// to 0.01: the second decimal is cut against this product.
const double hundredth = 0.010000000000000002;

// Any thread. The quotient truncated toward zero. Over the text's range it
// lies in [0, 10) and gives a digit; a NaN gives 0. The limits only keep the
// conversion defined.
int digitOf(double quotient) {
    if (valueIsNaN(quotient)) return 0;
    if (quotient >= (double)INT32_MAX) return INT32_MAX;
    if (quotient <= (double)-INT32_MAX) return -INT32_MAX;
    return (int)quotient;
}

// Any thread: writes a short text in place of a number whose digits do not fit.
template <typename TChar>
void writeOverflow(bool negative, TChar* text) {
    int at = 0;
    if (negative) text[at++] = unitMinus;
    text[at++] = u'i';
    text[at++] = u'n';
    text[at++] = u'f';
    text[at] = 0;
}

// Any thread. Fixed point with two decimals, both cut rather than rounded:
// 0.3 gives "0.29". Values too large for the buffer (1e124 and above, -1e123
// and below) and infinities give "inf" or "-inf". Code units behind the
// terminator keep the caller's content.
template <typename TChar>
void formatPlain(double v, TChar* text) {
    bool negative = v < 0;
    if (negative) v = -v;

    // The integer digits: one per power of ten from the largest one below v
    // down to 1. Their number depends on the scale alone, so it is counted
    // before anything is written; the count stops once it cannot fit, which
    // also ends the loop for scales that overflowed to infinity.
    double top = 1.0;
    int integerDigits = 0;
    if (v >= 1) {
        const int digitRoom = textCapacity - textTailLength - (negative ? 1 : 0);
        top = 10.0;
        while (v >= top && top <= DBL_MAX) top = top * 10.0;
        top = top * tenth;
        double scale = top;
        while (scale >= 1 && integerDigits <= digitRoom) {
            integerDigits++;
            scale = scale * tenth;
        }
        if (integerDigits > digitRoom) {
            writeOverflow(negative, text);
            return;
        }
    }

    int at = 0;
    if (negative) text[at++] = unitMinus;
    if (v < 1) {
        text[at++] = unitZero;
    } else if (v >= 1) {
        double scale = top;
        for (int i = 0; i < integerDigits; i++) {
            int d = digitOf(v / scale);
            text[at++] = (TChar)(unitZero + d);
            v = v - d * scale;
            scale = scale * tenth;
        }
    }
    // A NaN took neither branch: no sign, no integer digit, ".00".
    text[at++] = unitPoint;
    int d = digitOf(v / tenth);
    text[at++] = (TChar)(unitZero + d);
    v = v - d * tenth;
    d = digitOf(v / hundredth);
    text[at++] = (TChar)(unitZero + d);
    text[at] = 0;
}

// Any thread. The one reader of decimal text: optional "-", digits,
// optionally "." and digits; anything else ends the number. No sign but "-",
// no exponent, no white space. Text without digits reads as 0 (-0 after a
// "-") and answers false.
template <typename TChar>
bool readPlain(const TChar* text, double* value, const TChar** end) {
    bool anyDigit = false;
    bool negative = *text == unitMinus;
    if (negative) text++;
    double result = 0;
    while (*text >= unitZero && *text <= unitNine) {
        result = result * 10 + (double)(*text - unitZero);
        text++;
        anyDigit = true;
    }
    if (*text == unitPoint) {
        text++;
        double scale = 1;
        while (*text >= unitZero && *text <= unitNine) {
            scale = scale * tenth;
            result = result + (double)(*text - unitZero) * scale;
            text++;
            anyDigit = true;
        }
    }
    if (negative) result = -result;
    *value = result;
    *end = text;
    return anyDigit;
}

}  // namespace

void formatPlainValue(double v, char16_t* text) {
    formatPlain(v, text);
}

bool readPlainValue(const char16_t* text, double* value) {
    const char16_t* end;
    return readPlain(text, value, &end);
}

void formatPlainValueUtf8(double v, char* text) {
    formatPlain(v, text);
}

bool readPlainValueUtf8(const char* text, double* value, const char** end) {
    return readPlain(text, value, end);
}
