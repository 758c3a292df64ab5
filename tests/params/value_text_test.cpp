// The value text: the formatter behind getParamStringByValue and TCharToD
// behind getParamValueByString.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "host_doubles.h"
#include "loaded_module.h"
#include "plugin/parameters.h"
#include "vst3/value_text.h"

using vst3::TChar;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const parameterDescription* const cutoff = &parameterInData[parameterIndexCutoff];

// The host's String128 sits between guard units: nothing may be written
// outside it, nor behind the terminator.
struct HostBuffer {
    static const TChar fill = 0xA5A5;
    TChar units[16 + 128 + 16];
    HostBuffer() {
        for (TChar& u : units) u = fill;
    }
    TChar* text() { return units + 16; }

    // The text up to its terminator, or "(unterminated)".
    std::u16string written() {
        for (int i = 0; i < 128; i++)
            if (text()[i] == 0) return std::u16string(text(), text() + i);
        return u"(unterminated)";
    }
    // Every unit outside the text and its terminator still holds the fill.
    bool untouchedOutside(size_t textLength) const {
        for (size_t i = 0; i < sizeof units / sizeof units[0]; i++) {
            bool inside = i >= 16 && i <= 16 + textLength;
            if (!inside && units[i] != fill) return false;
        }
        return true;
    }
};

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t u : text) out += u < 0x80 ? (char)u : '?';
    return out;
}

std::string format(double plain) {
    HostBuffer buffer;
    formatPlainValue(plain, buffer.text());
    std::u16string text = buffer.written();
    EXPECT_TRUE(buffer.untouchedOutside(text.size())) << "wrote outside its text for " << plain;
    return narrow(text);
}

struct TextCase {
    double value;
    const char* text;
};

// Two decimals, cut rather than rounded; 0.1 is inexact in base 2.
const TextCase plainCases[] = {
    {0.0, "0.00"},       {-0.0, "0.00"},      {0.01, "0.00"},      {0.1, "0.10"},        {0.3, "0.29"},
    {0.7, "0.69"},       {2.675, "2.67"},     {5.0, "5.00"},       {9.995, "9.99"},      {1000.0, "1000.00"},
    {-0.5, "-0.50"},     {-12.345, "-12.34"}, {nan, ".00"},        {-nan, ".00"},        {10.0, "10.00"},
    {20000.0, "20000.00"}, {0.999, "0.99"},   {1.0, "1.00"},       {99.99, "99.98"},     {123456789.0, "123456789.00"},
};

TEST(Formatter, PlainValues) {
    for (const TextCase& c : plainCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(format(c.value), c.text);
    }
}

// What the host sees for the cutoff: the law's plain value, not clamped.
const TextCase normalizedCases[] = {
    {0.0, "20.00"},   {0.25, "112.46"}, {0.5, "632.45"}, {0.5663233347786729, "999.99"},
    {1.0, "19999.99"}, {2.0, "19999999.99"}, {-1.0, "0.02"},
};

TEST(Formatter, CutoffThroughTheLaw) {
    for (const TextCase& c : normalizedCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(format(paramNormalizedToPlain(cutoff, c.value)), c.text);
    }
}

// The largest power of ten the formatter's scale reaches below 128 units:
// ten multiplied by itself 124 times in double arithmetic (a little above
// 1e124), and the same for 123 times, where a minus sign takes one unit.
const double scale124 = 0x1.e412f0f768fb2p+411;  // 1.0000000000000005e124
const double scale123 = 0x1.83425a5f872f5p+408;  // 1.0000000000000006e123

TEST(Formatter, LongestTextsFillTheBufferExactly) {
    // 124 digits, ".", two decimals; the terminator is the 128th unit.
    HostBuffer positive;
    formatPlainValue(std::nextafter(scale124, 0.0), positive.text());
    EXPECT_EQ(narrow(positive.written()),
              "9999999999999998152590153395718552908676610751264409388741605573712150441714494477950220546623530908"
              "774875991258364237124680.13");
    EXPECT_TRUE(positive.untouchedOutside(127));

    // The sign takes one unit: 123 digits.
    HostBuffer negative;
    formatPlainValue(-std::nextafter(scale123, 0.0), negative.text());
    EXPECT_EQ(narrow(negative.written()),
              "-999999999999999913997090476091763723584280674843381429215215042172262522166316146993138908388696910"
              "431501786011113688192489.93");
    EXPECT_TRUE(negative.untouchedOutside(127));

    // The double nearest 1e124 still lies below the scale: its text fits.
    EXPECT_EQ(format(1e124).size(), 127u);
}

// Values whose digits do not fit, and infinities, end at once in a short
// text instead of running past the buffer or looping forever.
const TextCase overflowCases[] = {
    {scale124, "inf"},
    {1e125, "inf"},
    {1e200, "inf"},
    {std::numeric_limits<double>::max(), "inf"},
    {inf, "inf"},
    {-scale123, "-inf"},
    {-1e124, "-inf"},
    {-std::numeric_limits<double>::max(), "-inf"},
    {-inf, "-inf"},
};

TEST(Formatter, TooLongForTheBuffer) {
    for (const TextCase& c : overflowCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(format(c.value), c.text);
    }
    // Far outside the normalized range, the cutoff's law overflows too.
    EXPECT_EQ(format(paramNormalizedToPlain(cutoff, 41.0)), "inf");
    EXPECT_EQ(format(paramNormalizedToPlain(cutoff, 1e6)), "inf");
}

// The digit algorithm for values that fit, written out plainly with no
// bound, as the oracle for values of every magnitude.
std::string referenceText(double v) {
    std::string out;
    if (v < 0) {
        out += '-';
        v = -v;
    }
    if (v < 1) {
        out += '0';
    } else if (v >= 1) {
        double scale = 1;
        scale = scale * 10;
        while (v >= scale) scale = scale * 10;
        scale = scale * 0.1;
        while (scale >= 1) {
            int d = (int)(v / scale);
            out += (char)('0' + d);
            v = v - d * scale;
            scale = scale * 0.1;
        }
    }
    out += '.';
    int d = (int)(v / 0.1);
    out += (char)('0' + d);
    v = v - d * 0.1;
    d = (int)(v / 0.010000000000000002);
    out += (char)('0' + d);
    return out;
}

TEST(Formatter, EveryValueThatFitsKeepsItsText) {
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int exponent = -3; exponent <= 123; exponent++) {
        for (int i = 0; i < 40; i++) {
            double v = mantissa(random) * std::pow(10.0, exponent);
            if (v >= scale124) continue;
            for (double signedValue : {v, -v}) {
                if (signedValue <= -scale123) continue;
                ASSERT_EQ(format(signedValue), referenceText(signedValue)) << signedValue;
            }
        }
    }
}

// TCharToD as a host reaches it: by name in the loaded module. The Windows
// module keeps it internal, so there the linked copy is tested.
class TextToDouble : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        parse = TCharToD;
#else
        ASSERT_TRUE(module.load(hv_test::moduleFileUnderTest())) << module.error();
        parse = (void (*)(const TChar*, double*))module.symbol("TCharToD");
        ASSERT_NE(parse, nullptr);
#endif
    }
    double read(const char16_t* text) {
        double value = 12345.0;
        parse(text, &value);
        return value;
    }
    LoadedModule module;
    void (*parse)(const TChar*, double*) = nullptr;
};

uint64_t bitsOf(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct ParseCase {
    const char16_t* text;
    double value;
};

const ParseCase parseCases[] = {
    {u"1000", 1000.0},
    {u"0.29", 0.29000000000000004},
    {u"632.45", 632.4499999999999},
    {u".5", 0.5},
    {u"5.", 5.0},
    {u"-12.5", -12.5},
    {u"-.5", -0.5},
    {u"", 0.0},
    {u"abc", 0.0},
    {u"-", -0.0},
    {u" 5", 0.0},
    {u"+5", 0.0},
    {u"12abc", 12.0},
    {u"1e3", 1.0},
    {u"1,5", 1.0},
    {u"1000.00", 1000.0},
    {u"19999.99", 19999.99},
    {u"--5", -0.0},
    {u"1.2.3", 1.2},
    {u"7\u0660", 7.0},  // a digit of another script ends the number
};

TEST_F(TextToDouble, Cases) {
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_EQ(bitsOf(read(c.text)), bitsOf(c.value)) << read(c.text);
    }
}

// getParamValueByString's arithmetic: parse, then the law, neither adjusted
// nor clamped.
TEST_F(TextToDouble, CutoffThroughTheLaw) {
    const ParseCase cases[] = {
        {u"1000", 0.5663233347786729},   {u"20", 0.0},      {u"20000", 1.0},
        {u"1000.00", 0.5663233347786729}, {u"40000", 1.1003433318879938},
        {u"10", -0.10034333188799373},    {u"0", -inf},     {u"", -inf},
        {u"abc", -inf},                   {u"-", -inf},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_EQ(bitsOf(paramPlainToNormalized(cutoff, read(c.text))), bitsOf(c.value));
    }
    EXPECT_TRUE(std::isnan(paramPlainToNormalized(cutoff, read(u"-5"))));
}

// Text the formatter writes reads back to within the cut decimals.
TEST_F(TextToDouble, ReadsWhatTheFormatterWrites) {
    for (double plain : {20.0, 112.46, 632.4555320336758, 1000.0, 19999.999999999996}) {
        HostBuffer buffer;
        formatPlainValue(plain, buffer.text());
        double back = read(buffer.text());
        EXPECT_LE(back, plain);
        EXPECT_GT(back, plain - 0.01 - 1e-9);
    }
}

}  // namespace
