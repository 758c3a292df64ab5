// One thread processes with automation while another loads and saves the
// state in a loop. Every saved state must be a value that was loaded or
// applied, inside 20..20000 Hz, and the audio thread must never wait: from
// time to time the state thread holds the spin flag itself and does not let
// go until the audio thread has completed further process calls. Now and
// then the host opens a song: with the audio thread stopped, as VST 3 wants
// it for activation, it deactivates, loads a state and activates again; the
// filter must then be settled on the loaded cutoff, and the audio thread
// plays on from there.
//
// Also run under ThreadSanitizer by the test command (tools/test.d/40-tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "host_doubles.h"
#include "vst3/description.h"
#include "vst3/factory.h"
#include "vst3/processor.h"

using namespace vst3;
using namespace hv_test;

namespace {

const double automation[] = {0.0, 0.1, 0.33, 0.5, 0.77, 1.0, 1.3, -0.2};
const float loads[] = {25.0f, 440.0f, 1000.0f, 5000.0f, 19000.0f, 5.0f, 1e9f, std::numeric_limits<float>::infinity()};

float clampHz(float v) { return v < 20.0f ? 20.0f : v > 20000.0f ? 20000.0f : v; }

}  // namespace

TEST(SyncStress, SavedStatesAreLoadedOrAppliedValuesAndTheAudioThreadNeverWaits) {
    HostContext context;
    void* obj = nullptr;
    ASSERT_EQ(factoryCreateInstance(nullptr, (FIDString)dataPluginCID.bytes, (FIDString)IComponent_iid.bytes, &obj),
              kResultOk);
    IComponent* component = (IComponent*)obj;
    pluginObject* plugin = pluginFromIComponent(component);
    IAudioProcessor* audio = (IAudioProcessor*)&plugin->vtblIAudioProcessor;
    ASSERT_EQ(component->vtbl->initialize(component, context.unknown()), kResultOk);
    component->vtbl->activateBus(component, kAudio, kInput, 0, 1);
    component->vtbl->activateBus(component, kAudio, kOutput, 0, 1);
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    audio->vtbl->setupProcessing(audio, &setup);
    component->vtbl->setActive(component, 1);

    std::set<float> allowed = {1000.0f};
    for (double n : automation) allowed.insert(storedCutoff(n));
    for (float v : loads) allowed.insert(clampHz(v));

    // Automation variants, built before the threads start: points at the
    // block's start, inside it, or both.
    std::vector<ParamChanges> variants(12);
    for (size_t i = 0; i < variants.size(); i++) {
        double a = automation[i % 8], b = automation[(i * 3 + 1) % 8];
        if (i % 3 == 0) variants[i].add({{0, a}});
        if (i % 3 == 1) variants[i].add({{0, a}, {17, b}});
        if (i % 3 == 2) variants[i].add({{5, b}}), variants[i].add({{0, a}});
    }

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> blocks{0};
    // The audio thread parks (and says so) while a song is being opened.
    std::atomic<bool> parkRequested{false}, parked{false};
    std::thread audioThread([&] {
        MonoBlock block(32);
        for (uint64_t k = 0; !stop.load(std::memory_order_acquire); k++) {
            if (parkRequested.load(std::memory_order_acquire)) {
                parked.store(true, std::memory_order_release);
                while (parkRequested.load(std::memory_order_acquire)) std::this_thread::yield();
                parked.store(false, std::memory_order_release);
            }
            for (int i = 0; i < 32; i++) block.in[(size_t)i] = (float)((k * 32 + (uint64_t)i) % 97) / 97.0f - 0.5f;
            audio->vtbl->process(audio, block.prepare(k % 4 == 3 ? nullptr : &variants[k % variants.size()]));
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    const int iterations = 20000, holdEvery = 500, blocksPerHold = 3, songEvery = 97;
    std::vector<float> saved;
    saved.reserve(iterations);
    int holds = 0, songs = 0, unsettledSongs = 0;
    int overtaken = 0;  // saves that show automation applied after the load
    bool stalled = false;
    for (int i = 0; i < iterations && !stalled; i++) {
        MemoryStream in = MemoryStream::withFloat(loads[i % 8]);
        ASSERT_EQ(component->vtbl->setState(component, in.stream()), kResultOk);
        MemoryStream out;
        ASSERT_EQ(component->vtbl->getState(component, out.stream()), kResultOk);
        ASSERT_EQ(out.bytes.size(), 4u);
        float v;
        std::memcpy(&v, out.bytes.data(), 4);
        saved.push_back(v);
        if (v != clampHz(loads[i % 8])) overtaken++;

        if (i % songEvery == songEvery - 1) {
            parkRequested.store(true, std::memory_order_release);
            while (!parked.load(std::memory_order_acquire)) std::this_thread::yield();
            const float song = clampHz(loads[(i / songEvery) % 8]);
            EXPECT_EQ(component->vtbl->setActive(component, 0), kResultOk);
            MemoryStream state = MemoryStream::withFloat(loads[(i / songEvery) % 8]);
            EXPECT_EQ(component->vtbl->setState(component, state.stream()), kResultOk);
            EXPECT_EQ(component->vtbl->setActive(component, 1), kResultOk);
            const hv_lp1_coeffs& coeffs = plugin->instance.engine.lpCoeffs;
            if (!(coeffs.cutoff == song && hv_lp1_is_settled(&coeffs) && plugin->instance.parameterInValues[0] == song))
                unsettledSongs++;
            songs++;
            parkRequested.store(false, std::memory_order_release);
        }

        if (i % holdEvery == 0) {
            // The state side holds the flag and waits for the audio side to
            // finish more blocks. An audio side that waited for the flag would
            // never get there; the deadline only turns such a deadlock into a
            // failure instead of a hang.
            pluginLockTake(plugin);
            const uint64_t start = blocks.load(std::memory_order_acquire);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (blocks.load(std::memory_order_acquire) < start + blocksPerHold) {
                if (std::chrono::steady_clock::now() > deadline) {
                    stalled = true;
                    break;
                }
                std::this_thread::yield();
            }
            plugin->instance.synced = 0;
            pluginLockRelease(plugin);
            holds++;
        }
    }
    stop.store(true, std::memory_order_release);
    audioThread.join();
    ASSERT_FALSE(stalled) << "process did not complete while the state side held the spin flag";
    EXPECT_EQ(holds, iterations / holdEvery);
    EXPECT_EQ(songs, iterations / songEvery);
    EXPECT_EQ(unsettledSongs, 0) << "songs whose activation did not settle the filter on the loaded cutoff";
    // How much the two threads interleaved; it depends on the scheduler.
    RecordProperty("blocks", (int)blocks.load());
    RecordProperty("savesOvertakenByAutomation", overtaken);
    std::printf("%d saves, %d overtaken by automation, %d songs opened, %d blocks processed\n", (int)saved.size(),
                overtaken, songs, (int)blocks.load());

    for (float v : saved) {
        ASSERT_GE(v, 20.0f);
        ASSERT_LE(v, 20000.0f);
        ASSERT_TRUE(allowed.count(v)) << v << " Hz was neither loaded nor applied";
    }

    // Quiet again: one more block brings all three places to one value.
    MonoBlock block(32);
    audio->vtbl->process(audio, block.prepare());
    MemoryStream out;
    ASSERT_EQ(component->vtbl->getState(component, out.stream()), kResultOk);
    float last;
    std::memcpy(&last, out.bytes.data(), 4);
    audio->vtbl->process(audio, block.prepare());
    EXPECT_EQ(plugin->instance.parameterInValues[0], last);
    EXPECT_EQ(plugin->instance.engine.lpCoeffs.cutoff, last);
    EXPECT_EQ(plugin->instance.syncLock, 0);

    component->vtbl->release(component);
}
