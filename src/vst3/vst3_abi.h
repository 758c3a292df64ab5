// Our own declarations of the parts of the VST 3 binary interface that the
// module and its host-side tools use, written to the published layout.
//
// An interface is an object whose first word points to a table of functions;
// each table below lists its slots in the interface's order, base slots
// first. Every record and table that crosses the host boundary is checked
// with static_assert against the sizes and offsets the published interface
// has on 64-bit targets. Platform differences (result codes, identifier byte
// order, calling convention) come from platform.h.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform.h"

namespace vst3 {

// ---------------------------------------------------------------- basic types

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
// One byte wide, so the processor copies it straight into its uint8_t bus flags. Tests there ask
// only for zero or nonzero, so code should not compare it with 1.
typedef uint8 TBool;
typedef char char8;
typedef char16_t char16;
typedef char16 TChar;
// An array type, so a parameter declared as TUID is really a pointer to the first byte. Take
// sizeof of the type, as pluginGetControllerClassId does: sizeof(TUID) is 16, while sizeof of the
// parameter would be 8 on these targets.
typedef int8 TUID[16];
typedef const char8* FIDString;
typedef TChar String128[128];

typedef int32 MediaType;
typedef int32 BusDirection;
typedef int32 BusType;
typedef int32 IoMode;
typedef int32 UnitID;
// Carries normalized and plain values alike, and the type does not tell them apart. In
// processParams a point arrives normalized and becomes a plain cutoff in Hz only after
// paramNormalizedToPlain.
typedef double ParamValue;
typedef uint32 ParamID;
typedef int64 TSamples;
typedef float Sample32;
typedef double Sample64;
typedef double SampleRate;
// A bit mask with one bit per speaker, so arrangements are built by or-ing speakers and compared
// as whole numbers.
typedef uint64 SpeakerArrangement;
typedef int16 CtrlNumber;

// These sizes are relied on by code that copies or compares whole identifiers and hands out whole
// text buffers: 16 single bytes, and 128 UTF-16 units of 2 bytes, which make 256.
static_assert(sizeof(TUID) == 16, "TUID");
static_assert(sizeof(String128) == 256, "String128");
static_assert(sizeof(TBool) == 1, "TBool");

// ------------------------------------------------------------------ constants

enum : MediaType { kAudio = 0, kEvent = 1 };
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };
enum : uint32 { kDefaultActive = 1 };
enum : int32 { kSample32 = 0, kSample64 = 1 };
enum : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// stateReadCutoff uses two of these to measure a stream: it seeks 0 from kIBSeekEnd, asks tell for
// the position, which is then the length, and returns with 0 from kIBSeekSet.
enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
// Stereo is left and right together, 1 | 2 = 3. Mono has a bit of its own, 0x80000, and is not the
// left speaker alone, so the processor's test against kSpeakerM refuses a one-channel arrangement
// of kSpeakerL.
enum : SpeakerArrangement { kSpeakerL = 1, kSpeakerR = 2, kSpeakerM = 0x80000, kSpeakerArrMono = 0x80000, kSpeakerArrStereo = 3 };
// Separate bits for ParameterInfo::flags, to be combined with or. The bypass bit does not follow
// on from the others: it is bit 16, not bit 5.
enum : int32 { kCanAutomate = 1, kIsReadOnly = 2, kIsWrapAround = 4, kIsList = 8, kIsHidden = 16, kIsBypass = 0x10000 };
enum : int32 { kFactoryUnicode = 16 };
enum : int32 { kManyInstances = 0x7FFFFFFF };
enum : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };
enum : UnitID { kRootUnitId = 0, kNoParentUnitId = -1 };

// Category texts that the host compares as strings, so the spelling must stay exact. Both fit the
// 32-byte category fields of the class records; the longer one takes 27 bytes with its terminator.
#define VST3_AUDIO_EFFECT_CLASS "Audio Module Class"
#define VST3_COMPONENT_CONTROLLER_CLASS "Component Controller Class"

// ---------------------------------------------------------------- identifiers

// Interface identifiers in the platform's byte order (see makeUid).
constexpr Uid FUnknown_iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
// The byte order shows in the first two words. On Linux and macOS they are stored as 22 88 8D DB
// 15 6E 45 AE, on Windows as DB 8D 88 22 6E 15 AE 45. The words written here are the same for all
// targets; only makeUid differs.
constexpr Uid IPluginBase_iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Uid IPluginFactory_iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constexpr Uid IPluginFactory2_iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Uid IPluginFactory3_iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constexpr Uid IComponent_iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Uid IAudioProcessor_iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Uid IProcessContextRequirements_iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
constexpr Uid IEditController_iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Uid IEditController2_iid = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
constexpr Uid IMidiMapping_iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Uid IBStream_iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Uid IParameterChanges_iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Uid IParamValueQueue_iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constexpr Uid IComponentHandler_iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Uid IConnectionPoint_iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Uid IUnitInfo_iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
constexpr Uid IPlugView_iid = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Uid IHostApplication_iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

// Any thread: compares all 16 bytes of an identifier given by the host with
// one of ours.
inline bool uidEqual(const void* id, const Uid& uid) {
    // Read byte by byte, so the host's pointer needs no particular alignment. It must not be null
    // and must have 16 readable bytes behind it, since nothing is checked here.
    const uint8* a = (const uint8*)id;
    uint8 diff = 0;
    // The exclusive or leaves a nonzero byte wherever the two differ, and the or keeps it for the
    // rest of the loop. For example, 0x46 against 0x47 leaves 1 in diff, and no later byte can
    // clear it.
    for (int i = 0; i < 16; i++) diff |= (uint8)(a[i] ^ uid.bytes[i]);
    return diff == 0;
}

// -------------------------------------------------------------------- records

struct PFactoryInfo {
    // The text arrays have fixed sizes and lie inline: 64 + 256 + 128 = 448 bytes, then the flags,
    // 452 in all. Changing one length moves every field after it.
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// Begins with the same fields as PClassInfo, 116 bytes, and appends the rest. Both are filled by
// the module into memory the host owns, so the texts must fit their arrays with the terminator.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// Only the name, vendor and version texts are 16-bit here; category and subCategories stay 8-bit.
// The name therefore takes 128 bytes instead of 64, which moves classFlags from 116 to 52 + 128 =
// 180.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

// Holds no pointers, so pluginGetBusInfo can fill the host's record by one assignment from a
// constant.
struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// The identifier and three 256-byte texts end at 772, and stepCount fills the gap up to 776. That
// is a multiple of 8, so the double follows without padding.
struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// Three int32 end at 12, and the compiler adds 4 bytes of padding to bring the double to 16. The
// asserted alignment of 8 is what makes this hold.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    uint64 silenceFlags;
    // Both pointers share the word at offset 16, and the sample size agreed in the setup decides
    // which one is meant. The processor accepts kSample32 only and so reads channelBuffers32
    // throughout.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

// ProcessData needs only pointers to these, so names are enough at this point. IParameterChanges
// is completed below; the other two stay incomplete in this header, so their pointers can be
// passed on or tested for null but not followed.
struct IParameterChanges;
struct IEventList;
struct ProcessContext;

// Five int32 end at 20, padding brings the first pointer to 24, and seven pointers of 8 bytes end
// at 80.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // Can be 0 when a host only delivers parameter changes. pluginProcess then touches no audio
    // but still runs both parameter passes.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // May be null; processParams takes that as no changes in this block.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Spells the type and field into the message, so a failed check names the field that moved. It is
// used only on records with standard layout, where offsetof is well defined.
#define VST3_CHECK_FIELD(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "::" #field " offset")

// Size and alignment are checked together because a wrong alignment could leave the offsets intact
// and still misplace the record inside an array or another record.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4, "PFactoryInfo");
VST3_CHECK_FIELD(PFactoryInfo, url, 64);
VST3_CHECK_FIELD(PFactoryInfo, email, 320);
VST3_CHECK_FIELD(PFactoryInfo, flags, 448);

static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4, "PClassInfo");
VST3_CHECK_FIELD(PClassInfo, cardinality, 16);
VST3_CHECK_FIELD(PClassInfo, category, 20);
VST3_CHECK_FIELD(PClassInfo, name, 52);

static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4, "PClassInfo2");
VST3_CHECK_FIELD(PClassInfo2, classFlags, 116);
VST3_CHECK_FIELD(PClassInfo2, subCategories, 120);
VST3_CHECK_FIELD(PClassInfo2, vendor, 248);
VST3_CHECK_FIELD(PClassInfo2, version, 312);
VST3_CHECK_FIELD(PClassInfo2, sdkVersion, 376);

static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4, "PClassInfoW");
VST3_CHECK_FIELD(PClassInfoW, name, 52);
VST3_CHECK_FIELD(PClassInfoW, classFlags, 180);
VST3_CHECK_FIELD(PClassInfoW, subCategories, 184);
VST3_CHECK_FIELD(PClassInfoW, vendor, 312);
VST3_CHECK_FIELD(PClassInfoW, version, 440);
VST3_CHECK_FIELD(PClassInfoW, sdkVersion, 568);

static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4, "BusInfo");
VST3_CHECK_FIELD(BusInfo, channelCount, 8);
VST3_CHECK_FIELD(BusInfo, name, 12);
VST3_CHECK_FIELD(BusInfo, busType, 268);
VST3_CHECK_FIELD(BusInfo, flags, 272);

static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo");

static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8, "ParameterInfo");
VST3_CHECK_FIELD(ParameterInfo, title, 4);
VST3_CHECK_FIELD(ParameterInfo, shortTitle, 260);
VST3_CHECK_FIELD(ParameterInfo, units, 516);
VST3_CHECK_FIELD(ParameterInfo, stepCount, 772);
VST3_CHECK_FIELD(ParameterInfo, defaultNormalizedValue, 776);
VST3_CHECK_FIELD(ParameterInfo, unitId, 784);
VST3_CHECK_FIELD(ParameterInfo, flags, 788);

static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8, "ProcessSetup");
VST3_CHECK_FIELD(ProcessSetup, maxSamplesPerBlock, 8);
VST3_CHECK_FIELD(ProcessSetup, sampleRate, 16);

static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8, "AudioBusBuffers");
VST3_CHECK_FIELD(AudioBusBuffers, silenceFlags, 8);
VST3_CHECK_FIELD(AudioBusBuffers, channelBuffers32, 16);
VST3_CHECK_FIELD(AudioBusBuffers, channelBuffers64, 16);

static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8, "ProcessData");
VST3_CHECK_FIELD(ProcessData, numSamples, 8);
VST3_CHECK_FIELD(ProcessData, numInputs, 12);
VST3_CHECK_FIELD(ProcessData, numOutputs, 16);
VST3_CHECK_FIELD(ProcessData, inputs, 24);
VST3_CHECK_FIELD(ProcessData, outputs, 32);
VST3_CHECK_FIELD(ProcessData, inputParameterChanges, 40);
VST3_CHECK_FIELD(ProcessData, outputParameterChanges, 48);
VST3_CHECK_FIELD(ProcessData, inputEvents, 56);
VST3_CHECK_FIELD(ProcessData, outputEvents, 64);
VST3_CHECK_FIELD(ProcessData, processContext, 72);

// ----------------------------------------------------------------- interfaces
//
// Each interface X is `struct X { const XVtbl* vtbl; }`. A table's first
// argument is the face through which the method was reached.

#define VST3_INTERFACE(name) \
    struct name##Vtbl;       \
    struct name {            \
        const name##Vtbl* vtbl; \
    }

// Each use declares the table type by name only and defines the one-pointer object. All objects
// come before all tables, so a table can mention any interface in its arguments, whatever the
// order of the tables.
VST3_INTERFACE(FUnknown);
VST3_INTERFACE(IPluginFactory3);
VST3_INTERFACE(IComponent);
VST3_INTERFACE(IAudioProcessor);
VST3_INTERFACE(IProcessContextRequirements);
VST3_INTERFACE(IEditController);
VST3_INTERFACE(IMidiMapping);
VST3_INTERFACE(IBStream);
VST3_INTERFACE(IParamValueQueue);
VST3_INTERFACE(IComponentHandler);
VST3_INTERFACE(IHostApplication);
VST3_INTERFACE(IParameterChanges);
// Only ever handled as a pointer here, as the result of createView, so it has no object or table
// definition.
struct IPlugView;
// The three factory generations share one table: IPluginFactory and
// IPluginFactory2 are its leading slots.
typedef IPluginFactory3 IPluginFactory;

// The first three slots of every table. The self argument gives each table its own face type, so a
// method of one face cannot be put into another face's table without a cast. The last slot has no
// semicolon; the place of use supplies it.
#define VST3_FUNKNOWN_SLOTS(self)                                              \
    tresult(VST3_API* queryInterface)(self * that, const TUID iid, void** obj); \
    uint32(VST3_API* addRef)(self * that);                                     \
    uint32(VST3_API* release)(self * that)

struct FUnknownVtbl {
    VST3_FUNKNOWN_SLOTS(FUnknown);
};

// The slots grow by generation: 3 to 6 belong to the first factory interface, 7 to the second, 8
// and 9 to the third. A host that knows only an older one calls the leading slots, so new slots
// may only go at the end.
struct IPluginFactory3Vtbl {
    VST3_FUNKNOWN_SLOTS(IPluginFactory3);
    tresult(VST3_API* getFactoryInfo)(IPluginFactory3* that, PFactoryInfo* info);
    int32(VST3_API* countClasses)(IPluginFactory3* that);
    tresult(VST3_API* getClassInfo)(IPluginFactory3* that, int32 index, PClassInfo* info);
    tresult(VST3_API* createInstance)(IPluginFactory3* that, FIDString cid, FIDString iid, void** obj);
    tresult(VST3_API* getClassInfo2)(IPluginFactory3* that, int32 index, PClassInfo2* info);
    tresult(VST3_API* getClassInfoUnicode)(IPluginFactory3* that, int32 index, PClassInfoW* info);
    tresult(VST3_API* setHostContext)(IPluginFactory3* that, FUnknown* context);
};

// Slots 3 and 4, initialize and terminate, are those of IPluginBase. That is why the processor can
// answer IPluginBase_iid with its IComponent face.
struct IComponentVtbl {
    VST3_FUNKNOWN_SLOTS(IComponent);
    tresult(VST3_API* initialize)(IComponent* that, FUnknown* context);
    tresult(VST3_API* terminate)(IComponent* that);
    tresult(VST3_API* getControllerClassId)(IComponent* that, TUID classId);
    tresult(VST3_API* setIoMode)(IComponent* that, IoMode mode);
    int32(VST3_API* getBusCount)(IComponent* that, MediaType type, BusDirection dir);
    tresult(VST3_API* getBusInfo)(IComponent* that, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    tresult(VST3_API* getRoutingInfo)(IComponent* that, RoutingInfo* inInfo, RoutingInfo* outInfo);
    tresult(VST3_API* activateBus)(IComponent* that, MediaType type, BusDirection dir, int32 index, TBool state);
    tresult(VST3_API* setActive)(IComponent* that, TBool state);
    tresult(VST3_API* setState)(IComponent* that, IBStream* state);
    tresult(VST3_API* getState)(IComponent* that, IBStream* state);
};

struct IAudioProcessorVtbl {
    VST3_FUNKNOWN_SLOTS(IAudioProcessor);
    tresult(VST3_API* setBusArrangements)(IAudioProcessor* that, SpeakerArrangement* inputs, int32 numIns,
                                          SpeakerArrangement* outputs, int32 numOuts);
    tresult(VST3_API* getBusArrangement)(IAudioProcessor* that, BusDirection dir, int32 index, SpeakerArrangement* arr);
    tresult(VST3_API* canProcessSampleSize)(IAudioProcessor* that, int32 symbolicSampleSize);
    // Returns the count itself, not a result code, so there is no way to report a failure;
    // getTailSamples works the same way.
    uint32(VST3_API* getLatencySamples)(IAudioProcessor* that);
    tresult(VST3_API* setupProcessing)(IAudioProcessor* that, ProcessSetup* setup);
    tresult(VST3_API* setProcessing)(IAudioProcessor* that, TBool state);
    tresult(VST3_API* process)(IAudioProcessor* that, ProcessData* data);
    uint32(VST3_API* getTailSamples)(IAudioProcessor* that);
};

struct IProcessContextRequirementsVtbl {
    VST3_FUNKNOWN_SLOTS(IProcessContextRequirements);
    uint32(VST3_API* getProcessContextRequirements)(IProcessContextRequirements* that);
};

struct IEditControllerVtbl {
    VST3_FUNKNOWN_SLOTS(IEditController);
    tresult(VST3_API* initialize)(IEditController* that, FUnknown* context);
    tresult(VST3_API* terminate)(IEditController* that);
    // Receives the processor's state, not the controller's own, which goes through setState and
    // getState. It shares stateReadCutoff with the processor, so a change of the processor's state
    // format affects both sides.
    tresult(VST3_API* setComponentState)(IEditController* that, IBStream* state);
    tresult(VST3_API* setState)(IEditController* that, IBStream* state);
    tresult(VST3_API* getState)(IEditController* that, IBStream* state);
    int32(VST3_API* getParameterCount)(IEditController* that);
    tresult(VST3_API* getParameterInfo)(IEditController* that, int32 paramIndex, ParameterInfo* info);
    // Declared as a bare pointer, but the buffer behind it is a String128, so the text and its
    // terminator must fit 128 units.
    tresult(VST3_API* getParamStringByValue)(IEditController* that, ParamID id, ParamValue valueNormalized,
                                             TChar* string);
    tresult(VST3_API* getParamValueByString)(IEditController* that, ParamID id, TChar* string,
                                             ParamValue* valueNormalized);
    ParamValue(VST3_API* normalizedParamToPlain)(IEditController* that, ParamID id, ParamValue valueNormalized);
    ParamValue(VST3_API* plainParamToNormalized)(IEditController* that, ParamID id, ParamValue plainValue);
    ParamValue(VST3_API* getParamNormalized)(IEditController* that, ParamID id);
    tresult(VST3_API* setParamNormalized)(IEditController* that, ParamID id, ParamValue value);
    tresult(VST3_API* setComponentHandler)(IEditController* that, IComponentHandler* handler);
    IPlugView*(VST3_API* createView)(IEditController* that, FIDString name);
};

struct IMidiMappingVtbl {
    VST3_FUNKNOWN_SLOTS(IMidiMapping);
    tresult(VST3_API* getMidiControllerAssignment)(IMidiMapping* that, int32 busIndex, int16 channel,
                                                   CtrlNumber midiControllerNumber, ParamID* id);
};

struct IBStreamVtbl {
    VST3_FUNKNOWN_SLOTS(IBStream);
    // numBytesRead tells how much really arrived. stateReadCutoff sets it to 0 before the call and
    // trusts only this count, so a stream that leaves it untouched counts as having delivered
    // nothing.
    tresult(VST3_API* read)(IBStream* that, void* buffer, int32 numBytes, int32* numBytesRead);
    tresult(VST3_API* write)(IBStream* that, void* buffer, int32 numBytes, int32* numBytesWritten);
    // The new position in result is optional: stateReadCutoff passes null and asks tell instead.
    tresult(VST3_API* seek)(IBStream* that, int64 pos, int32 mode, int64* result);
    tresult(VST3_API* tell)(IBStream* that, int64* pos);
};

struct IParameterChangesVtbl {
    VST3_FUNKNOWN_SLOTS(IParameterChanges);
    int32(VST3_API* getParameterCount)(IParameterChanges* that);
    // Valid indexes run from 0 to getParameterCount - 1. The result can be null, and processParams
    // skips such an entry and goes on with the next.
    IParamValueQueue*(VST3_API* getParameterData)(IParameterChanges* that, int32 index);
    IParamValueQueue*(VST3_API* addParameterData)(IParameterChanges* that, const ParamID* id, int32* index);
};

struct IParamValueQueueVtbl {
    VST3_FUNKNOWN_SLOTS(IParamValueQueue);
    ParamID(VST3_API* getParameterId)(IParamValueQueue* that);
    int32(VST3_API* getPointCount)(IParamValueQueue* that);
    // The offset counts samples from the start of the block. With points at 0 and 64,
    // processParams applies the first before the audio and the second after it. With a single
    // point at 0 the later pass applies nothing, since it wants an offset above 0; with a single
    // point at 32 the earlier pass applies nothing.
    tresult(VST3_API* getPoint)(IParamValueQueue* that, int32 index, int32* sampleOffset, ParamValue* value);
    tresult(VST3_API* addPoint)(IParamValueQueue* that, int32 sampleOffset, ParamValue value, int32* index);
};

struct IComponentHandlerVtbl {
    VST3_FUNKNOWN_SLOTS(IComponentHandler);
    // One edit by the user is a beginEdit, any number of performEdit calls and an endEdit, all
    // with the same identifier, so that the host can record it as one gesture.
    tresult(VST3_API* beginEdit)(IComponentHandler* that, ParamID id);
    tresult(VST3_API* performEdit)(IComponentHandler* that, ParamID id, ParamValue valueNormalized);
    tresult(VST3_API* endEdit)(IComponentHandler* that, ParamID id);
    tresult(VST3_API* restartComponent)(IComponentHandler* that, int32 flags);
};

struct IHostApplicationVtbl {
    VST3_FUNKNOWN_SLOTS(IHostApplication);
    tresult(VST3_API* getName)(IHostApplication* that, TChar* name);
    tresult(VST3_API* createInstance)(IHostApplication* that, TUID cid, TUID iid, void** obj);
};

#undef VST3_FUNKNOWN_SLOTS

// Slot positions, as the host indexes them.
#define VST3_CHECK_SLOT(table, slot, index) \
    static_assert(offsetof(table, slot) == (index) * sizeof(void*), #table "::" #slot " slot")

// Every slot is one pointer wide, so a checked position also fixes how many slots come before it:
// release at 2 means exactly two precede it.
VST3_CHECK_SLOT(FUnknownVtbl, release, 2);
VST3_CHECK_SLOT(IPluginFactory3Vtbl, getFactoryInfo, 3);
VST3_CHECK_SLOT(IPluginFactory3Vtbl, createInstance, 6);
VST3_CHECK_SLOT(IPluginFactory3Vtbl, getClassInfo2, 7);
VST3_CHECK_SLOT(IPluginFactory3Vtbl, setHostContext, 9);
// The total size catches a slot added or lost after the last checked position. Here that is 3 base
// slots and 7 of the factory's own.
static_assert(sizeof(IPluginFactory3Vtbl) == 10 * sizeof(void*), "IPluginFactory3 slots");
VST3_CHECK_SLOT(IComponentVtbl, initialize, 3);
VST3_CHECK_SLOT(IComponentVtbl, getControllerClassId, 5);
VST3_CHECK_SLOT(IComponentVtbl, activateBus, 10);
VST3_CHECK_SLOT(IComponentVtbl, getState, 13);
static_assert(sizeof(IComponentVtbl) == 14 * sizeof(void*), "IComponent slots");
VST3_CHECK_SLOT(IAudioProcessorVtbl, setBusArrangements, 3);
VST3_CHECK_SLOT(IAudioProcessorVtbl, setupProcessing, 7);
VST3_CHECK_SLOT(IAudioProcessorVtbl, process, 9);
static_assert(sizeof(IAudioProcessorVtbl) == 11 * sizeof(void*), "IAudioProcessor slots");
static_assert(sizeof(IProcessContextRequirementsVtbl) == 4 * sizeof(void*), "IProcessContextRequirements slots");
VST3_CHECK_SLOT(IEditControllerVtbl, setComponentState, 5);
VST3_CHECK_SLOT(IEditControllerVtbl, getParamStringByValue, 10);
VST3_CHECK_SLOT(IEditControllerVtbl, setParamNormalized, 15);
VST3_CHECK_SLOT(IEditControllerVtbl, createView, 17);
static_assert(sizeof(IEditControllerVtbl) == 18 * sizeof(void*), "IEditController slots");
static_assert(sizeof(IMidiMappingVtbl) == 4 * sizeof(void*), "IMidiMapping slots");
VST3_CHECK_SLOT(IBStreamVtbl, read, 3);
VST3_CHECK_SLOT(IBStreamVtbl, tell, 6);
VST3_CHECK_SLOT(IParameterChangesVtbl, getParameterData, 4);
VST3_CHECK_SLOT(IParamValueQueueVtbl, getPoint, 5);
VST3_CHECK_SLOT(IComponentHandlerVtbl, restartComponent, 6);

#undef VST3_CHECK_SLOT

// The module's exported factory entry, as the host looks it up.
typedef IPluginFactory*(VST3_API* GetPluginFactoryProc)();

}  // namespace vst3
