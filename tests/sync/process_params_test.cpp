// White-box tests of the cutoff's hand-over: processParams and the state
// operations against the processor's own fields, with the spin flag held by
// the state side where the rules depend on it. Linked from the module's
// object libraries, so the fields are in reach.
#include <gtest/gtest.h>

#include <cmath>

#include "linked_processor.h"

using namespace vst3;
using namespace hv_test;

namespace {

class ProcessParams : public LinkedProcessorTest {
protected:
    float values() const { return plugin->instance.parameterInValues[parameterIndexCutoff]; }
    float shared() const { return plugin->instance.parameterInShared[parameterIndexCutoff]; }
    float engine() const { return plugin->instance.engine.lpCoeffs.cutoff; }

    // One pass, as process makes it.
    void pass(ParamChanges* changes, bool before) {
        ProcessData data{};
        data.inputParameterChanges = changes;
        processParams(plugin, &data, before);
    }
    void passPoint(double normalized, bool before = true, int32_t offset = 0) {
        ParamChanges changes;
        changes.add({{offset, normalized}});
        pass(&changes, before);
    }
    // What setState does while it holds the lock.
    void loadHeld(float hz) {
        plugin->instance.synced = 0;
        plugin->instance.stateLoaded = 1;
        plugin->instance.parameterInShared[parameterIndexCutoff] = hz;
    }
};

}  // namespace

TEST_F(ProcessParams, InitializeSetsTheHandOverFields) {
    EXPECT_EQ(values(), 1000.0f);
    EXPECT_EQ(shared(), 1000.0f);
    EXPECT_EQ(engine(), 1000.0f);
    EXPECT_EQ(plugin->instance.syncLock, 0);
    EXPECT_EQ(plugin->instance.synced, 1);
    EXPECT_EQ(plugin->instance.stateLoaded, 0);
    EXPECT_EQ(plugin->active, 0);
    EXPECT_EQ(plugin->inputBusActive, 0);
    EXPECT_EQ(plugin->outputBusActive, 0);
    EXPECT_EQ(plugin->scratchMemory, nullptr);
}

TEST_F(ProcessParams, FreeLockAppliesEverywhereAndIsReleased) {
    passPoint(0.5);
    const float hz = storedCutoff(0.5);
    EXPECT_EQ(values(), hz);
    EXPECT_EQ(shared(), hz);
    EXPECT_EQ(engine(), hz);
    EXPECT_EQ(plugin->instance.syncLock, 0);
    EXPECT_EQ(plugin->instance.synced, 1);
}

// While the state side holds the lock, a change reaches the audio side only,
// and the pass returns without waiting (a wait here could never end: the
// holder is this very thread).
TEST_F(ProcessParams, HeldLockRecordsOnTheAudioSideOnly) {
    pluginLockTake(plugin);
    plugin->instance.synced = 0;  // as getState leaves it
    passPoint(0.25);
    passPoint(0.75, false, 12);
    EXPECT_EQ(values(), storedCutoff(0.75));
    EXPECT_EQ(shared(), 1000.0f);
    EXPECT_EQ(engine(), 1000.0f);
    EXPECT_EQ(plugin->instance.syncLock, 1) << "a failed try must leave the holder's flag";
    EXPECT_EQ(plugin->instance.synced, 0);
    pluginLockRelease(plugin);

    // The next pass that gets the lock publishes the recorded change.
    pass(nullptr, true);
    EXPECT_EQ(shared(), storedCutoff(0.75));
    EXPECT_EQ(engine(), storedCutoff(0.75));
    EXPECT_EQ(plugin->instance.synced, 1);
}

// A state loaded while a change was recorded wins, and the reconciling pass's
// own points then apply on top.
TEST_F(ProcessParams, LoadedStateWinsOverARecordedChangeThenOwnPointsApply) {
    pluginLockTake(plugin);
    loadHeld(500.0f);
    passPoint(0.25);
    EXPECT_EQ(values(), storedCutoff(0.25));
    EXPECT_EQ(engine(), 1000.0f);
    pluginLockRelease(plugin);

    pass(nullptr, true);
    EXPECT_EQ(values(), 500.0f);
    EXPECT_EQ(shared(), 500.0f);
    EXPECT_EQ(engine(), 500.0f);
    EXPECT_EQ(plugin->instance.stateLoaded, 0);
    EXPECT_EQ(plugin->instance.synced, 1);

    pluginLockTake(plugin);
    loadHeld(600.0f);
    pluginLockRelease(plugin);
    passPoint(0.9);
    EXPECT_EQ(values(), storedCutoff(0.9));
    EXPECT_EQ(shared(), storedCutoff(0.9));
    EXPECT_EQ(engine(), storedCutoff(0.9));
}

// The reconcile runs with no changes at all, and with a count of 0.
TEST_F(ProcessParams, ReconcileRunsWithoutChanges) {
    for (bool nullChanges : {true, false}) {
        pluginLockTake(plugin);
        loadHeld(nullChanges ? 321.0f : 654.0f);
        pluginLockRelease(plugin);
        ParamChanges empty;
        pass(nullChanges ? nullptr : &empty, !nullChanges);
        EXPECT_EQ(engine(), nullChanges ? 321.0f : 654.0f);
        EXPECT_EQ(values(), engine());
        EXPECT_EQ(plugin->instance.synced, 1);
    }
}

// A reconcile with both sides equal writes nothing to the engine.
TEST_F(ProcessParams, SyncedPassWithEqualSidesLeavesTheEngineAlone) {
    plugin->instance.engine.lpCoeffs.cutoff = 4321.0f;  // a marker the pass must not overwrite
    plugin->instance.synced = 0;
    pass(nullptr, true);
    EXPECT_EQ(engine(), 4321.0f);
    EXPECT_EQ(plugin->instance.synced, 1);
}

// A NaN point is skipped: nothing stores it, so no later state is unloadable.
TEST_F(ProcessParams, NaNPointIsSkipped) {
    passPoint(std::nan(""));
    passPoint(std::nan(""), false, 5);
    EXPECT_EQ(values(), 1000.0f);
    EXPECT_EQ(shared(), 1000.0f);
    EXPECT_EQ(engine(), 1000.0f);
}

// setState and getState leave the engine alone and mark the reconcile; the
// spin flag is free again afterwards.
TEST_F(ProcessParams, StateOperationsMarkTheReconcile) {
    MemoryStream in = MemoryStream::withFloat(500.0f);
    ASSERT_EQ(component->vtbl->setState(component, in.stream()), kResultOk);
    EXPECT_EQ(plugin->instance.synced, 0);
    EXPECT_EQ(plugin->instance.stateLoaded, 1);
    EXPECT_EQ(shared(), 500.0f);
    EXPECT_EQ(values(), 1000.0f);
    EXPECT_EQ(engine(), 1000.0f);
    EXPECT_EQ(plugin->instance.syncLock, 0);

    pass(nullptr, true);
    MemoryStream out;
    ASSERT_EQ(component->vtbl->getState(component, out.stream()), kResultOk);
    EXPECT_EQ(plugin->instance.synced, 0);
    EXPECT_EQ(plugin->instance.stateLoaded, 0);
    EXPECT_EQ(plugin->stateStream, out.stream());
    EXPECT_EQ(plugin->instance.syncLock, 0);
}
