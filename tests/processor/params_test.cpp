// Host automation: which points of which queues reach the cutoff, and when.
//
// What the engine filters with is seen by comparing a block's output with a
// twin processor that was given the expected cutoff by a single point at
// offset 0; what is saved is seen through getState.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "host_doubles.h"

using namespace vst3;
using namespace hv_test;

namespace {

std::vector<float> run(Processor& p, int n, ParamChanges* changes, uint32_t seed) {
    MonoBlock block(n);
    std::vector<float> s = noise(n, seed);
    std::copy(s.begin(), s.end(), block.in.begin());
    EXPECT_EQ(p.process(block.prepare(changes)), kResultOk);
    return std::vector<float>(block.out.begin(), block.out.begin() + n);
}

// A twin that filters at `normalized` from the block on.
std::vector<float> runAt(Processor& p, int n, double normalized, uint32_t seed) {
    ParamChanges q;
    q.add({{0, normalized}});
    return run(p, n, &q, seed);
}

const double a = 0.2, b = 0.5, c = 0.8;
const double none = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Points at 0, 100 and 200 in a 256-sample block: 0 before the block, 200
// after it, 100 never.
TEST(ProcessorParams, FirstPointBeforeTheBlockLastPointAfterIt) {
    Processor p, twin;
    p.prepare();
    twin.prepare();
    ParamChanges changes;
    changes.add({{0, a}, {100, b}, {200, c}});

    EXPECT_EQ(run(p, 256, &changes, 1), runAt(twin, 256, a, 1));
    EXPECT_EQ(p.stateHz(), storedCutoff(c));
    EXPECT_EQ(run(p, 256, nullptr, 2), runAt(twin, 256, c, 2));
}

TEST(ProcessorParams, QueueStartingAtOffset10ChangesNothingBeforeTheBlock) {
    Processor p, twin;
    p.prepare();
    twin.prepare();
    ParamChanges changes;
    changes.add({{10, a}, {50, b}});

    EXPECT_EQ(run(p, 256, &changes, 3), run(twin, 256, nullptr, 3));
    EXPECT_EQ(p.stateHz(), storedCutoff(b));
    EXPECT_EQ(run(p, 256, nullptr, 4), runAt(twin, 256, b, 4));
}

TEST(ProcessorParams, AQueueWhoseOnlyPointIsAtZeroIsAppliedOnce) {
    Processor p;
    p.prepare();
    ParamChanges changes;
    changes.add({{0, a}});
    run(p, 64, &changes, 5);
    EXPECT_EQ(p.stateHz(), storedCutoff(a));
}

struct MappingCase {
    const char* name;
    double normalized;
    float stored;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

class ProcessorParamsMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ProcessorParamsMapping, StoresTheMappedClampedValue) {
    Processor p;
    p.prepare();
    ParamChanges changes;
    changes.add({{0, GetParam().normalized}});
    run(p, 32, &changes, 6);
    EXPECT_EQ(p.stateHz(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Values, ProcessorParamsMapping,
                         ::testing::Values(MappingCase{"Half", 0.5, (float)632.4555320336758}, MappingCase{"Zero", 0.0, 20.0f},
                                           MappingCase{"One", 1.0, 20000.0f}, MappingCase{"Below", -0.5, 20.0f},
                                           MappingCase{"Above", 2.0, 20000.0f},
                                           MappingCase{"Default", 0.5663233347786729, 1000.0f},
                                           MappingCase{"MinusInfinity", -HUGE_VAL, 20.0f},
                                           MappingCase{"PlusInfinity", HUGE_VAL, 20000.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Several queues in one block, with the ones that must be skipped: the last
// usable one decides.
struct QueuesCase {
    const char* name;
    std::function<void(ParamChanges&)> make;
    double decides;  // normalized value that wins; NaN: the default stays
};

void PrintTo(const QueuesCase& c, std::ostream* os) { *os << c.name; }

class ProcessorParamsQueues : public ::testing::TestWithParam<QueuesCase> {};

TEST_P(ProcessorParamsQueues, LastUsableQueueDecides) {
    Processor p;
    p.prepare();
    ParamChanges changes;
    GetParam().make(changes);
    run(p, 128, &changes, 7);
    float expected = std::isnan(GetParam().decides) ? 1000.0f : storedCutoff(GetParam().decides);
    EXPECT_EQ(p.stateHz(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorParamsQueues,
    ::testing::Values(
        QueuesCase{"TwoQueuesAtZero", [](ParamChanges& q) { q.add({{0, a}}); q.add({{0, b}}); }, b},
        QueuesCase{"LaterQueueInsideTheBlockWins",
                   [](ParamChanges& q) { q.add({{0, a}, {64, c}}); q.add({{0, b}}); }, 0.8},
        // Each queue's one point: the second pass still runs for the later one.
        QueuesCase{"LoneLaterPointInsideTheBlockWins", [](ParamChanges& q) { q.add({{0, a}}); q.add({{64, b}}); }, b},
        QueuesCase{"OtherParamIdCountsAsCutoff", [](ParamChanges& q) { q.add({{0, a}}, 12345); }, a},
        QueuesCase{"NullQueueSkipped", [](ParamChanges& q) { q.add({{0, a}}); q.addNull(); }, a},
        QueuesCase{"EmptyQueueSkipped", [](ParamChanges& q) { q.add({{0, a}}); q.add({}); }, a},
        QueuesCase{"FailingPointSkipped",
                   [](ParamChanges& q) {
                       q.add({{0, a}});
                       q.add({{0, b}}).failPoint = 0;
                   },
                   a},
        QueuesCase{"NaNPointSkipped", [](ParamChanges& q) { q.add({{0, a}}); q.add({{0, none}}); }, a},
        QueuesCase{"NaNAfterTheBlockSkipped", [](ParamChanges& q) { q.add({{0, a}, {10, none}}); }, a},
        QueuesCase{"OnlyNaN", [](ParamChanges& q) { q.add({{0, none}}); }, none},
        QueuesCase{"NegativeCountIgnored",
                   [](ParamChanges& q) {
                       q.add({{0, a}});
                       q.countOverride = -3;
                   },
                   none},
        QueuesCase{"NegativeOffsetNeverUsed", [](ParamChanges& q) { q.add({{-5, a}}); }, none}),
    [](const auto& info) { return std::string(info.param.name); });

// Changes arrive also while processing is switched off.
TEST(ProcessorParams, AppliedWhileInactive) {
    Processor p;
    ASSERT_EQ(p.initialize(), kResultOk);
    ParamChanges changes;
    changes.add({{0, a}, {5, b}});
    run(p, 16, &changes, 8);
    EXPECT_EQ(p.stateHz(), storedCutoff(b));
}

// A block of 0 samples (a parameter flush) runs both passes.
TEST(ProcessorParams, ZeroSampleBlockRunsBothPasses) {
    Processor p;
    p.prepare();
    ParamChanges changes;
    changes.add({{0, a}});
    MonoBlock block(0);
    p.process(block.prepare(&changes));
    EXPECT_EQ(p.stateHz(), storedCutoff(a));
}

// A loaded state reaches the engine at the next block even when the host
// sends no changes at all.
TEST(ProcessorParams, LoadedStateReachesTheEngineWithoutChanges) {
    Processor p, twin;
    p.prepare();
    twin.prepare();
    const double half = 0.5;
    ASSERT_EQ(p.setState(storedCutoff(half)), kResultOk);
    EXPECT_EQ(run(p, 256, nullptr, 9), runAt(twin, 256, half, 9));

    Processor q, twin2;
    q.prepare();
    twin2.prepare();
    ASSERT_EQ(q.setState(storedCutoff(half)), kResultOk);
    ParamChanges empty;
    EXPECT_EQ(run(q, 256, &empty, 10), runAt(twin2, 256, half, 10));
}

// A change in the same block as a load overrides the loaded value.
TEST(ProcessorParams, ChangeInTheSameBlockOverridesALoadedState) {
    Processor p;
    p.prepare();
    ASSERT_EQ(p.setState(500.0f), kResultOk);
    ParamChanges changes;
    changes.add({{0, a}});
    run(p, 32, &changes, 11);
    EXPECT_EQ(p.stateHz(), storedCutoff(a));
}
