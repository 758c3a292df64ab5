// Fuzz target: the controller's value text, getParamStringByValue and
// getParamValueByString, and the exported TCharToD, with arbitrary values,
// code units and parameter IDs.
//
// The String128 that getParamStringByValue fills is followed by a guard that
// nothing may touch; the text must end within its 128 code units. For the
// values a host sends (plain values below 10^6 in magnitude, which covers
// normalized values up to 1.6 and every negative one) the text must be the
// one the two-decimal truncating formatter gives, built here from its rules.
// Parsing is compared the same way with a reference reader.
//
// Input: [mode] then, for text to value, [ID choice] [code units...]; for
// value to text, [ID choice] [value choice] [value bytes].
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_host.h"
#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

extern "C" void TCharToD(const TChar* text, double* value);

namespace {

constexpr TChar untouched = 0xBEEF;

// A quotient cut toward zero; a NaN writes the digit 0 (the formatter turns
// a NaN into ".00").
int digit(double quotient) { return quotient == quotient ? (int)quotient : 0; }

// The formatter's rules: sign, integer digits from the largest power of ten
// below the value, ".", two decimals, each cut against 0.1 and 0.1 × 0.1.
std::u16string referenceText(double v) {
    std::u16string out;
    if (v < 0) {
        out += u'-';
        v = -v;
    }
    if (v < 1) {
        out += u'0';
    } else if (v >= 1) {
        double scale = 1;
        do scale = scale * 10; while (v >= scale);
        scale = scale * 0.1;
        while (scale >= 1) {
            int d = digit(v / scale);
            out += (char16_t)(u'0' + d);
            v = v - d * scale;
            scale = scale * 0.1;
        }
    }
    out += u'.';
    int d = digit(v / 0.1);
    out += (char16_t)(u'0' + d);
    v = v - d * 0.1;
    d = digit(v / 0.010000000000000002);
    out += (char16_t)(u'0' + d);
    return out;
}

// The decimal reader's rules: optional "-", digits, optional "." and digits.
double referenceParse(const TChar* text) {
    bool negative = *text == u'-';
    if (negative) text++;
    double value = 0;
    while (*text >= u'0' && *text <= u'9') value = value * 10 + (*text++ - u'0');
    if (*text == u'.') {
        text++;
        double scale = 1;
        while (*text >= u'0' && *text <= u'9') {
            scale = scale * 0.1;
            value = value + (*text++ - u'0') * scale;
        }
    }
    return negative ? -value : value;
}

ParamID chooseId(FuzzInput& in) {
    uint8_t choice = in.byte();
    return choice < 224 ? cutoffId : in.u32();
}

void fuzzToText(IEditController* edit, FuzzInput& in) {
    const ParamID id = chooseId(in);
    const double normalized = in.flag() ? in.normalized() : in.rawDouble();

    GuardedBuffer<TChar> text(128, untouched);
    const tresult result = edit->vtbl->getParamStringByValue(edit, id, normalized, text.data());
    FUZZ_CHECK(text.intact(), "getParamStringByValue wrote past the String128");
    if (id != cutoffId) {
        FUZZ_CHECK(result == kResultFalse, "another ID gave %d", (int)result);
        for (size_t i = 0; i < 128; i++) FUZZ_CHECK(text.data()[i] == untouched, "another ID wrote text");
        return;
    }
    FUZZ_CHECK(result == kResultOk, "getParamStringByValue(%.17g) returned %d", normalized, (int)result);
    size_t length = 0;
    while (length < 128 && text.data()[length] != 0) length++;
    FUZZ_CHECK(length < 128, "no terminator within 128 code units for %.17g", normalized);
    for (size_t i = length + 1; i < 128; i++)
        FUZZ_CHECK(text.data()[i] == untouched, "a code unit behind the terminator changed");

    const double plain = edit->vtbl->normalizedParamToPlain(edit, id, normalized);
    if (fabs(plain) < 1e6 || isnan(plain)) {
        const std::u16string expected = referenceText(plain);
        const std::u16string got(text.data(), length);
        FUZZ_CHECK(got == expected, "text for plain %.17g differs from the formatter's rules", plain);
    }
    if (normalized >= 0.0 && normalized <= 1.0) {
        // Within the host's range the text reads back to the value, cut
        // below it by less than a hundredth.
        double back = 0;
        TCharToD(text.data(), &back);
        FUZZ_CHECK(back <= plain + 1e-9 && back > plain - 0.0101, "text of %.17g reads back as %.17g", plain, back);
    }
    tally("texts-written-within-the-buffer");
}

void fuzzFromText(IEditController* edit, FuzzInput& in) {
    const ParamID id = chooseId(in);
    // The text: arbitrary code units, biased towards the ones with a meaning,
    // ended by a terminator in a heap block of exactly that size.
    static const TChar meaningful[] = {u'0', u'1', u'2', u'5', u'9', u'.', u'-', u'+', u'e', u' ', u',', 0};
    std::vector<TChar> units;
    while (!in.empty() && units.size() < 400) {
        uint8_t kind = in.byte();
        units.push_back(kind < 192 ? meaningful[kind % (sizeof meaningful / sizeof meaningful[0] - 1)]
                                   : kind < 250 ? (TChar)in.u16() : (TChar)0);
    }
    GuardedBuffer<TChar> text(units.size() + 1, 0);
    if (!units.empty()) memcpy(text.data(), units.data(), units.size() * sizeof(TChar));
    const std::vector<TChar> copy(text.data(), text.data() + text.size());

    const double sentinel = -12345.678;
    double exported = sentinel;
    TCharToD(text.data(), &exported);
    const double reference = referenceParse(text.data());
    FUZZ_CHECK(sameBits(exported, reference), "TCharToD gave %.17g, expected %.17g", exported, reference);

    ParamValue normalized = sentinel;
    const tresult result = edit->vtbl->getParamValueByString(edit, id, text.data(), &normalized);
    FUZZ_CHECK(memcmp(copy.data(), text.data(), copy.size() * sizeof(TChar)) == 0, "the host's text was changed");
    if (id != cutoffId) {
        FUZZ_CHECK(result == kResultFalse && sameBits(normalized, sentinel), "another ID was converted");
        return;
    }
    const ParamValue expected = edit->vtbl->plainParamToNormalized(edit, id, reference);
    if (result == kResultOk) {
        FUZZ_CHECK(sameBits(normalized, expected), "text gave normalized %.17g, expected %.17g", normalized,
                   expected);
    } else {
        // Refusing text is allowed only where no finite normalized value
        // exists (0 Hz and below, or no number at all), and writes nothing.
        FUZZ_CHECK(result == kResultFalse, "getParamValueByString returned %d", (int)result);
        FUZZ_CHECK(!isfinite(expected), "text with normalized value %.17g was refused", expected);
        FUZZ_CHECK(sameBits(normalized, sentinel), "a refused text wrote a value");
    }
    tally(result == kResultOk ? "texts-parsed-as-the-reference" : "texts-refused-nothing-written");
}

// One controller for every input, initialized once; terminated, as a host
// ends, before it is released at exit.
IEditController* sharedController() {
    static Controller controller(moduleFactory());
    static const bool initialized = [] {
        FUZZ_CHECK(controller.initialize() == kResultOk, "controller initialize");
        atexit([] { controller.terminate(); });
        return true;
    }();
    (void)initialized;
    return controller.edit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IEditController* edit = sharedController();
    FuzzInput in(data, size);
    if (in.byte() & 1)
        fuzzFromText(edit, in);
    else
        fuzzToText(edit, in);
    return 0;
}
