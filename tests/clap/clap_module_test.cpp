// The CLAP module as a host sees it: clap_entry and the factory, the
// instance's life and extensions, the table of bad inputs of CLAP's own
// (frame counts, extension ids, parameter indices, events of every kind,
// state streams that move a few bytes at a time or fail), and the same bits
// as the VST 3 module: with every change at a block's start, and with
// changes at any sample against the VST 3 module's blocks split at those
// samples. What every format shares (rates, values at a block's start out
// of range or NaN, junk states, the first block settled) is one table run
// through every module: tests/faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "clap_host.h"
#include "host_doubles.h"
#include "plugin/value_text.h"
#include "vst3_render.h"

using namespace hv_test;

namespace {

const double dinf = std::numeric_limits<double>::infinity();
const double dnan = std::numeric_limits<double>::quiet_NaN();

// An instance initialized and activated at 48 kHz, for the tests of one call.
struct Active : ClapInstance {
    // EXPECT and not ASSERT: a fatal assertion returns from its function, which a constructor does
    // not allow. A test built on this type goes on even when init or activate failed.
    explicit Active(double rate = 48000.0) {
        EXPECT_TRUE(init());
        EXPECT_TRUE(activate(rate));
    }
};

// A block rendered by an instance settled on 800 Hz whose block holds the
// given events; the samples after the events' effect tell what was heard.
std::vector<float> renderWith(const EventList& events, const std::vector<float>& in) {
    // The input is played as one block, so an event's time is also an index into in and out. The
    // vector return type rules out ASSERT here, as in a constructor.
    std::vector<float> out(in.size());
    ClapInstance instance;
    EXPECT_TRUE(instance.init());
    // The state goes in before activate, so the filter starts at rest on 800 Hz. Loaded afterwards
    // it would glide there, and the glide would mix with the effect of the events under test.
    EXPECT_TRUE(instance.load(stateBytesOf(800.0f)));
    EXPECT_TRUE(instance.activate(48000.0));
    instance.onAudioThread([&] {
        instance.startProcessing();
        EXPECT_EQ(instance.process(in.data(), out.data(), (uint32_t)in.size(), &events), CLAP_PROCESS_CONTINUE);
        instance.stopProcessing();
    });
    return out;
}

}  // namespace

// ---------------------------------------------------------- entry, factory

TEST(ClapEntry, InitAgainAfterDeinitAndNestedInitsAreFine) {
    const clap_plugin_entry_t* entry = clapEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->clap_version.major, 1u);
    EXPECT_GE(entry->clap_version.minor, 2u);
    const std::string path = clapModuleUnderTest();
    // The binary holds one init; more, nested, then back to one.
    EXPECT_TRUE(entry->init(path.c_str()));
    // A null path is accepted as well. Counting the init the binary holds, the count runs 2, 3
    // over these two inits, then 2, 1 over the two deinits below.
    EXPECT_TRUE(entry->init(nullptr));
    entry->deinit();
    entry->deinit();
    // A full round: deinit to none, init again, and the factory still works.
    entry->deinit();
    // This init does two jobs: it shows the module comes back from zero, and it restores the one
    // init the binary holds, which the tests that run afterwards depend on.
    EXPECT_TRUE(entry->init(path.c_str()));
    ClapInstance instance;
    ASSERT_NE(instance.plugin, nullptr);
    EXPECT_TRUE(instance.init());
}

TEST(ClapEntry, GetFactoryServesThePluginAndPresetDiscoveryFactoriesOnly) {
    const clap_plugin_entry_t* entry = clapEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    EXPECT_EQ(entry->get_factory(CLAP_PLUGIN_FACTORY_ID), entry->get_factory("clap.plugin-factory"));
    const void* presets = entry->get_factory("clap.preset-discovery-factory/2");
    EXPECT_NE(presets, nullptr);
    EXPECT_NE(presets, entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    EXPECT_EQ(entry->get_factory("clap.preset-discovery-factory/draft-2"), presets) << "the compatibility id";
    // Older drafts are other interfaces.
    for (const char* id : {"clap.preset-discovery-factory/draft-1", "clap.preset-discovery-factory/1",
                           "clap.preset-discovery-factory", "clap.preset-discovery-factory/draft2",
                           "clap.plugin-factory/2", "clap.plugin-factor", "clap.plugin-factoryx", "CLAP.PLUGIN-FACTORY",
                           "", "clap.plugin-invalidation-factory/1"})
        EXPECT_EQ(entry->get_factory(id), nullptr) << id;
    EXPECT_EQ(entry->get_factory(nullptr), nullptr);
    // Any thread, at once.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; i++)
                if (!entry->get_factory(CLAP_PLUGIN_FACTORY_ID) || entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID) != presets)
                    wrong++;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The mono plug-in first, as it always was; the stereo variant after it,
// its id the mono one's with the one suffix.
TEST(ClapFactory, TwoDescriptorsFromTheProductRecordMonoFirst) {
    const clap_plugin_factory_t* factory = clapFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->get_plugin_count(factory), 2u);
    for (uint32_t index : {2u, 3u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(factory->get_plugin_descriptor(factory, index), nullptr) << index;
    struct Expected {
        const char* id;
        const char* name;
        const char* channels;
    };
    const Expected expected[] = {
        {"example.kelvaron.hv_example_fx_lp1", "Halvane 1st-order lowpass example", "mono"},
        {"example.kelvaron.hv_example_fx_lp1_stereo", "Halvane 1st-order lowpass example (stereo)", "stereo"},
    };
    for (uint32_t index = 0; index < 2; index++) {
        SCOPED_TRACE(index);
        const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, index);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->clap_version.major, 1u);
        EXPECT_STREQ(d->id, expected[index].id) << "hosts keep it in every song";
        EXPECT_STREQ(d->name, expected[index].name);
        EXPECT_STREQ(d->vendor, "Kelvaron");
        EXPECT_STREQ(d->url, "https://www.kelvaron.example");
        EXPECT_STREQ(d->version, "1.3.0.1");
        ASSERT_NE(d->description, nullptr);
        EXPECT_GT(std::strlen(d->description), 10u);
        EXPECT_EQ(std::strchr(d->description, '\n'), nullptr) << "one line";
        ASSERT_NE(d->manual_url, nullptr);
        ASSERT_NE(d->support_url, nullptr);
        std::vector<std::string> features;
        for (const char* const* f = d->features; f && *f; f++) features.push_back(*f);
        EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "filter", expected[index].channels}));
    }
}

TEST(ClapFactory, CreatePluginRefusesOtherIdsAndHostsBeforeOnePointZero) {
    const clap_plugin_factory_t* factory = clapFactory();
    ASSERT_NE(factory, nullptr);
    ClapHost host;
    // The right id one character short, then one character long, and a web address form of it:
    // create_plugin has to match the whole id too.
    for (const char* id : {"", "example.kelvaron.hv_example_fx_lp", "example.kelvaron.hv_example_fx_lp12",
                           "https://www.kelvaron.example/plugins/hv_example_fx_lp1"})
        EXPECT_EQ(factory->create_plugin(factory, &host.host, id), nullptr) << id;
    EXPECT_EQ(factory->create_plugin(factory, &host.host, nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, clapId), nullptr);
    // Host and id are otherwise good here, so the version alone must cause the refusal.
    host.host.clap_version = {0, 99, 0};
    EXPECT_EQ(factory->create_plugin(factory, &host.host, clapId), nullptr) << "a development version";
    // The refusals above, made with this host, must leave it untouched: a plugin that is not
    // created has no business calling back.
    EXPECT_EQ(host.calls.load(), 0);
    // Each instance its own, with the factory's descriptor.
    ClapInstance a, b;
    ASSERT_NE(a.plugin, nullptr);
    ASSERT_NE(b.plugin, nullptr);
    EXPECT_NE(a.plugin, b.plugin);
    // The same pointer is required, not just equal contents: instances share the factory's one
    // descriptor.
    EXPECT_EQ(a.plugin->desc, factory->get_plugin_descriptor(factory, 0));
}

// -------------------------------------------------------- the extensions

TEST(ClapExtensions, TheSixItHasAndNoOther) {
    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    const clap_plugin_t* p = instance.plugin;
    for (const char* id : {"clap.audio-ports", "clap.params", "clap.state", "clap.latency", "clap.tail",
                           "clap.preset-load/2", "clap.preset-load.draft/2"})
        EXPECT_NE(p->get_extension(p, id), nullptr) << id;
    for (const char* id : {"clap.gui", "clap.note-ports", "clap.state-context/2", "clap.render", "clap.params/2",
                           "clap.audio-ports-config", "clap.thread-check", "clap.voice-info", "", "clap.param",
                           "clap.paramsx", "CLAP.PARAMS", "clap.preset-load.draft/0", "clap.preset-load.draft/1",
                           "clap.preset-load", "clap.preset-load/1"})
        EXPECT_EQ(p->get_extension(p, id), nullptr) << id;
    EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
    auto latency = (const clap_plugin_latency_t*)p->get_extension(p, CLAP_EXT_LATENCY);
    auto tail = (const clap_plugin_tail_t*)p->get_extension(p, CLAP_EXT_TAIL);
    ASSERT_TRUE(instance.activate(48000.0));
    EXPECT_EQ(latency->get(p), 0u);
    EXPECT_EQ(tail->get(p), 0u);
}

// The mono plug-in's ports hold one channel, the stereo plug-in's two.
TEST(ClapExtensions, OneMainPortEachWayEachTheOthersInPlacePair) {
    struct Variant {
        const char* id;
        uint32_t channels;
        const char* type;
    };
    for (const Variant& variant : {Variant{clapId, 1, "mono"}, Variant{clapStereoId, 2, "stereo"}}) {
        SCOPED_TRACE(variant.id);
        ClapInstance instance(clapFactory(), variant.id);
        ASSERT_TRUE(instance.init());
        for (bool isInput : {true, false}) {
            EXPECT_EQ(instance.ports->count(instance.plugin, isInput), 1u);
            clap_audio_port_info_t info;
            std::memset(&info, 0xA5, sizeof info);
            ASSERT_TRUE(instance.ports->get(instance.plugin, 0, isInput, &info));
            EXPECT_EQ(info.id, 0u);
            EXPECT_STREQ(info.name, isInput ? "Input" : "Output");
            EXPECT_EQ(info.flags, (uint32_t)CLAP_AUDIO_PORT_IS_MAIN);
            EXPECT_EQ(info.channel_count, variant.channels);
            EXPECT_STREQ(info.port_type, variant.type);
            EXPECT_EQ(info.in_place_pair, 0u);
            for (uint32_t index : {1u, 2u, 0xFFFFFFFFu})
                EXPECT_FALSE(instance.ports->get(instance.plugin, index, isInput, &info)) << index;
            EXPECT_FALSE(instance.ports->get(instance.plugin, 0, isInput, nullptr));
        }
    }
}

TEST(ClapParams, TheCutoffWithTheVst3ParametersIdentifierAndRange) {
    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    EXPECT_EQ(instance.params->count(instance.plugin), 1u);
    clap_param_info_t info;
    // The pattern matters for the cookie and the module text: a null pointer and an empty string
    // would otherwise pass without having been written.
    std::memset(&info, 0xA5, sizeof info);
    ASSERT_TRUE(instance.params->get_info(instance.plugin, 0, &info));
    EXPECT_EQ(info.id, cutoffId) << "the VST 3 parameter's identifier";
    EXPECT_EQ(info.flags, (uint32_t)CLAP_PARAM_IS_AUTOMATABLE);
    EXPECT_EQ(info.cookie, nullptr);
    EXPECT_STREQ(info.name, "Cutoff");
    EXPECT_STREQ(info.module, "");
    EXPECT_EQ(info.min_value, 20.0);
    EXPECT_EQ(info.max_value, 20000.0);
    EXPECT_EQ(info.default_value, 1000.0);
    // Read before any load, flush or event, so a new instance must already stand on the default
    // that get_info reports.
    EXPECT_EQ(instance.value(), 1000.0);
    // Out-of-range indices and other ids.
    for (uint32_t index : {1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        EXPECT_FALSE(instance.params->get_info(instance.plugin, index, &info)) << index;
    EXPECT_FALSE(instance.params->get_info(instance.plugin, 0, nullptr));
    // A marker outside the parameter's range. It is still 5 after the loop, so the refused calls
    // wrote nothing through the pointer.
    double v = 5.0;
    // Ids and indices are different things: index 0 is the cutoff in get_info, while id 0 names no
    // parameter. The neighbour of the real id and the reserved invalid one are refused as well.
    for (clap_id id : {(clap_id)0, (clap_id)1, (clap_id)(cutoffId + 1), (clap_id)CLAP_INVALID_ID}) {
        EXPECT_FALSE(instance.params->get_value(instance.plugin, id, &v)) << id;
        char text[64];
        EXPECT_FALSE(instance.params->value_to_text(instance.plugin, id, 1000.0, text, sizeof text)) << id;
        EXPECT_FALSE(instance.params->text_to_value(instance.plugin, id, "1000", &v)) << id;
    }
    EXPECT_EQ(v, 5.0);
    EXPECT_FALSE(instance.params->get_value(instance.plugin, cutoffId, nullptr));
}

// value_to_text: the VST 3 text routine's digits of the plain value, then
// " Hz"; neither clamped nor adjusted.
TEST(ClapParams, ValueToTextWritesTheVst3DigitsAndTheUnit) {
    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    // Values inside the range, just outside it, far outside it, infinite and subnormal. The
    // out-of-range ones show the number as given, since a clamp would turn 19.999 into 20.
    const double values[] = {1000.0, 20.0, 20000.0, 0.3,  632.4555320336759, 19.999, 20000.5, 0.0,
                             -12.5,  1e9,  1e123,   1e124, dinf,             -dinf,  5e-324, 440.125};
    for (double v : values) {
        char16_t digits[valueTextCapacity];
        formatPlainValue(v, digits);
        // The expected text comes from the shared routine, so the test follows that routine if its
        // format changes. The literal texts further down are what pin the format itself.
        const std::string expected = utf8((const vst3::TChar*)digits) + " Hz";
        char text[256];
        // The fill leaves no stray zero in the buffer, so the terminator the comparison relies on
        // has to come from the call.
        std::memset(text, 'x', sizeof text);
        ASSERT_TRUE(instance.params->value_to_text(instance.plugin, cutoffId, v, text, sizeof text)) << v;
        EXPECT_EQ(std::string(text), expected) << v;
    }
    char text[16];
    ASSERT_TRUE(instance.params->value_to_text(instance.plugin, cutoffId, 1000.0, text, sizeof text));
    EXPECT_STREQ(text, "1000.00 Hz");
    ASSERT_TRUE(instance.params->value_to_text(instance.plugin, cutoffId, 0.3, text, sizeof text));
    // The double nearest 0.3 lies slightly below it, at 0.29999..., so cutting after two decimals
    // gives 0.29 where rounding would give 0.30.
    EXPECT_STREQ(text, "0.29 Hz") << "cut, not rounded, as the VST 3 text";
    // A NaN has no text; a buffer too small gets an empty one, never more
    // than its capacity.
    std::memset(text, 'x', sizeof text);
    EXPECT_FALSE(instance.params->value_to_text(instance.plugin, cutoffId, dnan, text, sizeof text));
    EXPECT_EQ(text[0], 0);
    std::memset(text, 'x', sizeof text);
    // "1000.00 Hz" is 10 characters and needs 11 bytes with its terminator. At capacity 10 the
    // result is an empty text, and byte 10, the first beyond the capacity, keeps its 'x'.
    EXPECT_FALSE(instance.params->value_to_text(instance.plugin, cutoffId, 1000.0, text, 10));
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[10], 'x');
    EXPECT_TRUE(instance.params->value_to_text(instance.plugin, cutoffId, 1000.0, text, 11)) << "exactly fits";
    EXPECT_EQ(text[11], 'x');
    // With capacity 0 there is no room even for the terminator that makes a text empty, so refusal
    // is the only answer.
    EXPECT_FALSE(instance.params->value_to_text(instance.plugin, cutoffId, 1000.0, text, 0));
    EXPECT_FALSE(instance.params->value_to_text(instance.plugin, cutoffId, 1000.0, nullptr, 16));
}

// value counts only when accepted is true; the 0 in the refused rows is never compared.
struct TextCase {
    const char* text;
    bool accepted;
    double value;
};

TEST(ClapParams, TextToValueReadsWithOrWithoutTheUnitClampsAndRefusesNoNumber) {
    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    // Reading and clamping are separate steps: ".5" is a good number, 0.5, which then becomes 20,
    // while "abc" is no number and is refused. Signs, exponents and units beyond the accepted form
    // are refused as a whole, so "1 kHz" does not turn into 1 Hz and "1e3" does not turn into 1.
    const TextCase cases[] = {
        {"1000", true, 1000.0},       {"1000 Hz", true, 1000.0},    {"1000Hz", true, 1000.0},
        {"1000.00 Hz", true, 1000.0}, {" 250.5 hz ", true, 250.5},  {"632.45", true, 632.45},
        {".5", true, 20.0},           {"-12.5 Hz", true, 20.0},     {"40000", true, 20000.0},
        {"0", true, 20.0},            {"19.99", true, 20.0},        {"20000.01", true, 20000.0},
        {"99999999999999999999999999999999999999999999", true, 20000.0},
        {"", false, 0},               {"Hz", false, 0},             {" Hz", false, 0},
        {"abc", false, 0},            {"-", false, 0},              {".", false, 0},
        {"1 kHz", false, 0},          {"1000 Hzz", false, 0},       {"1000abc", false, 0},
        {"1e3", false, 0},            {"+1000", false, 0},          {"nan", false, 0},
        {"inf", false, 0},            {"1000 Hz 5", false, 0},      {"\xff\xfe", false, 0},
    };
    for (const TextCase& c : cases) {
        // -7 lies outside the range, so no accepted text can produce it. If it survives a refusal,
        // the output was not touched.
        double v = -7.0;
        const bool ok = instance.params->text_to_value(instance.plugin, cutoffId, c.text, &v);
        EXPECT_EQ(ok, c.accepted) << "'" << c.text << "'";
        if (ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(v, -7.0) << "nothing written for '" << c.text << "'";
        }
    }
    double v = 0;
    EXPECT_FALSE(instance.params->text_to_value(instance.plugin, cutoffId, nullptr, &v));
    EXPECT_FALSE(instance.params->text_to_value(instance.plugin, cutoffId, "1000", nullptr));
    // Every text value_to_text writes reads back as its value, within the range.
    for (double hz : {20.0, 100.0, 1000.0, 12345.67, 20000.0}) {
        char text[64];
        ASSERT_TRUE(instance.params->value_to_text(instance.plugin, cutoffId, hz, text, sizeof text));
        ASSERT_TRUE(instance.params->text_to_value(instance.plugin, cutoffId, text, &v)) << text;
        // The text has two decimals and is cut, so a value such as 12345.67 can come back up to a
        // hundredth lower. Exact equality would be too strict here.
        EXPECT_NEAR(v, hz, 0.01) << text;
    }
}

// --------------------------------------------------- bad inputs, a table

// Calls out of CLAP's order: refused or without effect, never a crash.
TEST(ClapBadInputs, CallsOutOfOrderAreRefusedOrHarmless) {
    ClapInstance instance;
    instance.misbehave = true;
    ASSERT_NE(instance.plugin, nullptr);
    EXPECT_FALSE(instance.activate(48000.0)) << "before init";
    ASSERT_TRUE(instance.init());
    EXPECT_TRUE(instance.init()) << "a second init changes nothing";
    // The output starts at 7, a value the test can recognise, so a refused process that cleared or
    // filled the buffer would show.
    std::vector<float> in = noise(64, 1), out(64, 7.0f);
    instance.onAudioThread([&] {
        EXPECT_FALSE(instance.startProcessing()) << "inactive";
        EXPECT_EQ(instance.process(in.data(), out.data(), 64), CLAP_PROCESS_ERROR) << "not processing";
        instance.reset();
    });
    EXPECT_EQ(out[0], 7.0f) << "a refused process writes nothing";
    ASSERT_TRUE(instance.activate(48000.0));
    EXPECT_FALSE(instance.activate(48000.0)) << "already active";
    instance.onAudioThread([&] {
        // Active is not enough: between activate and start_processing a block is still refused.
        // The same call succeeds two lines down, once processing has started.
        EXPECT_EQ(instance.process(in.data(), out.data(), 64), CLAP_PROCESS_ERROR) << "not started";
        EXPECT_TRUE(instance.startProcessing());
        EXPECT_EQ(instance.process(in.data(), out.data(), 64), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(instance.plugin->process(instance.plugin, nullptr), CLAP_PROCESS_ERROR);
    });
    instance.deactivate();  // without stop_processing
    instance.deactivate();  // twice
    // Made on the plugin directly, from the main thread and after deactivate, so there is no
    // processing left to stop.
    instance.plugin->stop_processing(instance.plugin);
    // Destroyed without another deactivate, by the destructor.
}

// frames 0 and 1, blocks without a port, a channel or buffers, in place,
// with channels beyond the one the filter writes: the same samples as the
// reference where there are samples, zeros in every other output, nothing
// written outside the blocks.
TEST(ClapBadInputs, FramesZeroAndOneMissingPortsAndExtraChannels) {
    const std::vector<float> in = noise(4096, 5);
    float cutoff = 2500.0f;
    // Rendered by another instance in plain blocks of 1024 at the same rate and cutoff. The run
    // below mixes in odd calls and must still end on these samples.
    const std::vector<float> reference = clapRender(96000.0, in, 1024, constantCutoff, &cutoff);

    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    ASSERT_TRUE(instance.load(stateBytesOf(cutoff)));
    ASSERT_TRUE(instance.activate(96000.0));
    // A copy, because the blocks below are filtered in place and the reference run needs the
    // original input unchanged.
    std::vector<float> buffer = in;
    // The extra channel has 32 samples more than a block. They stay at 7 unless something writes
    // beyond frames_count.
    std::vector<float> extra(1024 + 32, 7.0f), extra64Guard(8, 7.0f);
    std::vector<double> extra64(1024, 7.0);
    instance.onAudioThread([&] {
        ASSERT_TRUE(instance.startProcessing());
        for (size_t at = 0; at < buffer.size(); at += 1024) {
            // An empty block must not move the filter's memory. The same 1024 samples are filtered
            // for real just below, so a state disturbed here would show up against the reference.
            EXPECT_EQ(instance.process(buffer.data() + at, buffer.data() + at, 0), CLAP_PROCESS_CONTINUE);
            // No ports at all: nothing to filter, nothing to write.
            EXPECT_EQ(instance.process(nullptr, nullptr, 1024), CLAP_PROCESS_CONTINUE);
            // Port 0 in place, a second output port with a float and a
            // double channel.
            float* channels[1] = {buffer.data() + at};
            float* extraChannels[1] = {extra.data()};
            double* extra64Channels[1] = {extra64.data()};
            clap_audio_buffer_t inPort{channels, nullptr, 1, 0, 0};
            // The last field of each buffer is its constant_mask. The second port starts with 3
            // there, so the 0 expected after the call proves that the plugin writes the mask and
            // does not merely leave it alone.
            clap_audio_buffer_t outPorts[2] = {{channels, nullptr, 1, 0, 0}, {extraChannels, extra64Channels, 1, 0, 3}};
            // The braces zero the rest of the struct, so the transport and both event lists are
            // null. process has to cope with a block that brings no event list at all.
            clap_process_t p{};
            p.frames_count = 1024;
            p.audio_inputs = &inPort;
            p.audio_outputs = outPorts;
            p.audio_inputs_count = 1;
            p.audio_outputs_count = 2;
            EXPECT_EQ(instance.plugin->process(instance.plugin, &p), CLAP_PROCESS_CONTINUE);
            EXPECT_EQ(outPorts[1].constant_mask, 0u);
        }
        instance.stopProcessing();
    });
    EXPECT_EQ(differing(buffer, reference), 0u);
    // One channel of the second port offers a float and a double buffer together, and both must be
    // cleared, though the filter's own output goes to port 0.
    for (size_t i = 0; i < 1024; i++) ASSERT_TRUE(extra[i] == 0.0f && extra64[i] == 0.0) << i;
    for (size_t i = 1024; i < extra.size(); i++) ASSERT_EQ(extra[i], 7.0f) << "beyond the block, " << i;

    // Blocks of one sample are the same as any other.
    EXPECT_EQ(differing(clapRender(96000.0, in, 1, constantCutoff, &cutoff), reference), 0u);

    // An output without an input is silent; an input without an output
    // changes nothing.
    ClapInstance other;
    ASSERT_TRUE(other.init());
    ASSERT_TRUE(other.activate(48000.0));
    // The output starts at 7 so that silence has to be written, and kept is the copy that shows
    // whether the input-only call altered its source.
    std::vector<float> out(256, 7.0f), source = noise(256, 6), kept = source;
    other.onAudioThread([&] {
        ASSERT_TRUE(other.startProcessing());
        EXPECT_EQ(other.process(nullptr, out.data(), 256), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(other.process(source.data(), nullptr, 256), CLAP_PROCESS_CONTINUE);
        other.stopProcessing();
    });
    EXPECT_TRUE(allZeroBits(out.data(), out.size()));
    EXPECT_EQ(differing(source, kept), 0u);
}

// Every event that is no value of the cutoff is skipped; a value at a
// sample inside the block, which only CLAP hands over, is taken there by
// the rule every format takes a value by (a NaN skipped, an infinity or an
// out-of-range value clamped; the same values at a block's start are the
// faces' table, tests/faces). Each case: a block settled on 800 Hz holding
// the event at sample 64, which must sound as the block with its answer.
struct EventCase {
    const char* what;
    // The event as raw bytes, so that records of different types and lengths fit in one table.
    std::vector<uint8_t> event;
    double heardAs;  // the cutoff from sample 64 on; 800 = skipped
};

// Fills in the header, at time 64, and returns the record's bytes. size is only what the header
// claims; the whole struct is copied whatever it says. The short record thus claims 48 bytes but
// carries 56. In a 64-bit build the value sits at bytes 48 to 55, just past the claimed end, and
// must not be used.
template <typename Event>
std::vector<uint8_t> bytesOf(Event e, uint16_t type, uint32_t size = sizeof(Event), uint16_t space = 0) {
    e.header = {size, 64, space, type, 0};
    std::vector<uint8_t> bytes((const uint8_t*)&e, (const uint8_t*)&e + sizeof e);
    return bytes;
}

// The -1 fields are wildcards: the value is for the whole plugin, not for one note, port, channel
// or key. The header stays empty here, since bytesOf fills it in.
clap_event_param_value_t valueOf(double v, clap_id id = cutoffId) {
    clap_event_param_value_t e{};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = v;
    return e;
}

TEST(ClapBadInputs, EventsOfEveryKindAreSkippedOrClamped) {
    clap_event_param_mod_t mod{};
    mod.param_id = cutoffId;
    // An amount large enough to be heard if modulation were wrongly added to the cutoff.
    mod.amount = 5000.0;
    clap_event_param_gesture_t gesture{};
    gesture.param_id = cutoffId;
    clap_event_note_t note{};
    note.key = 60;
    note.velocity = 1.0;
    clap_event_transport_t transport{};
    transport.tempo = 120.0;
    clap_event_midi_t midi{};
    // A control change for controller 74 at its top value. The plugin takes its cutoff from
    // parameter events, so this must change nothing.
    midi.data[0] = 0xB0;
    midi.data[1] = 74;
    midi.data[2] = 127;
    // The value records that must be skipped for their id, space, size or type carry 5000, far
    // from the settled 800, so applying one by mistake is audible. The NaN is tried with both
    // signs, since a comparison with either is false and could slip through a clamp.
    const EventCase cases[] = {
        {"value", bytesOf(valueOf(5000.0), CLAP_EVENT_PARAM_VALUE), 5000.0},
        {"NaN", bytesOf(valueOf(dnan), CLAP_EVENT_PARAM_VALUE), 800.0},
        {"-NaN", bytesOf(valueOf(-dnan), CLAP_EVENT_PARAM_VALUE), 800.0},
        {"inf", bytesOf(valueOf(dinf), CLAP_EVENT_PARAM_VALUE), 20000.0},
        {"-inf", bytesOf(valueOf(-dinf), CLAP_EVENT_PARAM_VALUE), 20.0},
        {"above", bytesOf(valueOf(1e9), CLAP_EVENT_PARAM_VALUE), 20000.0},
        {"below", bytesOf(valueOf(-5.0), CLAP_EVENT_PARAM_VALUE), 20.0},
        {"zero", bytesOf(valueOf(0.0), CLAP_EVENT_PARAM_VALUE), 20.0},
        {"subnormal", bytesOf(valueOf(5e-324), CLAP_EVENT_PARAM_VALUE), 20.0},
        {"other id", bytesOf(valueOf(5000.0, cutoffId + 1), CLAP_EVENT_PARAM_VALUE), 800.0},
        {"id 0", bytesOf(valueOf(5000.0, 0), CLAP_EVENT_PARAM_VALUE), 800.0},
        {"other space", bytesOf(valueOf(5000.0), CLAP_EVENT_PARAM_VALUE, 56, 1), 800.0},
        {"space 0xFFFF", bytesOf(valueOf(5000.0), CLAP_EVENT_PARAM_VALUE, 56, 0xFFFF), 800.0},
        {"short record", bytesOf(valueOf(5000.0), CLAP_EVENT_PARAM_VALUE, 48), 800.0},
        {"modulation", bytesOf(mod, CLAP_EVENT_PARAM_MOD), 800.0},
        {"gesture begin", bytesOf(gesture, CLAP_EVENT_PARAM_GESTURE_BEGIN), 800.0},
        {"gesture end", bytesOf(gesture, CLAP_EVENT_PARAM_GESTURE_END), 800.0},
        {"note on", bytesOf(note, CLAP_EVENT_NOTE_ON), 800.0},
        {"note off", bytesOf(note, CLAP_EVENT_NOTE_OFF), 800.0},
        {"note choke", bytesOf(note, CLAP_EVENT_NOTE_CHOKE), 800.0},
        {"note end", bytesOf(note, CLAP_EVENT_NOTE_END), 800.0},
        {"transport", bytesOf(transport, CLAP_EVENT_TRANSPORT), 800.0},
        {"midi", bytesOf(midi, CLAP_EVENT_MIDI), 800.0},
        {"unknown type", bytesOf(valueOf(5000.0), 200), 800.0},
    };
    const std::vector<float> in = noise(512, 9);
    for (const EventCase& c : cases) {
        EventList got, want;
        got.add(c.event.data(), c.event.size());
        // A case to be skipped is compared with an empty list. Any other is compared with its
        // clamped answer sent directly, so +infinity must sound bit for bit like a plain 20000 at
        // sample 64, glide included.
        if (c.heardAs != 800.0) want.value(64, c.heardAs);
        const std::vector<float> a = renderWith(got, in), b = renderWith(want, in);
        EXPECT_TRUE(allFinite(a)) << c.what;
        EXPECT_EQ(differing(a, b), 0u) << c.what << " should sound as " << c.heardAs;
    }
    // A null event and an empty list, among good events.
    EventList holes, good;
    holes.value(10, 3000.0);
    holes.value(64, 5000.0);
    holes.value(100, 9000.0);
    // Turns the event with index 1, the 5000 at sample 64, into a null pointer. The good list
    // lacks exactly that one, so the events before and after the hole must still be applied.
    holes.nullAt = 1;
    good.value(10, 3000.0);
    good.value(100, 9000.0);
    EXPECT_EQ(differing(renderWith(holes, in), renderWith(good, in)), 0u) << "a null event is skipped";
}

// An event before the last one's time takes effect at once (where the last
// one did); one at or past the block's end after the block: never a read or
// write outside the buffers.
TEST(ClapBadInputs, EventsOutOfOrderOrPastTheEndAreSafe) {
    // Two blocks of 512, one inner list of events for each. The reference lengths add up the same
    // way: 300 + 212, then 511 + 1. The 2000 has no piece in the reference because 7000 replaces
    // it at the same sample, before any sound is made with it.
    const std::vector<float> in = noise(1024, 10);
    const std::vector<std::vector<TimedValue>> given = {
        {{300, 2000.0}, {100, 7000.0}, {512, 150.0}, {0xFFFFFFFF, 9000.0}},
        {{511, 300.0}, {600, 12000.0}},
    };
    // 7000 at 300 (at once after 2000), 150 and 9000 at the end: 9000 rules
    // the second block from its start; then 300 at 511, 12000 after it.
    const std::vector<RenderBlock> reference = {{300, 1000.0f}, {212, 7000.0f}, {511, 9000.0f}, {1, 300.0f}};
    const std::vector<float> got = clapRenderEvents(48000.0, in, 512, 1000.0f, given);
    EXPECT_TRUE(allFinite(got));
    EXPECT_EQ(differing(got, vst3RenderBlocks(48000.0, in, reference)), 0u);
}

struct StateCase {
    const char* what;
    std::vector<uint8_t> bytes;
    // The most bytes the stream hands over in one read; UINT64_MAX sets no limit.
    uint64_t chunk;
    // The number of bytes after which reading fails, or -1 for a stream without an error.
    int64_t failAt;
    bool accepted;
    double value;  // get_value afterwards
};

// The state through CLAP's streams: partial transfers of any size are fine,
// and a read error or a stream longer than the state refuses it, the value
// in force kept. (Which states every format takes or refuses, the faces'
// table holds: tests/faces.)
TEST(ClapBadInputs, StateThroughPartialOrFailingReads) {
    std::vector<uint8_t> five = stateBytesOf(500.0f);
    five.push_back(0);
    const StateCase cases[] = {
        {"500 a byte a call", stateBytesOf(500.0f), 1, -1, true, 500.0},
        {"500 three then one", stateBytesOf(500.0f), 3, -1, true, 500.0},
        {"5 clamped", stateBytesOf(5.0f), 2, -1, true, 20.0},
        {"5 bytes a byte a call", five, 1, -1, false, 1234.0},
        {"error at once", stateBytesOf(500.0f), UINT64_MAX, 0, false, 1234.0},
        {"error after 2", stateBytesOf(500.0f), 1, 2, false, 1234.0},
        {"error after 4", stateBytesOf(500.0f), UINT64_MAX, 4, false, 1234.0},
    };
    for (const StateCase& c : cases) {
        Active instance;
        ASSERT_TRUE(instance.load(stateBytesOf(1234.0f)));
        InStream stream(c.bytes, c.chunk, c.failAt);
        EXPECT_EQ(instance.state->load(instance.plugin, &stream.stream), c.accepted) << c.what;
        EXPECT_EQ(instance.value(), c.value) << c.what;
        EXPECT_EQ(instance.save(), stateBytesOf((float)c.value)) << c.what;
        EXPECT_LT(stream.calls, 20) << c.what;
    }
    Active instance;
    EXPECT_FALSE(instance.state->load(instance.plugin, nullptr));
    EXPECT_FALSE(instance.state->save(instance.plugin, nullptr));
    // A stream that lies: more bytes than asked for.
    clap_istream_t liar{nullptr, [](const clap_istream_t*, void*, uint64_t size) { return (int64_t)size + 100; }};
    EXPECT_FALSE(instance.state->load(instance.plugin, &liar));
    EXPECT_EQ(instance.value(), 1000.0);
}

TEST(ClapState, TheSameFourBytesAsTheVst3ModuleThroughPartialWrites) {
    for (float hz : {20.0f, 440.0f, 1000.0f, 3500.0f, 20000.0f}) {
        Processor p;
        ASSERT_EQ(p.initialize(), vst3::kResultOk);
        ASSERT_EQ(p.setState(hz), vst3::kResultOk);
        const std::vector<uint8_t> vst3Bytes = p.stateBytes();
        ASSERT_EQ(vst3Bytes.size(), 4u);
        ClapInstance instance;
        ASSERT_TRUE(instance.init());
        ASSERT_TRUE(instance.load(vst3Bytes, 1)) << "the VST 3 state loads";
        for (uint64_t chunk : {UINT64_MAX, (uint64_t)1, (uint64_t)3}) EXPECT_EQ(instance.save(chunk), vst3Bytes) << hz;
        EXPECT_EQ(instance.value(), (double)hz);
    }
    ClapInstance fresh;
    ASSERT_TRUE(fresh.init());
    // A write that fails or makes no progress fails the save.
    for (int64_t failWith : {-1, 0}) {
        OutStream out(1, 2, failWith);
        EXPECT_FALSE(fresh.state->save(fresh.plugin, &out.stream)) << failWith;
        EXPECT_LT(out.calls, 10);
    }
}

// ---------------------------------------------------- settled starts, flush

// A value flushed before activation starts the audio settled on it, as a
// state loaded then does (tests/faces) and as the VST 3 module does.
TEST(ClapState, FlushedBeforeActivateStartsSettled) {
    const std::vector<float> in = noise(4800, 13);
    for (float hz : {200.0f, 5000.0f}) {
        const std::vector<float> vst3 = vst3Render(48000.0, in, 480, constantCutoff, &hz);
        ClapInstance instance;
        ASSERT_TRUE(instance.init());
        EventList flushed;
        flushed.value(12345, hz);  // the time means nothing in flush
        instance.flush(flushed);
        EXPECT_EQ(instance.value(), (double)hz);
        ASSERT_TRUE(instance.activate(48000.0));
        std::vector<float> out(in.size());
        instance.onAudioThread([&] {
            ASSERT_TRUE(instance.startProcessing());
            for (size_t at = 0; at < in.size(); at += 480) instance.process(in.data() + at, out.data() + at, 480);
            instance.stopProcessing();
        });
        EXPECT_EQ(differing(out, vst3), 0u) << "flush, " << hz;
    }
}

TEST(ClapState, ALoadWhileActiveGlidesFromTheNextBlockAndResetSettles) {
    const std::vector<float> in = noise(4800, 14);
    float pair[2] = {1000.0f, 6000.0f};
    // Gives 1000 for block 0 and 6000 for every later one, so the VST 3 run changes at the start
    // of its second block, where the load below falls in the CLAP run.
    auto change = [](int block, const void* context) { return ((const float*)context)[block ? 1 : 0]; };
    const std::vector<float> vst3 = vst3Render(48000.0, in, 480, change, pair);

    ClapInstance instance;
    ASSERT_TRUE(instance.init());
    ASSERT_TRUE(instance.activate(48000.0));
    std::vector<float> out(in.size());
    instance.onAudioThread([&] {
        ASSERT_TRUE(instance.startProcessing());
        instance.process(in.data(), out.data(), 480);
    });
    // Comes after the first block and before the second. The first 480 samples must be at 1000,
    // and the glide must begin at sample 480.
    ASSERT_TRUE(instance.load(stateBytesOf(6000.0f)));  // main thread, between two blocks
    instance.onAudioThread([&] {
        for (size_t at = 480; at < in.size(); at += 480) instance.process(in.data() + at, out.data() + at, 480);
        // reset: at rest on the value, as a fresh start on it.
        instance.reset();
        // A buffer of its own, so that out keeps the ten blocks that are compared with the VST 3
        // run at the end.
        std::vector<float> again(480);
        instance.process(in.data(), again.data(), 480);
        float settled = 6000.0f;
        const std::vector<float> fresh = clapRender(48000.0, std::vector<float>(in.begin(), in.begin() + 480), 480,
                                                    constantCutoff, &settled);
        EXPECT_EQ(differing(again, fresh), 0u) << "reset settles";
        instance.stopProcessing();
    });
    EXPECT_EQ(differing(out, vst3), 0u);
}

// ------------------------------------------------------------- same bits

TEST(ClapSameBits, AsTheVst3ModuleForEachCutoffRateAndBlock) { EXPECT_EQ(expectSameBitsAsVst3(clapRender), 90); }

// Changes at any sample: the block split there, as the VST 3 module plays
// the same signal in blocks that end at those samples.
TEST(ClapSameBits, ChangesAtAnySampleAsTheVst3ModuleWithBlocksSplitThere) {
    // Large jumps in both directions, with both ends of the range among them, so that the glides
    // between the values are long and differ from each other.
    const float values[] = {200.0f, 5000.0f, 20.0f, 20000.0f, 640.0f, 1000.0f, 12000.0f, 80.0f};
    const std::vector<float> in = noise(12000, 15);
    for (double rate : {44100.0, 96000.0}) {
        for (int block : {64, 512, 1000}) {
            // Up to three events a block at times spread over it, some at 0
            // and at block - 1.
            std::vector<std::vector<TimedValue>> events;
            std::vector<RenderBlock> reference;
            float current = 1000.0f;
            // The seed is fixed for each pair of rate and block size, so a failing pair plays the
            // same events on every run.
            uint32_t seed = 7;
            int v = 0;
            for (size_t at = 0; at < in.size(); at += (size_t)block) {
                // 12000 is no multiple of 64 or 512, so those runs end in a shorter block, of 32
                // and 224 samples. Event times are drawn from the real length n.
                const uint32_t n = (uint32_t)std::min((size_t)block, in.size() - at);
                std::vector<uint32_t> times;
                // The multiplication wraps at 32 bits, as unsigned arithmetic does. The count
                // comes from the top two bits, since the low bits of such a generator repeat in
                // short cycles.
                seed = seed * 1664525u + 1013904223u;
                const int count = (int)(seed >> 30);  // 0..3
                for (int e = 0; e < count; e++) {
                    seed = seed * 1664525u + 1013904223u;
                    uint32_t t = (seed >> 8) % n;
                    // Left to chance the edges would seldom be hit, so one bit of the seed forces
                    // the first event to sample 0 and another forces the second to the last
                    // sample.
                    if (e == 0 && (seed & 16)) t = 0;
                    if (e == 1 && (seed & 32)) t = n - 1;
                    times.push_back(t);
                }
                // The times are drawn in any order but the list must run forward. Equal times stay
                // in, so several changes can fall on one sample.
                std::sort(times.begin(), times.end());
                events.emplace_back();
                uint32_t from = 0;
                for (uint32_t t : times) {
                    // v runs on across the blocks and wraps after the eight values, so each event
                    // takes the next value in turn.
                    const float value = values[v++ % 8];
                    events.back().push_back({t, value});
                    // Closes the piece before t at the old value. Say a block of 64 has events at
                    // 10, 10 and 40: the pieces are 10 samples at the old value, none for the
                    // first event, 30 at the second event's value, then 24 at the third's. An
                    // event at 0 likewise adds no piece, as a length of 0 would.
                    if (t > from) reference.push_back({(int)(t - from), current});
                    from = t;
                    current = value;
                }
                // The rest of the block. It has at least one sample, since t is at most n - 1.
                // current carries over to the next block, as the value does in the plugin.
                reference.push_back({(int)(n - from), current});
            }
            // Starts from 1000, the same value current began with; otherwise the two runs would
            // differ from the first sample.
            const std::vector<float> clap = clapRenderEvents(rate, in, block, 1000.0f, events);
            const std::vector<float> vst3 = vst3RenderBlocks(rate, in, reference);
            EXPECT_TRUE(allFinite(clap));
            // ASSERT, so the first pair of rate and block size that differs ends the test and
            // later pairs are not tried.
            ASSERT_EQ(differing(clap, vst3), 0u) << rate << " Hz rate, blocks of " << block;
        }
    }
}

// A change at sample t: everything before t as without it, the glide
// starting at t.
TEST(ClapSameBits, AChangeTakesEffectAtItsSample) {
    const std::vector<float> in = noise(512, 16);
    EventList none, at200;
    at200.value(200, 8000.0);
    // Both runs start settled on 800 and get the same input, so a difference between them can only
    // come from the event.
    const std::vector<float> without = renderWith(none, in), with = renderWith(at200, in);
    EXPECT_EQ(differing(std::vector<float>(with.begin(), with.begin() + 200),
                        std::vector<float>(without.begin(), without.begin() + 200)),
              0u);
    // Sample 200 itself must already differ. A change applied one sample late would pass the check
    // above and fail here.
    EXPECT_NE(with[200], without[200]);
}
