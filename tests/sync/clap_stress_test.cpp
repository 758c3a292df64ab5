// The CLAP face's counterpart of stress_test.cpp, through the built .clap as
// a host loads it (tests/clap/clap_host.h): the audio thread processes with
// value events while the main thread loads and saves the state and asks
// get_value in a loop. Every saved state and every value must be one that
// was loaded or sent, inside 20..20000 Hz. Now and then the host opens a
// song: the audio thread stops processing, the main thread deactivates,
// loads a state and activates again, and the first block after plays
// settled on the loaded cutoff, as a fresh render does.
//
// Also run under ThreadSanitizer by the test command (tools/test.d/40-tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "clap_host.h"
#include "host_doubles.h"
#include "vst3_render.h"

using namespace hv_test;

namespace {

const double sent[] = {25.0, 440.0, 1000.0, 5000.0, 19000.0, 5.0, 1e9, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()};
const float loads[] = {30.0f, 640.0f, 1200.0f, 7000.0f, 18000.0f, 2.0f, 3e9f, -std::numeric_limits<float>::infinity()};

float clampHz(double v) { return v < 20.0 ? 20.0f : v > 20000.0 ? 20000.0f : (float)v; }

float hzOf(const std::vector<uint8_t>& bytes) {
    float v = std::numeric_limits<float>::quiet_NaN();
    if (bytes.size() == 4) std::memcpy(&v, bytes.data(), 4);
    return v;
}

}  // namespace

TEST(ClapSyncStress, SavedStatesAreLoadedOrSentValuesAndOpenedSongsStartSettled) {
    ClapInstance instance;
    ASSERT_NE(instance.plugin, nullptr);
    ASSERT_TRUE(instance.init());
    ASSERT_TRUE(instance.activate(48000.0, 1, 64));

    std::set<float> allowed = {1000.0f};
    for (double v : sent)
        if (!std::isnan(v)) allowed.insert(clampHz(v));
    for (float v : loads) allowed.insert(clampHz(v));

    // Event lists, built before the threads start: a value at the block's
    // start, inside it, or both, or none.
    std::vector<EventList> variants(12);
    for (size_t i = 0; i < variants.size(); i++) {
        const double a = sent[i % 9], b = sent[(i * 4 + 1) % 9];
        if (i % 4 == 0) variants[i].value(0, a);
        if (i % 4 == 1) variants[i].value(0, a), variants[i].value(17, b);
        if (i % 4 == 2) variants[i].value(5, b);
    }
    const int iterations = 20000, songEvery = 97, songs = iterations / songEvery;
    const std::vector<float> probe = noise(32, 5);
    std::vector<std::vector<float>> songStarts((size_t)songs, std::vector<float>(probe.size()));
    std::vector<float> songCutoffs((size_t)songs);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> blocks{0};
    std::atomic<int> refused{0};
    // The audio thread stops processing and parks while a song is opened,
    // then plays the song's first block and says so.
    std::atomic<bool> parkRequested{false}, parked{false}, songStarted{false};
    std::atomic<int> song{-1};
    std::thread audio([&] {
        instance.host.audioThread = std::this_thread::get_id();
        instance.startProcessing();
        std::vector<float> in(32), out(32);
        for (uint64_t k = 0; !stop.load(std::memory_order_acquire); k++) {
            if (parkRequested.load(std::memory_order_acquire)) {
                instance.stopProcessing();
                parked.store(true, std::memory_order_release);
                while (parkRequested.load(std::memory_order_acquire)) std::this_thread::yield();
                parked.store(false, std::memory_order_release);
                instance.startProcessing();
                const int s = song.load(std::memory_order_acquire);
                if (instance.process(probe.data(), songStarts[(size_t)s].data(), 32) != CLAP_PROCESS_CONTINUE)
                    refused++;
                songStarted.store(true, std::memory_order_release);
            }
            for (int i = 0; i < 32; i++) in[(size_t)i] = (float)((k * 32 + (uint64_t)i) % 97) / 97.0f - 0.5f;
            const EventList* events = k % 4 == 3 ? nullptr : &variants[k % variants.size()];
            if (instance.process(in.data(), out.data(), 32, events) != CLAP_PROCESS_CONTINUE) refused++;
            blocks.fetch_add(1, std::memory_order_release);
        }
        instance.stopProcessing();
        instance.host.audioThread = std::thread::id();
    });

    std::vector<float> saved, values;
    saved.reserve(iterations);
    values.reserve(iterations);
    int overtaken = 0;  // saves that show a value sent after the load
    for (int i = 0; i < iterations; i++) {
        if (!instance.load(stateBytesOf(loads[i % 8]), i % 3 == 0 ? 1 : UINT64_MAX)) {
            ADD_FAILURE() << "load " << i << " refused";
            break;
        }
        const float v = hzOf(instance.save(i % 5 == 0 ? 3 : UINT64_MAX));
        saved.push_back(v);
        values.push_back((float)instance.value());
        if (v != clampHz(loads[i % 8])) overtaken++;

        if (i % songEvery == songEvery - 1 && i / songEvery < songs) {
            const int s = i / songEvery;
            parkRequested.store(true, std::memory_order_release);
            while (!parked.load(std::memory_order_acquire)) std::this_thread::yield();
            instance.deactivate();
            songCutoffs[(size_t)s] = clampHz(loads[(s * 3) % 8]);
            EXPECT_TRUE(instance.load(stateBytesOf(loads[(s * 3) % 8])));
            EXPECT_TRUE(instance.activate(48000.0, 1, 64));
            song.store(s, std::memory_order_release);
            songStarted.store(false, std::memory_order_release);
            parkRequested.store(false, std::memory_order_release);
            while (!songStarted.load(std::memory_order_acquire)) std::this_thread::yield();
        }
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_EQ(refused.load(), 0) << "process calls that did not continue";
    RecordProperty("blocks", (int)blocks.load());
    RecordProperty("savesOvertakenBySentValues", overtaken);
    std::printf("%d saves, %d overtaken by sent values, %d songs opened, %d blocks processed\n", (int)saved.size(),
                overtaken, songs, (int)blocks.load());

    for (size_t i = 0; i < saved.size(); i++) {
        ASSERT_TRUE(allowed.count(saved[i])) << saved[i] << " Hz saved was neither loaded nor sent";
        ASSERT_TRUE(allowed.count(values[i])) << values[i] << " Hz from get_value was neither loaded nor sent";
    }
    for (int s = 0; s < songs; s++) {
        const std::vector<float> fresh = vst3RenderBlocks(48000.0, probe, {{32, songCutoffs[(size_t)s]}});
        ASSERT_EQ(differing(songStarts[(size_t)s], fresh), 0u)
            << "song " << s << " at " << songCutoffs[(size_t)s] << " Hz did not start settled";
    }

    // Quiet again: the saved state and get_value agree.
    const float last = hzOf(instance.save());
    EXPECT_EQ(instance.value(), (double)last);
    EXPECT_TRUE(allowed.count(last));
}
