// The interface identifiers the module compares with, as bytes in memory,
// against the published table for this platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "vst3/vst3_abi.h"

namespace {

// One row pairs a constant the module uses with its expected bytes in both layouts. Both texts are
// compiled on every platform, but BytesMatchTheTable compares just the one that fits the build.
struct IdentifierCase {
    const char* name;
    const vst3::Uid* uid;
    const char* linuxBytes;    // Linux and macOS: each word most significant byte first
    const char* windowsBytes;  // the COM GUID layout
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// struct; without it a failing case would be printed as raw bytes.
void PrintTo(const IdentifierCase& c, std::ostream* os) { *os << c.name; }

// The two texts of a row differ only in the first eight bytes: the first four are reversed, then
// bytes 4-5 and 6-7 are each swapped. For IPluginFactory3, 45 55 A2 AB C1 23 4E 57 becomes AB A2
// 55 45 23 C1 57 4E. FUnknown reads the same in both, so its row cannot reveal a wrong layout.
const IdentifierCase identifierCases[] = {
    {"FUnknown", &vst3::FUnknown_iid, "00 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 46",
     "00 00 00 00 00 00 00 00 C0 00 00 00 00 00 00 46"},
    {"IPluginBase", &vst3::IPluginBase_iid, "22 88 8D DB 15 6E 45 AE 83 58 B3 48 08 19 06 25",
     "DB 8D 88 22 6E 15 AE 45 83 58 B3 48 08 19 06 25"},
    {"IPluginFactory", &vst3::IPluginFactory_iid, "7A 4D 81 1C 52 11 4A 1F AE D9 D2 EE 0B 43 BF 9F",
     "1C 81 4D 7A 11 52 1F 4A AE D9 D2 EE 0B 43 BF 9F"},
    {"IPluginFactory2", &vst3::IPluginFactory2_iid, "00 07 B6 50 F2 4B 4C 0B A4 64 ED B9 F0 0B 2A BB",
     "50 B6 07 00 4B F2 0B 4C A4 64 ED B9 F0 0B 2A BB"},
    {"IPluginFactory3", &vst3::IPluginFactory3_iid, "45 55 A2 AB C1 23 4E 57 9B 12 29 10 36 87 89 31",
     "AB A2 55 45 23 C1 57 4E 9B 12 29 10 36 87 89 31"},
    {"IComponent", &vst3::IComponent_iid, "E8 31 FF 31 F2 D5 43 01 92 8E BB EE 25 69 78 02",
     "31 FF 31 E8 D5 F2 01 43 92 8E BB EE 25 69 78 02"},
    {"IAudioProcessor", &vst3::IAudioProcessor_iid, "42 04 3F 99 B7 DA 45 3C A5 69 E7 9D 9A AE C3 3D",
     "99 3F 04 42 DA B7 3C 45 A5 69 E7 9D 9A AE C3 3D"},
    {"IProcessContextRequirements", &vst3::IProcessContextRequirements_iid,
     "2A 65 43 03 EF 76 4E 3D 95 B5 FE 83 73 0E F6 D0",
     "03 43 65 2A 76 EF 3D 4E 95 B5 FE 83 73 0E F6 D0"},
    {"IEditController", &vst3::IEditController_iid, "DC D7 BB E3 77 42 44 8D A8 74 AA CC 97 9C 75 9E",
     "E3 BB D7 DC 42 77 8D 44 A8 74 AA CC 97 9C 75 9E"},
    {"IEditController2", &vst3::IEditController2_iid, "7F 4E FE 59 F3 20 49 67 AC 27 A3 AE AF B6 30 38",
     "59 FE 4E 7F 20 F3 67 49 AC 27 A3 AE AF B6 30 38"},
    {"IMidiMapping", &vst3::IMidiMapping_iid, "DF 0F F9 F7 49 B7 46 69 B6 3A B7 32 7A DB F5 E5",
     "F7 F9 0F DF B7 49 69 46 B6 3A B7 32 7A DB F5 E5"},
    {"IBStream", &vst3::IBStream_iid, "C3 BF 6E A2 30 99 47 52 9B 6B F9 90 1E E3 3E 9B",
     "A2 6E BF C3 99 30 52 47 9B 6B F9 90 1E E3 3E 9B"},
    {"IParameterChanges", &vst3::IParameterChanges_iid, "A4 77 96 63 0B B6 4A 56 B4 43 84 A8 46 6F EB 9D",
     "63 96 77 A4 B6 0B 56 4A B4 43 84 A8 46 6F EB 9D"},
    {"IParamValueQueue", &vst3::IParamValueQueue_iid, "01 26 3A 18 ED 07 4F 6F 98 C9 D3 56 46 86 F9 BA",
     "18 3A 26 01 07 ED 6F 4F 98 C9 D3 56 46 86 F9 BA"},
    {"IComponentHandler", &vst3::IComponentHandler_iid, "93 A0 BE A3 0B D0 45 DB 8E 89 0B 0C C1 E4 6A C6",
     "A3 BE A0 93 D0 0B DB 45 8E 89 0B 0C C1 E4 6A C6"},
    {"IConnectionPoint", &vst3::IConnectionPoint_iid, "70 A4 15 6F 6E 6E 40 26 98 91 48 BF AA 60 D8 D1",
     "6F 15 A4 70 6E 6E 26 40 98 91 48 BF AA 60 D8 D1"},
    {"IUnitInfo", &vst3::IUnitInfo_iid, "3D 4B D6 B5 91 3A 4F D2 A8 86 E7 68 A5 EB 92 C1",
     "B5 D6 4B 3D 3A 91 D2 4F A8 86 E7 68 A5 EB 92 C1"},
    {"IPlugView", &vst3::IPlugView_iid, "5B C3 25 07 D0 60 49 EA A6 15 1B 52 2B 75 5B 29",
     "07 25 C3 5B 60 D0 EA 49 A6 15 1B 52 2B 75 5B 29"},
    {"IHostApplication", &vst3::IHostApplication_iid, "58 E5 95 CC DB 2D 49 69 8B 6A AF 8C 36 A6 64 E5",
     "CC 95 E5 58 2D DB 69 49 8B 6A AF 8C 36 A6 64 E5"},
};

// The format must match the table exactly, since the test compares text: uppercase two-digit hex,
// single spaces between bytes and none at either end.
std::string hexBytes(const vst3::Uid& uid) {
    std::string text;
    // Room for the longest piece, such as " 7A": a space, two digits and the terminator.
    char byte[4];
    for (int i = 0; i < 16; i++) {
        snprintf(byte, sizeof byte, i ? " %02X" : "%02X", uid.bytes[i]);
        text += byte;
    }
    return text;
}

class Identifier : public ::testing::TestWithParam<IdentifierCase> {};

// Comparing text rather than memory makes a failure show both full identifiers. The left side is a
// std::string, so the characters are compared, not the pointers.
TEST_P(Identifier, BytesMatchTheTable) {
#if defined(_WIN32)
    EXPECT_EQ(hexBytes(*GetParam().uid), GetParam().windowsBytes);
#else
    EXPECT_EQ(hexBytes(*GetParam().uid), GetParam().linuxBytes);
#endif
}

INSTANTIATE_TEST_SUITE_P(Interfaces, Identifier, ::testing::ValuesIn(identifierCases),
                         [](const ::testing::TestParamInfo<IdentifierCase>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// uidEqual compares all 16 bytes: a difference in any single one is seen.
TEST(Identifier, EqualityLooksAtEveryByte) {
    const vst3::Uid& uid = vst3::IPluginFactory3_iid;
    // Without this check, a uidEqual that always answered false would pass the loop below.
    EXPECT_TRUE(vst3::uidEqual(uid.bytes, uid));
    for (int i = 0; i < 16; i++) {
        // A fresh copy each round keeps the difference to one byte; if changes piled up, byte 0
        // alone would hide a later byte being ignored.
        vst3::Uid changed = uid;
        // Flipping the lowest bit changes any value, as in 0x31 to 0x30 for the last byte.
        changed.bytes[i] ^= 0x01;
        EXPECT_FALSE(vst3::uidEqual(changed.bytes, uid)) << "byte " << i;
    }
}

}  // namespace
