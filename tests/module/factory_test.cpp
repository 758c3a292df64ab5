// The class factory as a host reads it: every byte of every record it
// writes, its answers to bad indices, and its interface queries.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host_doubles.h"
#include "loaded_module.h"

using namespace vst3;

namespace {

// The texts a host must see, spelled out here independently of the module.
const char* const vendor = "Kelvaron";
const char* const vendorUrl = "https://www.kelvaron.example";
const char* const vendorEmail = "support@kelvaron.example";
const char* const processorName = "Halvane 1st-order lowpass example";
const char* const controllerName = "Halvane 1st-order lowpass example Controller";
// The class identifiers' bytes in memory, per platform.
#if defined(_WIN32)
const uint8_t processorCid[16] = {0x53, 0xF9, 0x20, 0xDE, 0x4D, 0x41, 0xAF, 0x4B,
                                  0x91, 0xDA, 0x7D, 0xD1, 0xEB, 0xD7, 0x13, 0x3A};
const uint8_t controllerCid[16] = {0xF3, 0xF8, 0xB8, 0x96, 0x04, 0x33, 0xE8, 0x48,
                                   0x86, 0x13, 0xFF, 0x6C, 0xEE, 0x63, 0x7C, 0x5B};
#else
const uint8_t processorCid[16] = {0xDE, 0x20, 0xF9, 0x53, 0x41, 0x4D, 0x4B, 0xAF,
                                  0x91, 0xDA, 0x7D, 0xD1, 0xEB, 0xD7, 0x13, 0x3A};
const uint8_t controllerCid[16] = {0x96, 0xB8, 0xF8, 0xF3, 0x33, 0x04, 0x48, 0xE8,
                                   0x86, 0x13, 0xFF, 0x6C, 0xEE, 0x63, 0x7C, 0x5B};
#endif

// Writes text and its terminator into an 8-bit field; the rest of the field
// stays as it was.
template <size_t N>
void put8(char8 (&field)[N], const char* text) {
    size_t length = strlen(text);
    ASSERT_LT(length, N);
    memcpy(field, text, length + 1);
}

// Fills a 64-unit UTF-16 field whole: the text, then zero code units.
template <size_t N>
void put16Whole(char16 (&field)[N], const char* text) {
    memset(field, 0, sizeof field);
    for (size_t i = 0; text[i]; i++) field[i] = (char16)(unsigned char)text[i];
}

// A record prefilled with the caller's pattern, as a host's stack might be.
template <typename Record>
Record filled(uint8_t pattern) {
    Record record;
    memset(&record, pattern, sizeof record);
    return record;
}

template <typename Record>
std::string firstDifference(const Record& actual, const Record& expected) {
    const uint8_t* a = (const uint8_t*)&actual;
    const uint8_t* e = (const uint8_t*)&expected;
    for (size_t i = 0; i < sizeof(Record); i++)
        if (a[i] != e[i])
            return "first difference at byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " instead of " +
                   std::to_string(e[i]);
    return "";
}

#define EXPECT_SAME_BYTES(actual, expected) EXPECT_EQ(firstDifference(actual, expected), "")

// The two classes as every class record describes them, in index order.
struct ExpectedClass {
    const uint8_t* cid;
    const char* category;
    const char* name;
    uint32 classFlags;  // PClassInfo2 and PClassInfoW
    const char* subCategories;
};

const ExpectedClass expectedClasses[2] = {
    {processorCid, "Audio Module Class", processorName, 1 /* kDistributable */, "Fx|Filter"},
    {controllerCid, "Component Controller Class", controllerName, 0, ""},
};

// The fields every class record starts with: the class ID, the cardinality
// and the category.
template <typename Record>
void putClassHead(Record& record, const ExpectedClass& c) {
    memcpy(record.cid, c.cid, 16);
    record.cardinality = 0x7FFFFFFF;
    put8(record.category, c.category);
}

class Factory : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.load(hv_test::moduleFileUnderTest())) << module.error();
        ASSERT_TRUE(module.enter());
        f = module.getPluginFactory();
        ASSERT_NE(f, nullptr);
    }
    void TearDown() override {
        if (f) module.exit();
    }
    uint8_t pattern() const { return GetParam(); }

    LoadedModule module;
    IPluginFactory3* f = nullptr;
};

TEST_P(Factory, FactoryInfo) {
    PFactoryInfo expected = filled<PFactoryInfo>(pattern());
    put8(expected.vendor, vendor);
    put8(expected.url, vendorUrl);
    put8(expected.email, vendorEmail);
    expected.flags = 16;  // kUnicode

    PFactoryInfo info = filled<PFactoryInfo>(pattern());
    ASSERT_EQ(f->vtbl->getFactoryInfo(f, &info), kResultOk);
    EXPECT_SAME_BYTES(info, expected);
}

TEST_P(Factory, ClassInfo) {
    for (int32 index = 0; index < 2; index++) {
        SCOPED_TRACE(index);
        const ExpectedClass& c = expectedClasses[index];
        PClassInfo expected = filled<PClassInfo>(pattern());
        putClassHead(expected, c);
        put8(expected.name, c.name);

        PClassInfo info = filled<PClassInfo>(pattern());
        ASSERT_EQ(f->vtbl->getClassInfo(f, index, &info), kResultOk);
        EXPECT_SAME_BYTES(info, expected);
    }
}

TEST_P(Factory, ClassInfo2) {
    for (int32 index = 0; index < 2; index++) {
        SCOPED_TRACE(index);
        const ExpectedClass& c = expectedClasses[index];
        PClassInfo2 expected = filled<PClassInfo2>(pattern());
        putClassHead(expected, c);
        put8(expected.name, c.name);
        expected.classFlags = c.classFlags;
        put8(expected.subCategories, c.subCategories);
        put8(expected.vendor, "");  // the class vendor is empty, unlike the factory's
        put8(expected.version, "1.3.0.1");
        put8(expected.sdkVersion, "VST VST 3.7.12 | Fenlo");

        PClassInfo2 info = filled<PClassInfo2>(pattern());
        ASSERT_EQ(f->vtbl->getClassInfo2(f, index, &info), kResultOk);
        EXPECT_SAME_BYTES(info, expected);
    }
}

TEST_P(Factory, ClassInfoUnicode) {
    for (int32 index = 0; index < 2; index++) {
        SCOPED_TRACE(index);
        const ExpectedClass& c = expectedClasses[index];
        PClassInfoW expected = filled<PClassInfoW>(pattern());
        putClassHead(expected, c);
        put16Whole(expected.name, c.name);
        expected.classFlags = c.classFlags;
        put8(expected.subCategories, c.subCategories);
        expected.vendor[0] = 0;  // one zero code unit; the rest stays the caller's
        put16Whole(expected.version, "1.3.0.1");
        put16Whole(expected.sdkVersion, "VST 3.7.12");

        PClassInfoW info = filled<PClassInfoW>(pattern());
        ASSERT_EQ(f->vtbl->getClassInfoUnicode(f, index, &info), kResultOk);
        EXPECT_SAME_BYTES(info, expected);
    }
}

TEST_P(Factory, BadIndicesLeaveTheRecordUntouched) {
    for (int32 index : {2, 3, -1, -2, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(index);
        PClassInfo info = filled<PClassInfo>(pattern());
        PClassInfo2 info2 = filled<PClassInfo2>(pattern());
        PClassInfoW infoW = filled<PClassInfoW>(pattern());
        EXPECT_EQ(f->vtbl->getClassInfo(f, index, &info), kInvalidArgument);
        EXPECT_EQ(f->vtbl->getClassInfo2(f, index, &info2), kInvalidArgument);
        EXPECT_EQ(f->vtbl->getClassInfoUnicode(f, index, &infoW), kInvalidArgument);
        EXPECT_SAME_BYTES(info, filled<PClassInfo>(pattern()));
        EXPECT_SAME_BYTES(info2, filled<PClassInfo2>(pattern()));
        EXPECT_SAME_BYTES(infoW, filled<PClassInfoW>(pattern()));
    }
}

// 0x00 and 0xFF are the patterns a terminator or a wrong fill would hide in;
// 0xA5 shows any byte the factory should not have written.
INSTANTIATE_TEST_SUITE_P(CallerPatterns, Factory, ::testing::Values(0xA5, 0x00, 0xFF),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return "pattern" + std::to_string(info.param);
                         });

class FactoryFace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.load(hv_test::moduleFileUnderTest())) << module.error();
        f = module.getPluginFactory();
        ASSERT_NE(f, nullptr);
    }
    LoadedModule module;
    IPluginFactory3* f = nullptr;
};

TEST_F(FactoryFace, CountsTwoClasses) { EXPECT_EQ(f->vtbl->countClasses(f), 2); }

TEST_F(FactoryFace, RefusesAHostContext) {
    FUnknown context{nullptr};
    EXPECT_EQ(f->vtbl->setHostContext(f, &context), kNotImplemented);
}

// The host's identifiers, as bytes in memory.
struct QueryCase {
    const char* name;
    uint8_t iid[16];
    bool answered;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

#if defined(_WIN32)
// COM GUID layout.
const QueryCase queryCases[] = {
    {"FUnknown", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}, true},
    {"IPluginFactory", {0x1C, 0x81, 0x4D, 0x7A, 0x11, 0x52, 0x1F, 0x4A, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}, true},
    {"IPluginFactory2", {0x50, 0xB6, 0x07, 0x00, 0x4B, 0xF2, 0x0B, 0x4C, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}, true},
    {"IPluginFactory3", {0xAB, 0xA2, 0x55, 0x45, 0x23, 0xC1, 0x57, 0x4E, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}, true},
    {"IPluginBase", {0xDB, 0x8D, 0x88, 0x22, 0x6E, 0x15, 0xAE, 0x45, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25}, false},
    {"IComponent", {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}, false},
    {"IEditController", {0xE3, 0xBB, 0xD7, 0xDC, 0x42, 0x77, 0x8D, 0x44, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}, false},
    // IPluginFactory3 in the Linux layout: a different identifier here.
    {"IPluginFactory3OtherLayout", {0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}, false},
    {"IPluginFactory3LastByte", {0xAB, 0xA2, 0x55, 0x45, 0x23, 0xC1, 0x57, 0x4E, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x30}, false},
    {"FUnknownFirstByte", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}, false},
};
#else
// Linux and macOS: each word most significant byte first.
const QueryCase queryCases[] = {
    {"FUnknown", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}, true},
    {"IPluginFactory", {0x7A, 0x4D, 0x81, 0x1C, 0x52, 0x11, 0x4A, 0x1F, 0xAE, 0xD9, 0xD2, 0xEE, 0x0B, 0x43, 0xBF, 0x9F}, true},
    {"IPluginFactory2", {0x00, 0x07, 0xB6, 0x50, 0xF2, 0x4B, 0x4C, 0x0B, 0xA4, 0x64, 0xED, 0xB9, 0xF0, 0x0B, 0x2A, 0xBB}, true},
    {"IPluginFactory3", {0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}, true},
    {"IPluginBase", {0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE, 0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25}, false},
    {"IComponent", {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}, false},
    {"IEditController", {0xDC, 0xD7, 0xBB, 0xE3, 0x77, 0x42, 0x44, 0x8D, 0xA8, 0x74, 0xAA, 0xCC, 0x97, 0x9C, 0x75, 0x9E}, false},
    // IPluginFactory3 in the Windows GUID layout: a different identifier here.
    {"IPluginFactory3OtherLayout", {0xAB, 0xA2, 0x55, 0x45, 0x23, 0xC1, 0x57, 0x4E, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}, false},
    // IPluginFactory3 with its last byte changed: all 16 bytes count.
    {"IPluginFactory3LastByte", {0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57, 0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x30}, false},
    // FUnknown with its first byte changed.
    {"FUnknownFirstByte", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}, false},
};
#endif

class FactoryQuery : public FactoryFace, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(FactoryQuery, AnswersOnlyTheFactoryInterfaces) {
    const QueryCase& c = GetParam();
    int marker = 0;
    void* obj = &marker;
    tresult result = f->vtbl->queryInterface(f, (const int8*)c.iid, &obj);
    if (c.answered) {
        EXPECT_EQ(result, kResultOk);
        EXPECT_EQ(obj, (void*)f);
    } else {
        EXPECT_EQ(result, kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Identifiers, FactoryQuery, ::testing::ValuesIn(queryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// Counting is a formality: any number of calls in any order answer 1 and
// the factory stays usable.
TEST_F(FactoryFace, AddRefAndReleaseAlwaysAnswerOne) {
    for (int i = 0; i < 5; i++) EXPECT_EQ(f->vtbl->release(f), 1u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(f->vtbl->addRef(f), 1u);
        EXPECT_EQ(f->vtbl->release(f), 1u);
        EXPECT_EQ(f->vtbl->addRef(f), 1u);
    }
    EXPECT_EQ(f->vtbl->countClasses(f), 2);
    EXPECT_EQ(module.getPluginFactory(), f);
}

}  // namespace
