// The CLAP module's presets as a host finds and loads them: the
// preset-discovery factory under both ids, its one provider walked as a host
// indexes it (factory, provider, indexer, receiver), the four factory
// presets with their keys, each loaded by its key through preset-load and
// heard with the bits of the VST 3 module's .vstpreset and of the LV2
// module at the preset's value; and the loads a host gets wrong (a key that
// names no preset, a location, another kind) refused, told to the host's
// preset-load on_error, the plug-in's state unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "clap_host.h"
#include "host_doubles.h"
#include "plugin/factory_presets.h"
#include "vst3_render.h"
#include "vstpreset.h"
#if defined(HV_WITH_LV2)
#include "lv2_host.h"
#endif

using namespace hv_test;

namespace {

const clap_preset_discovery_factory_t* presetFactory() {
    return clapPresetDiscoveryFactoryOf(clapEntry());
}

// The module's presets, indexed as a host indexes them; a broken rule fails
// the test.
std::vector<ClapIndexedPreset> indexedPresets() {
    ClapPresetIndexer indexer;
    std::string error;
    EXPECT_TRUE(indexer.index(clapEntry(), error)) << error;
    EXPECT_TRUE(indexer.violations.empty()) << indexer.violations.front();
    EXPECT_TRUE(indexer.errors.empty()) << indexer.errors.front();
    return indexer.presets;
}

// A provider made for an indexer and initialized, destroyed at the end.
struct Provider {
    explicit Provider(ClapPresetIndexer& indexer) : indexer(indexer) {
        const clap_preset_discovery_factory_t* factory = presetFactory();
        if (!factory) return;
        indexer.creating = true;
        provider = factory->create(factory, &indexer.indexer, factory->get_descriptor(factory, 0)->id);
        indexer.creating = false;
        EXPECT_NE(provider, nullptr);
        if (provider) EXPECT_TRUE(provider->init(provider));
    }
    ~Provider() {
        if (provider) provider->destroy(provider);
    }
    // get_metadata, the receiver told which location it reports for.
    bool metadata(uint32_t kind, const char* location, bool withReceiver = true) {
        ClapPresetLocation where;
        where.kind = kind;
        where.hasLocation = location != nullptr;
        where.location = location ? location : "";
        indexer.reportingFor(provider->desc->id, &where);
        const bool ok = provider->get_metadata(provider, kind, location, withReceiver ? &indexer.receiver : nullptr);
        indexer.reportingFor(provider->desc->id, nullptr);
        return ok;
    }
    ClapPresetIndexer& indexer;
    const clap_preset_discovery_provider_t* provider = nullptr;
};

// The keys as shipped: hosts keep them in their index and in songs, so a
// change here breaks what users saved.
const std::pair<const char*, const char*> shippedKeys[] = {
    {"Soften Highs", "soften-highs"},
    {"Warm Tape", "warm-tape"},
    {"Old Radio", "old-radio"},
    {"Through the Wall", "through-the-wall"},
};

// The cutoff the factory preset file of that name holds: its 'Comp' chunk,
// the VST 3 processor's 4 state bytes.
float vstpresetCutoff(const std::string& name) {
    const std::string path = std::string(HV_FACTORY_PRESETS_DIR) + "/" + name + ".vstpreset";
    std::vector<uint8_t> state;
    std::string error;
    EXPECT_TRUE(readPresetChunk(path, "Comp", state, error)) << error;
    EXPECT_EQ(state.size(), 4u) << path;
    float cutoff = 0.0f;
    if (state.size() == 4) std::memcpy(&cutoff, state.data(), 4);
    return cutoff;
}

const factoryPreset* tablePreset(const std::string& name) {
    for (const factoryPreset& p : factoryPresets)
        if (name == p.name) return &p;
    return nullptr;
}

// An initialized instance on a state of its own (1234 Hz), for the loads
// that must leave it.
struct OnOwnState : ClapInstance {
    explicit OnOwnState(bool offerPresetLoad = true) {
        host.offerPresetLoad = offerPresetLoad;
        EXPECT_TRUE(init());
        EXPECT_TRUE(load(stateBytesOf(1234.0f)));
    }
};

}  // namespace

// ------------------------------------------------------------- discovery

TEST(ClapPresetDiscovery, OneFactoryUnderBothIdsWithOneProvider) {
    const clap_plugin_entry_t* entry = clapEntry();
    ASSERT_NE(entry, nullptr);
    const void* factory = entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), factory);
    const clap_preset_discovery_factory_t* f = presetFactory();
    EXPECT_EQ(f->count(f), 1u);
    const clap_preset_discovery_provider_descriptor_t* d = f->get_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    for (uint32_t index : {1u, 2u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_EQ(f->get_descriptor(f, index), nullptr) << index;
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, "example.kelvaron.hv_example_fx_lp1.factory-presets") << "hosts keep it beside their index";
    EXPECT_STREQ(d->name, "Halvane 1st-order lowpass example");
    EXPECT_STREQ(d->vendor, "Kelvaron");

    // create: only our provider, only for an indexer of CLAP 1.x, and it
    // calls no indexer function.
    ClapPresetIndexer indexer;
    indexer.creating = true;
    for (const char* id : {"", "example.kelvaron.hv_example_fx_lp1", "example.kelvaron.hv_example_fx_lp1.factory-preset",
                           "EXAMPLE.KELVARON.HV_EXAMPLE_FX_LP1.FACTORY-PRESETS"})
        EXPECT_EQ(f->create(f, &indexer.indexer, id), nullptr) << id;
    EXPECT_EQ(f->create(f, &indexer.indexer, nullptr), nullptr);
    EXPECT_EQ(f->create(f, nullptr, d->id), nullptr);
    indexer.indexer.clap_version = {0, 99, 0};
    EXPECT_EQ(f->create(f, &indexer.indexer, d->id), nullptr) << "a development version";
    indexer.indexer.clap_version = CLAP_VERSION_INIT;
    const clap_preset_discovery_provider_t* a = f->create(f, &indexer.indexer, d->id);
    const clap_preset_discovery_provider_t* b = f->create(f, &indexer.indexer, d->id);
    indexer.creating = false;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "each provider its own";
    EXPECT_EQ(a->desc, d);
    EXPECT_TRUE(indexer.violations.empty()) << indexer.violations.front();
    EXPECT_TRUE(indexer.locations.empty());
    for (const char* id : {"", "clap.preset-load/2", "clap.preset-discovery-factory/2"})
        EXPECT_EQ(a->get_extension(a, id), nullptr) << id;
    EXPECT_EQ(a->get_extension(a, nullptr), nullptr);
    a->destroy(a);
    b->destroy(b);
}

// init declares one place, the presets built into the module, and nothing
// on disk; get_metadata reports the four presets of the core's table with
// their shipped keys, the plug-in's CLAP id and the factory-content flag.
TEST(ClapPresetDiscovery, TheFourFactoryPresetsWithTheirKeysInOneBuiltInLocationForBothPlugins) {
    ClapPresetIndexer indexer;
    std::string error;
    ASSERT_TRUE(indexer.index(clapEntry(), error)) << error;
    EXPECT_TRUE(indexer.violations.empty()) << indexer.violations.front();
    EXPECT_TRUE(indexer.errors.empty()) << indexer.errors.front();
    ASSERT_EQ(indexer.locations.size(), 1u);
    const ClapPresetLocation& where = indexer.locations[0];
    EXPECT_EQ(where.kind, (uint32_t)CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_FALSE(where.hasLocation);
    EXPECT_EQ(where.flags, (uint32_t)CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    EXPECT_EQ(where.name, "Factory presets");
    EXPECT_EQ(indexer.fileTypes, 0);
    EXPECT_EQ(indexer.soundpacks, 0);

    ASSERT_EQ(indexer.presets.size(), (size_t)factoryPresetCount);
    ASSERT_EQ(std::size(shippedKeys), (size_t)factoryPresetCount) << "a new preset needs its key pinned here";
    for (size_t i = 0; i < indexer.presets.size(); i++) {
        const ClapIndexedPreset& p = indexer.presets[i];
        EXPECT_EQ(p.name, factoryPresets[i].name) << "the table's order";
        EXPECT_EQ(p.name, shippedKeys[i].first);
        EXPECT_TRUE(p.hasKey && p.key == shippedKeys[i].second) << p.name << ": " << p.key;
        // One preset for both plug-ins, each by its id, the mono one first.
        EXPECT_EQ(p.pluginIds, (std::vector<std::pair<std::string, std::string>>{{"clap", clapId},
                                                                               {"clap", clapStereoId}}))
            << p.name;
        EXPECT_TRUE(p.flagsSet) << p.name;
        EXPECT_EQ(p.flags, (uint32_t)CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT) << p.name;
        EXPECT_EQ(p.where.kind, (uint32_t)CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_EQ(p.creators, std::vector<std::string>{"Kelvaron"});
        EXPECT_EQ(p.providerId, "example.kelvaron.hv_example_fx_lp1.factory-presets");
    }

    // Hosts index in background threads, several providers at once, with
    // no instance in existence.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; round++) {
                ClapPresetIndexer own;
                std::string why;
                if (!own.index(clapEntry(), why) || own.presets.size() != (size_t)factoryPresetCount ||
                    !own.violations.empty())
                    wrong++;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A host that has enough stops the report (begin_preset false); a place
// that is not the provider's own is refused through the receiver's on_error.
TEST(ClapPresetDiscovery, AHostThatHasEnoughStopsItAndOtherPlacesAreRefused) {
    for (int stopAt : {0, 1, 3}) {
        ClapPresetIndexer indexer;
        indexer.stopAt = stopAt;
        std::string error;
        EXPECT_TRUE(indexer.index(clapEntry(), error)) << error;
        EXPECT_EQ(indexer.presets.size(), (size_t)stopAt);
        EXPECT_TRUE(indexer.violations.empty()) << indexer.violations.front();
    }
    struct Place {
        const char* what;
        uint32_t kind;
        const char* location;
    };
    const Place places[] = {
        {"a FILE location", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/usr/share/presets"},
        {"a FILE without a path", CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr},
        {"PLUGIN with a path", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "/usr/lib/clap/hv_example_fx_lp1.clap"},
        {"PLUGIN with an empty path", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, ""},
        {"kind 2", 2, nullptr},
        {"kind 0xFFFFFFFF", 0xFFFFFFFFu, nullptr},
    };
    for (const Place& place : places) {
        ClapPresetIndexer indexer;
        Provider provider(indexer);
        ASSERT_NE(provider.provider, nullptr);
        EXPECT_FALSE(provider.metadata(place.kind, place.location)) << place.what;
        EXPECT_TRUE(indexer.presets.empty()) << place.what;
        ASSERT_EQ(indexer.errors.size(), 1u) << place.what;
        EXPECT_FALSE(indexer.errors[0].empty()) << place.what;
        EXPECT_TRUE(indexer.violations.empty()) << indexer.violations.front();
    }
    // No receiver, or one that lacks what every preset needs: nothing to report to.
    ClapPresetIndexer indexer;
    Provider provider(indexer);
    ASSERT_NE(provider.provider, nullptr);
    EXPECT_FALSE(provider.metadata(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, false));
    indexer.receiver.begin_preset = nullptr;
    EXPECT_FALSE(provider.metadata(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr));
    EXPECT_TRUE(indexer.presets.empty());
    // An indexer that refuses the location fails init.
    ClapPresetIndexer refusing;
    refusing.indexer.declare_location = [](const clap_preset_discovery_indexer_t*,
                                           const clap_preset_discovery_location_t*) CLAP_ABI { return false; };
    const clap_preset_discovery_factory_t* f = presetFactory();
    const clap_preset_discovery_provider_t* p = f->create(f, &refusing.indexer, f->get_descriptor(f, 0)->id);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->init(p));
    p->destroy(p);
}

// ------------------------------------------------------------------ loads

// Each indexed preset loads by its key: the cutoff is the table's, the
// state the one a save of that cutoff gives, and the host hears it was
// loaded and that the values and the state changed.
TEST(ClapPresetLoad, EachIndexedPresetLoadsByItsKeyAndTheHostIsTold) {
    const std::vector<ClapIndexedPreset> presets = indexedPresets();
    ASSERT_EQ(presets.size(), (size_t)factoryPresetCount);
    for (const ClapIndexedPreset& p : presets) {
        ClapInstance instance;
        ASSERT_TRUE(instance.init());
        ASSERT_NE(instance.presetLoad, nullptr);
        const clap_plugin_t* plugin = instance.plugin;
        EXPECT_EQ(plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD_COMPAT), instance.presetLoad);
        EXPECT_EQ(plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD), instance.presetLoad);
        ASSERT_TRUE(instance.loadPreset(p.where.kind, nullptr, p.key.c_str())) << p.name;
        const factoryPreset* table = tablePreset(p.name);
        ASSERT_NE(table, nullptr) << p.name;
        EXPECT_EQ(instance.value(), table->cutoff) << p.name;
        EXPECT_EQ(instance.save(), stateBytesOf((float)table->cutoff)) << p.name;
        const std::vector<ClapHostSide::PresetReport> reports = instance.host.presetReports();
        ASSERT_EQ(reports.size(), 1u) << p.name;
        EXPECT_TRUE(reports[0].loaded) << p.name << ": " << reports[0].message;
        EXPECT_EQ(reports[0].kind, (uint32_t)CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_FALSE(reports[0].hasLocation);
        EXPECT_TRUE(reports[0].hasKey && reports[0].key == p.key) << p.name;
        EXPECT_NE(instance.host.rescanFlags.load() & CLAP_PARAM_RESCAN_VALUES, 0u) << p.name;
        EXPECT_EQ(instance.host.rescanFlags.load() & ~(uint32_t)CLAP_PARAM_RESCAN_VALUES, 0u)
            << "only the values changed: no rescan that needs a deactivation";
        EXPECT_EQ(instance.host.dirtyMarks.load(), 1) << p.name;
    }
    // A host without a preset-load table of its own still loads; the
    // plug-in tells it nothing.
    OnOwnState quiet(false);
    EXPECT_TRUE(quiet.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "old-radio"));
    EXPECT_EQ(quiet.value(), 1200.0);
    EXPECT_TRUE(quiet.host.presetReports().empty());
}

// Each preset loaded before activation starts settled on it, as a song
// opens, with the bits of the VST 3 module that loaded the .vstpreset of
// that name and of the LV2 module at the preset's value; loaded while
// playing, it glides from the next block as a change there does in the
// VST 3 module.
TEST(ClapPresetLoad, EachPresetRendersWithTheVst3AndLv2Bits) {
    const std::vector<float> in = noise(9600, 21);
    const std::vector<ClapIndexedPreset> presets = indexedPresets();
    ASSERT_EQ(presets.size(), (size_t)factoryPresetCount);
    std::vector<std::vector<float>> renders;
    for (const ClapIndexedPreset& p : presets) {
        for (int block : {64, 480}) {
            ClapInstance instance;
            ASSERT_TRUE(instance.init());
            ASSERT_TRUE(instance.loadPreset(p.where.kind, nullptr, p.key.c_str())) << p.name;
            ASSERT_TRUE(instance.activate(48000.0, 1, (uint32_t)block));
            std::vector<float> clap(in.size());
            instance.onAudioThread([&] {
                ASSERT_TRUE(instance.startProcessing());
                for (size_t at = 0; at < in.size(); at += (size_t)block)
                    instance.process(in.data() + at, clap.data() + at,
                                     (uint32_t)std::min((size_t)block, in.size() - at));
                instance.stopProcessing();
            });
            float cutoff = vstpresetCutoff(p.name);
            EXPECT_EQ(differing(clap, vst3Render(48000.0, in, block, constantCutoff, &cutoff)), 0u)
                << p.name << " against its .vstpreset through the VST 3 module, blocks of " << block;
#if defined(HV_WITH_LV2)
            float lv2Value = (float)tablePreset(p.name)->cutoff;
            EXPECT_EQ(differing(clap, lv2Render(48000.0, in, block, constantCutoff, &lv2Value)), 0u)
                << p.name << " against the LV2 module, blocks of " << block;
#endif
            if (block == 480) renders.push_back(clap);
        }

        // While playing: block 0 at the default, the preset from block 1 on.
        ClapInstance playing;
        ASSERT_TRUE(playing.init());
        ASSERT_TRUE(playing.activate(48000.0, 1, 480));
        std::vector<float> out(in.size());
        playing.onAudioThread([&] {
            ASSERT_TRUE(playing.startProcessing());
            playing.process(in.data(), out.data(), 480);
        });
        ASSERT_TRUE(playing.loadPreset(p.where.kind, nullptr, p.key.c_str()));  // main thread, between two blocks
        playing.onAudioThread([&] {
            for (size_t at = 480; at < in.size(); at += 480) playing.process(in.data() + at, out.data() + at, 480);
            playing.stopProcessing();
        });
        float pair[2] = {1000.0f, vstpresetCutoff(p.name)};
        auto change = [](int block, const void* context) { return ((const float*)context)[block ? 1 : 0]; };
        EXPECT_EQ(differing(out, vst3Render(48000.0, in, 480, change, pair)), 0u) << p.name << " loaded while playing";
    }
    for (size_t i = 0; i < renders.size(); i++)
        for (size_t j = 0; j < i; j++) EXPECT_GT(differing(renders[i], renders[j]), 0u) << "two presets sound alike";
}

struct BadLoad {
    const char* what;
    uint32_t kind;
    const char* location;
    const char* key;
};

// What names no preset of ours is refused: false, one on_error to the host
// that echoes what it passed (os_error 0, a message), nothing loaded and
// nothing said changed; the value in force and the state stay.
TEST(ClapPresetLoad, KeysLocationsAndKindsThatNameNoPresetAreRefusedAndReported) {
    const BadLoad cases[] = {
        {"an unknown key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "bright-sky"},
        {"the name, not the key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Warm Tape"},
        {"the key in capitals", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "WARM-TAPE"},
        {"a key's prefix", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "warm-tap"},
        {"a key and more", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "warm-tape "},
        {"an index", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "1"},
        {"an empty key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, ""},
        {"a null key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr},
        {"PLUGIN with a path", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "/usr/lib/clap/hv_example_fx_lp1.clap", "warm-tape"},
        {"PLUGIN with an empty path", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "warm-tape"},
        {"a FILE location", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/Warm Tape.vstpreset", nullptr},
        {"FILE with a key", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/presets", "warm-tape"},
        {"FILE without a path", CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, "warm-tape"},
        {"kind 2", 2, nullptr, "warm-tape"},
        {"kind 0xFFFFFFFF", 0xFFFFFFFFu, nullptr, "warm-tape"},
    };
    for (const BadLoad& c : cases) {
        for (bool active : {false, true}) {
            OnOwnState instance;
            if (active) ASSERT_TRUE(instance.activate(48000.0));
            const std::vector<uint8_t> before = instance.save();
            EXPECT_FALSE(instance.loadPreset(c.kind, c.location, c.key)) << c.what;
            const std::vector<ClapHostSide::PresetReport> reports = instance.host.presetReports();
            ASSERT_EQ(reports.size(), 1u) << c.what;
            const ClapHostSide::PresetReport& r = reports[0];
            EXPECT_FALSE(r.loaded) << c.what;
            EXPECT_EQ(r.kind, c.kind) << c.what;
            EXPECT_EQ(r.hasLocation, c.location != nullptr) << c.what;
            EXPECT_EQ(r.location, c.location ? c.location : "") << c.what;
            EXPECT_EQ(r.hasKey, c.key != nullptr) << c.what;
            EXPECT_EQ(r.key, c.key ? c.key : "") << c.what;
            EXPECT_EQ(r.osError, 0) << c.what;
            EXPECT_GT(r.message.size(), 10u) << c.what;
            EXPECT_EQ(instance.value(), 1234.0) << c.what;
            EXPECT_EQ(instance.save(), before) << c.what;
            EXPECT_EQ(instance.host.rescanFlags.load(), 0u) << c.what;
            EXPECT_EQ(instance.host.dirtyMarks.load(), 0) << c.what;
        }
    }
    // The same refusals to a host without the table: false, and quiet.
    for (const BadLoad& c : cases) {
        OnOwnState instance(false);
        EXPECT_FALSE(instance.loadPreset(c.kind, c.location, c.key)) << c.what;
        EXPECT_EQ(instance.value(), 1234.0) << c.what;
        EXPECT_TRUE(instance.host.presetReports().empty()) << c.what;
    }
    // Before init there is nothing to load into, and no host table yet.
    ClapInstance early;
    const clap_plugin_preset_load_t* load = clapPresetLoadOf(early.plugin);
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->from_location(early.plugin, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "warm-tape"));
    EXPECT_FALSE(load->from_location(nullptr, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "warm-tape"));
    EXPECT_TRUE(early.host.presetReports().empty());
}
