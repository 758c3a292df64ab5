// What a host's scan shows of a VST 3 bundle: the factory, its classes and
// flags, and of each audio effect its controller, buses, latency, state and
// parameters (created to be asked).
#include <cstdio>
#include <cstring>
#include <string>

#include "loaded_module.h"
#include "text.h"
#include "vst3_instance.h"

using namespace vst3;

// vst3_plugin.cpp repeats this declaration by hand and stores the function in its vst3Format
// table, so a change of signature has to be made in both files.
bool vst3Info(const std::string& path, std::string& error);

// One mask and the text printed for it. The order of a table's rows is the order in which
// flagNames prints them.
struct FlagName {
    uint32_t bit;
    const char* name;
};

// The names of the set bits, separated by commas; bits without a name in
// hex; "none" when no bit is set.
template <size_t N>
static std::string flagNames(uint32_t flags, const FlagName (&names)[N]) {
    // With factoryFlagNames, 0x9 gives "Classes Discardable, Component Non Discardable" (bits 1
    // and 8), and 0x41 gives "Classes Discardable, unnamed bits 0x40".
    std::string out;
    uint32_t known = 0;
    for (const auto& f : names) {
        // Collects the bit of every row, set in flags or not, so that flags & ~known below leaves
        // just the bits the table has no name for.
        known |= f.bit;
        if (flags & f.bit) out += std::string(out.empty() ? "" : ", ") + f.name;
    }
    if (flags & ~known) {
        // 16 bytes are enough: "0x", at most 8 digits for 32 bits and the terminating zero make
        // 11.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", flags & ~known);
        out += std::string(out.empty() ? "" : ", ") + "unnamed bits " + hex;
    }
    return out.empty() ? "none" : out;
}

// The factory's flags (PFactoryInfo::flags). The module's declarations name
// only the one it sets, kFactoryUnicode; a host reads them all.
enum : uint32_t {
    kFactoryClassesDiscardable = 1,
    kFactoryLicenseCheck = 2,
    kFactoryComponentNonDiscardable = 8,
};

// Factory and class flags as moduleinfo.json names them.
static const FlagName factoryFlagNames[] = {{kFactoryClassesDiscardable, "Classes Discardable"},
                                            {kFactoryLicenseCheck, "License Check"},
                                            {kFactoryComponentNonDiscardable, "Component Non Discardable"},
                                            {kFactoryUnicode, "Unicode"}};
// These apply to PClassInfo2::classFlags, which are read only from factories of version 2 and up.
static const FlagName classFlagNames[] = {{kDistributable, "Distributable"},
                                          {kSimpleModeSupported, "Simple Mode Supported"}};
static const FlagName parameterFlagNames[] = {{kCanAutomate, "automatable"}, {kIsReadOnly, "read-only"},
                                              {kIsWrapAround, "wrap-around"}, {kIsList, "list"},
                                              {kIsHidden, "hidden"},         {kIsBypass, "bypass"}};

// Needs an initialized component. The media types and directions double as indexes into the two
// name arrays, so both loops rely on kAudio, kEvent and kInput, kOutput being 0 and 1.
static void printBuses(IComponent* c) {
    static const char* mediaName[] = {"audio", "event"};
    static const char* dirName[] = {"input", "output"};
    for (MediaType m = kAudio; m <= kEvent; m++)
        for (BusDirection d = kInput; d <= kOutput; d++) {
            int n = c->vtbl->getBusCount(c, m, d);
            for (int i = 0; i < n; i++) {
                BusInfo b;
                // Cleared for each bus, so a field the plug-in leaves unfilled prints as empty or
                // zero and not as the previous bus's value.
                std::memset(&b, 0, sizeof b);
                // A bus that gives no information is skipped but keeps its index, so the numbers
                // printed are still those the plug-in uses.
                if (c->vtbl->getBusInfo(c, m, d, i, &b) != kResultOk) continue;
                std::printf("    %s %s %d: \"%s\", %d channel%s, %s%s\n", mediaName[m], dirName[d], i,
                            utf8FromUtf16(b.name, 128).c_str(), b.channelCount, b.channelCount == 1 ? "" : "s",
                            b.busType == kMain ? "main" : "aux", (b.flags & kDefaultActive) ? ", active by default" : "");
            }
        }
}

// Works in two passes: the first lists every class from the factory's records alone, the second
// creates the audio effects and asks them. Only a module that cannot be opened makes it return
// false; a class that fails is reported in the output and the scan goes on with the next.
bool vst3Info(const std::string& path, std::string& error) {
    // Declared before any instance so that it is destroyed last: the instances below call through
    // tables that lie in the module's code.
    LoadedModule module;
    if (!module.open(path)) {
        error = module.error();
        return false;
    }
    IPluginFactory3* f = module.factory();
    std::printf("module: %s\n", module.moduleFile().c_str());
    PFactoryInfo fi;
    // The result of getFactoryInfo is not looked at; with the record cleared first, a factory that
    // fills in nothing prints empty texts and flags "none".
    std::memset(&fi, 0, sizeof fi);
    f->vtbl->getFactoryInfo(f, &fi);
    // Version 1 prints as plain "IPluginFactory", version 3 as "IPluginFactory3".
    std::printf("factory: IPluginFactory%s\n", module.factoryVersion() == 1 ? "" : std::to_string(module.factoryVersion()).c_str());
    std::printf("  vendor: %s\n  url:    %s\n  email:  %s\n  flags:  %s\n",
                fieldText(fi.vendor, sizeof fi.vendor).c_str(), fieldText(fi.url, sizeof fi.url).c_str(),
                fieldText(fi.email, sizeof fi.email).c_str(), flagNames((uint32_t)fi.flags, factoryFlagNames).c_str());
    int count = f->vtbl->countClasses(f);
    std::printf("classes: %d\n", count);
    for (int i = 0; i < count; i++) {
        PClassInfo ci;
        std::memset(&ci, 0, sizeof ci);
        if (f->vtbl->getClassInfo(f, i, &ci) != kResultOk) {
            std::printf("  [%d] getClassInfo failed\n", i);
            continue;
        }
        std::printf("  [%d] %s\n      category:    %s\n      cid:         %s\n      cardinality: %d%s\n", i,
                    fieldText(ci.name, sizeof ci.name).c_str(), fieldText(ci.category, sizeof ci.category).c_str(),
                    uidHex(ci.cid).c_str(), ci.cardinality, ci.cardinality == kManyInstances ? " (many instances)" : "");
        // The pointer has the type IPluginFactory3 whatever the module really offers. An older
        // factory's table lacks the later entries, so the version has to be checked before they
        // are called.
        if (module.factoryVersion() >= 2) {
            PClassInfo2 c2;
            std::memset(&c2, 0, sizeof c2);
            if (f->vtbl->getClassInfo2(f, i, &c2) == kResultOk)
                std::printf("      flags:       %s\n      subcategories: %s\n      vendor:      %s\n      version:     %s\n"
                            "      sdk version: %s\n",
                            flagNames(c2.classFlags, classFlagNames).c_str(),
                            fieldText(c2.subCategories, sizeof c2.subCategories).c_str(),
                            fieldText(c2.vendor, sizeof c2.vendor).c_str(), fieldText(c2.version, sizeof c2.version).c_str(),
                            fieldText(c2.sdkVersion, sizeof c2.sdkVersion).c_str());
        }
        // The same guard for the third version, whose record holds UTF-16 texts of 64 units each.
        if (module.factoryVersion() >= 3) {
            PClassInfoW cw;
            std::memset(&cw, 0, sizeof cw);
            if (f->vtbl->getClassInfoUnicode(f, i, &cw) == kResultOk)
                std::printf("      unicode:     name \"%s\", vendor \"%s\", version \"%s\", sdk \"%s\"\n",
                            utf8FromUtf16(cw.name, 64).c_str(), utf8FromUtf16(cw.vendor, 64).c_str(),
                            utf8FromUtf16(cw.version, 64).c_str(), utf8FromUtf16(cw.sdkVersion, 64).c_str());
        }
    }

    // What a scan shows of each effect: instantiate it.
    for (int i = 0; i < count; i++) {
        // Not cleared here, because the record is read only after getClassInfo has returned
        // kResultOk; the || below stops before fieldText otherwise.
        PClassInfo ci;
        if (f->vtbl->getClassInfo(f, i, &ci) != kResultOk ||
            fieldText(ci.category, sizeof ci.category) != VST3_AUDIO_EFFECT_CLASS)
            continue;
        // Lives for one round of the loop, so each effect is closed before the next is created,
        // also on the continue below. It is never started: everything asked here is answered by an
        // initialized but inactive plug-in.
        Vst3Instance p;
        std::printf("effect %s:\n", fieldText(ci.name, sizeof ci.name).c_str());
        // Passes the ID of this very class; with an empty one create would take the first audio
        // effect each time, and a bundle of two effects would show the same one twice.
        if (!p.create(f, uidHex(ci.cid))) {
            std::printf("  cannot create: %s\n", p.error().c_str());
            continue;
        }
        // The instance does not keep the controller's class ID, so the component is asked again.
        // The answer is printed only when a separate controller was created from it.
        TUID ctrl;
        std::memset(ctrl, 0, sizeof ctrl);
        p.component()->vtbl->getControllerClassId(p.component(), ctrl);
        std::printf("  controller: %s\n", p.singleComponent() ? "the component itself"
                                          : p.controller() ? ("class " + uidHex(ctrl)).c_str()
                                                           : "none");
        std::printf("  buses:\n");
        printBuses(p.component());
        std::printf("  latency: %u samples, tail: %u samples, 64-bit processing: %s\n",
                    p.processor()->vtbl->getLatencySamples(p.processor()),
                    p.processor()->vtbl->getTailSamples(p.processor()),
                    p.processor()->vtbl->canProcessSampleSize(p.processor(), kSample64) == kResultOk ? "yes" : "no");
        std::vector<uint8_t> state;
        // A plug-in that cannot give its state just lacks this line; the rest is still shown.
        if (p.getState(state)) std::printf("  state: %zu bytes\n", state.size());
        std::printf("  parameters: %zu\n", p.parameters().size());
        // The list is empty when there is no controller, which is what lets the calls in this loop
        // use the controller without a null check.
        for (const auto& par : p.parameters()) {
            double def = par.info.defaultNormalizedValue;
            std::printf("    %u \"%s\" (short \"%s\") [%s]\n", par.info.id, par.title.c_str(), par.shortTitle.c_str(),
                        par.units.c_str());
            // 17 significant digits are enough to read the same double back; the plain value is
            // shown shorter, for people.
            std::printf("      default: normalized %.17g = %.10g %s, text \"%s\"\n", def,
                        p.normalizedToPlain(par.info.id, def), par.units.c_str(), p.valueText(par.info.id, def).c_str());
            // The ends of the range are the plug-in's own texts for normalized 0 and 1.
            std::printf("      range:   %s .. %s %s, steps %d, flags %s\n", p.valueText(par.info.id, 0).c_str(),
                        p.valueText(par.info.id, 1).c_str(), par.units.c_str(), par.info.stepCount,
                        flagNames((uint32_t)par.info.flags, parameterFlagNames).c_str());
            // The value the controller holds after create has handed a separate one the
            // component's state, so it can differ from the default.
            double now = p.normalized(par.info.id);
            std::printf("      current: normalized %.17g, text \"%s\"\n", now, p.valueText(par.info.id, now).c_str());
        }
    }
    return true;
}
