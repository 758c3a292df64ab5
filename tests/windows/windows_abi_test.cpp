// The Windows module as a Windows host meets it: identifiers in COM GUID
// byte order, the COM values of the failure codes, DllMain as the only entry,
// and exactly two exports. The expected GUID bytes come from the system's own
// GUID record, not from the module's headers.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "host_doubles.h"
#include "loaded_module.h"

using namespace vst3;
using namespace hv_test;

namespace {

struct Words {
    uint32_t l1, l2, l3, l4;
};

// The identifier as a Windows host holds it: a GUID whose Data1 is l1,
// Data2/Data3 the halves of l2 and Data4 the bytes of l3 and l4 in order.
Uid guidBytes(Words w) {
    GUID g;
    g.Data1 = w.l1;
    g.Data2 = (unsigned short)(w.l2 >> 16);
    g.Data3 = (unsigned short)(w.l2 & 0xFFFF);
    for (int i = 0; i < 4; i++) {
        g.Data4[i] = (unsigned char)(w.l3 >> (24 - 8 * i));
        g.Data4[4 + i] = (unsigned char)(w.l4 >> (24 - 8 * i));
    }
    Uid u;
    static_assert(sizeof g == sizeof u.bytes, "GUID is 16 bytes");
    std::memcpy(u.bytes, &g, 16);
    return u;
}

// The same words as Linux and macOS store them: a Windows module must refuse these.
Uid bigEndianBytes(Words w) {
    const uint32_t words[4] = {w.l1, w.l2, w.l3, w.l4};
    Uid u;
    for (int i = 0; i < 16; i++) u.bytes[i] = (uint8_t)(words[i / 4] >> (24 - 8 * (i % 4)));
    return u;
}

std::string hex(const void* bytes) {
    std::string text;
    char b[4];
    for (int i = 0; i < 16; i++) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", ((const uint8_t*)bytes)[i]);
        text += b;
    }
    return text;
}

const Words pluginWords{0xDE20F953, 0x414D4BAF, 0x91DA7DD1, 0xEBD7133A};
const Words controllerWords{0x96B8F8F3, 0x330448E8, 0x8613FF6C, 0xEE637C5B};

// ------------------------------------------------------------ class IDs

// The class IDs a host reads, as the published byte lists give them.
TEST(WindowsClassIds, EveryRecordCarriesTheGuidBytes) {
    const char* pluginHex = "53 F9 20 DE 4D 41 AF 4B 91 DA 7D D1 EB D7 13 3A";
    const char* controllerHex = "F3 F8 B8 96 04 33 E8 48 86 13 FF 6C EE 63 7C 5B";
    ASSERT_EQ(hex(guidBytes(pluginWords).bytes), pluginHex);  // the GUID record agrees with the list
    ASSERT_EQ(hex(guidBytes(controllerWords).bytes), controllerHex);

    IPluginFactory3* f = loadedFactory();
    ASSERT_NE(f, nullptr);
    const char* expected[2] = {pluginHex, controllerHex};
    for (int32 i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        PClassInfo info{};
        PClassInfo2 info2{};
        PClassInfoW infoW{};
        ASSERT_EQ(f->vtbl->getClassInfo(f, i, &info), kResultOk);
        ASSERT_EQ(f->vtbl->getClassInfo2(f, i, &info2), kResultOk);
        ASSERT_EQ(f->vtbl->getClassInfoUnicode(f, i, &infoW), kResultOk);
        EXPECT_EQ(hex(info.cid), expected[i]);
        EXPECT_EQ(hex(info2.cid), expected[i]);
        EXPECT_EQ(hex(infoW.cid), expected[i]);
    }

    Processor p;
    ASSERT_NE(p.component, nullptr);
    TUID controllerId;
    ASSERT_EQ(p.component->vtbl->getControllerClassId(p.component, controllerId), kResultOk);
    EXPECT_EQ(hex(controllerId), controllerHex);
}

// A host that stored the class ID in the Linux byte order gets nothing.
TEST(WindowsClassIds, LinuxByteOrderNamesNoClass) {
    IPluginFactory3* f = loadedFactory();
    ASSERT_NE(f, nullptr);
    Uid component = guidBytes({0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802});
    for (Words w : {pluginWords, controllerWords}) {
        Uid linuxCid = bigEndianBytes(w);
        void* obj = (void*)&f;
        EXPECT_EQ(f->vtbl->createInstance(f, (const char*)linuxCid.bytes, (const char*)component.bytes, &obj),
                  (tresult)0x80004002);
        EXPECT_EQ(obj, nullptr);
    }
}

// ------------------------------------------------------- interface IDs

struct InterfaceCase {
    const char* name;
    Words words;
    const Uid* moduleConstant;  // the module's own declaration, compiled for Windows
    enum Owner { factory, processor, controller, other } owner;
};

void PrintTo(const InterfaceCase& c, std::ostream* os) { *os << c.name; }

// Interfaces the module implements, and (below) the others it declares:
// host-side ones and plug-in ones it does not offer.
const InterfaceCase moduleInterfaces[] = {
    {"FUnknown", {0x00000000, 0x00000000, 0xC0000000, 0x00000046}, &FUnknown_iid, InterfaceCase::factory},
    {"IPluginBase", {0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625}, &IPluginBase_iid, InterfaceCase::processor},
    {"IPluginFactory", {0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F}, &IPluginFactory_iid, InterfaceCase::factory},
    {"IPluginFactory2", {0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB}, &IPluginFactory2_iid, InterfaceCase::factory},
    {"IPluginFactory3", {0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931}, &IPluginFactory3_iid, InterfaceCase::factory},
    {"IComponent", {0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802}, &IComponent_iid, InterfaceCase::processor},
    {"IAudioProcessor", {0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D}, &IAudioProcessor_iid, InterfaceCase::processor},
    {"IProcessContextRequirements", {0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0},
     &IProcessContextRequirements_iid, InterfaceCase::processor},
    {"IEditController", {0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E}, &IEditController_iid,
     InterfaceCase::controller},
    {"IMidiMapping", {0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5}, &IMidiMapping_iid, InterfaceCase::controller},
};

const InterfaceCase otherInterfaces[] = {
    {"IEditController2", {0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038}, &IEditController2_iid, InterfaceCase::other},
    {"IConnectionPoint", {0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1}, &IConnectionPoint_iid, InterfaceCase::other},
    {"IUnitInfo", {0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1}, &IUnitInfo_iid, InterfaceCase::other},
    {"IPlugView", {0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29}, &IPlugView_iid, InterfaceCase::other},
    {"IBStream", {0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B}, &IBStream_iid, InterfaceCase::other},
    {"IParameterChanges", {0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D}, &IParameterChanges_iid,
     InterfaceCase::other},
    {"IParamValueQueue", {0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA}, &IParamValueQueue_iid, InterfaceCase::other},
    {"IComponentHandler", {0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6}, &IComponentHandler_iid,
     InterfaceCase::other},
    {"IHostApplication", {0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5}, &IHostApplication_iid,
     InterfaceCase::other},
};

class WindowsInterfaceId : public testing::TestWithParam<InterfaceCase> {};

// The module's identifier constants are GUIDs on Windows.
TEST_P(WindowsInterfaceId, ModuleDeclarationIsTheGuid) {
    EXPECT_EQ(hex(GetParam().moduleConstant->bytes), hex(guidBytes(GetParam().words).bytes));
}

// The object that implements the interface answers it in GUID byte order
// and refuses the Linux byte order with the COM kNoInterface.
TEST_P(WindowsInterfaceId, QueryAnswersGuidOrderOnly) {
    const InterfaceCase& c = GetParam();
    Processor p;
    Controller k;
    ASSERT_NE(p.component, nullptr);
    ASSERT_NE(k.edit, nullptr);
    FUnknown* object = c.owner == InterfaceCase::factory     ? (FUnknown*)loadedFactory()
                       : c.owner == InterfaceCase::processor ? (FUnknown*)p.component
                                                             : (FUnknown*)k.edit;
    ASSERT_NE(object, nullptr);

    Uid guid = guidBytes(c.words);
    void* face = nullptr;
    ASSERT_EQ(object->vtbl->queryInterface(object, (const int8*)guid.bytes, &face), kResultOk);
    ASSERT_NE(face, nullptr);
    if (c.owner != InterfaceCase::factory) ((FUnknown*)face)->vtbl->release((FUnknown*)face);

    Uid linuxOrder = bigEndianBytes(c.words);
    if (std::memcmp(linuxOrder.bytes, guid.bytes, 16) == 0) return;  // FUnknown reads the same both ways
    face = (void*)&face;
    EXPECT_EQ(object->vtbl->queryInterface(object, (const int8*)linuxOrder.bytes, &face), (tresult)0x80004002);
    EXPECT_EQ(face, nullptr);
}

class WindowsOtherInterfaceId : public WindowsInterfaceId {};

TEST_P(WindowsOtherInterfaceId, ModuleDeclarationIsTheGuid) {
    EXPECT_EQ(hex(GetParam().moduleConstant->bytes), hex(guidBytes(GetParam().words).bytes));
}

// Neither object offers them: a null face and the COM kNoInterface.
TEST_P(WindowsOtherInterfaceId, RefusedByProcessorAndController) {
    Processor p;
    Controller k;
    ASSERT_NE(p.component, nullptr);
    ASSERT_NE(k.edit, nullptr);
    Uid guid = guidBytes(GetParam().words);
    void* face = (void*)&face;
    EXPECT_EQ(p.component->vtbl->queryInterface(p.component, (const int8*)guid.bytes, &face), (tresult)0x80004002);
    EXPECT_EQ(face, nullptr);
    face = (void*)&face;
    EXPECT_EQ(k.edit->vtbl->queryInterface(k.edit, (const int8*)guid.bytes, &face), (tresult)0x80004002);
    EXPECT_EQ(face, nullptr);
}

std::string interfaceName(const testing::TestParamInfo<InterfaceCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Module, WindowsInterfaceId, testing::ValuesIn(moduleInterfaces), interfaceName);
INSTANTIATE_TEST_SUITE_P(Other, WindowsOtherInterfaceId, testing::ValuesIn(otherInterfaces), interfaceName);

// ------------------------------------------------------- result codes

struct CodeCase {
    const char* name;
    uint32_t expected;  // the COM value
    std::function<tresult(IPluginFactory3*, Processor&, Controller&)> call;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

const Uid unknownCid = guidBytes({0x01234567, 0x89ABCDEF, 0x01234567, 0x89ABCDEF});

const CodeCase codeCases[] = {
    {"FactoryQueryPluginBase", 0x80004002,
     [](IPluginFactory3* f, Processor&, Controller&) {
         void* obj;
         return f->vtbl->queryInterface(f, (const int8*)IPluginBase_iid.bytes, &obj);
     }},
    {"FactoryClassInfoIndexTwo", 0x80070057,
     [](IPluginFactory3* f, Processor&, Controller&) {
         PClassInfo info;
         return f->vtbl->getClassInfo(f, 2, &info);
     }},
    {"FactoryClassInfoUnicodeIndexMinusOne", 0x80070057,
     [](IPluginFactory3* f, Processor&, Controller&) {
         PClassInfoW info;
         return f->vtbl->getClassInfoUnicode(f, -1, &info);
     }},
    {"FactorySetHostContext", 0x80004001,
     [](IPluginFactory3* f, Processor& p, Controller&) { return f->vtbl->setHostContext(f, p.context.unknown()); }},
    {"CreateUnknownClass", 0x80004002,
     [](IPluginFactory3* f, Processor&, Controller&) {
         void* obj;
         return f->vtbl->createInstance(f, (const char*)unknownCid.bytes, (const char*)FUnknown_iid.bytes, &obj);
     }},
    {"CreateProcessorAsController", 0x80004002,
     [](IPluginFactory3* f, Processor&, Controller&) {
         void* obj;
         return f->vtbl->createInstance(f, fid(pluginCid), fid(IEditController_iid), &obj);
     }},
    {"ProcessorSetIoMode", 0x80004001,
     [](IPluginFactory3*, Processor& p, Controller&) { return p.component->vtbl->setIoMode(p.component, 0); }},
    {"ProcessorSecondOutputBus", 0x80070057,
     [](IPluginFactory3*, Processor& p, Controller&) {
         BusInfo bus;
         return p.component->vtbl->getBusInfo(p.component, kAudio, kOutput, 1, &bus);
     }},
    {"ProcessorNegativeArrangementCount", 0x80070057,
     [](IPluginFactory3*, Processor& p, Controller&) {
         SpeakerArrangement mono = kSpeakerArrMono;
         return p.audio->vtbl->setBusArrangements(p.audio, &mono, -1, &mono, 1);
     }},
    {"ProcessorSample64", 0x80004001,
     [](IPluginFactory3*, Processor& p, Controller&) {
         return p.audio->vtbl->canProcessSampleSize(p.audio, kSample64);
     }},
    {"ProcessorQueryEditController", 0x80004002,
     [](IPluginFactory3*, Processor& p, Controller&) {
         void* obj;
         return p.component->vtbl->queryInterface(p.component, (const int8*)IEditController_iid.bytes, &obj);
     }},
    {"ControllerQueryComponent", 0x80004002,
     [](IPluginFactory3*, Processor&, Controller& k) {
         void* obj;
         return k.edit->vtbl->queryInterface(k.edit, (const int8*)IComponent_iid.bytes, &obj);
     }},
};

class WindowsResultCode : public testing::TestWithParam<CodeCase> {};

TEST_P(WindowsResultCode, HasItsComValue) {
    IPluginFactory3* f = loadedFactory();
    ASSERT_NE(f, nullptr);
    Processor p;
    Controller k;
    ASSERT_NE(p.component, nullptr);
    ASSERT_NE(k.edit, nullptr);
    ASSERT_EQ(p.initialize(), kResultOk);
    ASSERT_EQ(k.initialize(), kResultOk);
    EXPECT_EQ((uint32_t)GetParam().call(f, p, k), GetParam().expected);
    p.component->vtbl->terminate(p.component);
    k.edit->vtbl->terminate(k.edit);
}

INSTANTIATE_TEST_SUITE_P(Calls, WindowsResultCode, testing::ValuesIn(codeCases),
                         [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------- DllMain and exports

// A module of our own, not the shared one, so that unloading it really
// detaches the DLL from the process.
std::string modulePath() { return hv_test::moduleFileUnderTest(); }

TEST(WindowsModule, ExportsDllMainAndGetPluginFactoryOnly) {
    LoadedModule m;
    ASSERT_TRUE(m.load(modulePath())) << m.error();
    EXPECT_NE(m.symbol("DllMain"), nullptr);
    EXPECT_NE(m.symbol("GetPluginFactory"), nullptr);
    for (const char* name : {"ModuleEntry", "ModuleExit", "bundleEntry", "bundleExit", "TCharToD", "InitDll",
                             "ExitDll", "vstEntry", "vstExit", "x_asprintf"})
        EXPECT_EQ(m.symbol(name), nullptr) << name;
}

// Thread notifications change nothing; a nested process attach only counts,
// and the detach that matches it keeps the module working.
TEST(WindowsModule, DllMainCountsAndAlwaysAgrees) {
    LoadedModule m;
    ASSERT_TRUE(m.load(modulePath())) << m.error();
    auto dllMain = (BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID))m.symbol("DllMain");
    ASSERT_NE(dllMain, nullptr);
    HINSTANCE self = GetModuleHandleA("hv_example_fx_lp1.vst3");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(dllMain(self, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(dllMain(self, DLL_THREAD_DETACH, nullptr), TRUE);
    EXPECT_EQ(dllMain(self, DLL_PROCESS_ATTACH, nullptr), TRUE);
    EXPECT_EQ(dllMain(self, DLL_PROCESS_DETACH, nullptr), TRUE);
    IPluginFactory3* f = m.getPluginFactory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->vtbl->countClasses(f), 2);
}

// Unloading runs the last detach and loading again runs a fresh attach: the
// system refuses a DLL whose attach fails, so each load succeeding shows the
// attach derived its directories every time.
TEST(WindowsModule, LoadsAgainAfterUnloading) {
    if (GetModuleHandleA("hv_example_fx_lp1.vst3"))
        GTEST_SKIP() << "another test in this process holds the module (CTest runs each test alone)";
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        LoadedModule m;
        ASSERT_TRUE(m.load(modulePath())) << m.error();
        IPluginFactory3* f = m.getPluginFactory();
        ASSERT_NE(f, nullptr);
        PFactoryInfo info{};
        EXPECT_EQ(f->vtbl->getFactoryInfo(f, &info), kResultOk);
        m.close();
        EXPECT_EQ(GetModuleHandleA("hv_example_fx_lp1.vst3"), nullptr) << "still loaded after FreeLibrary";
    }
}

}  // namespace
