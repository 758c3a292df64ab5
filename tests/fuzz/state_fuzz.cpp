// Fuzz target: the processor's setState and the controller's
// setComponentState, with the host stream's behaviour fuzzed as well.
//
// Every call is judged against a reference reader that replays the same
// scripted stream: the plug-in must accept exactly the states the rules
// accept (the processor exactly 4 bytes, the controller at least 4, neither
// a NaN) and store the clamped value; a rejected state must change no value
// of the plug-in. For the processor that is checked against a twin that
// never saw the state: the same getState bytes and, after one more block,
// the same output bits. For the controller, getParamNormalized is the same
// before and after.
//
// Input: [target selector] [prior state: flag, float] [content length: u16]
// [content] [script: the rest, one decision byte per stream call].
#include <math.h>
#include <string.h>

#include <vector>

#include "fuzz_host.h"
#include "host_doubles.h"
#include "memory_stream.h"

using namespace vst3;
using namespace hv_test;

namespace {

constexpr int blockLength = 64;
constexpr int32 maxBlock = 8192;  // what the processors are set up for

// One block of a fixed test signal through the processor; returns its output.
std::vector<float> runBlock(Processor& p) {
    MonoBlock block(blockLength);
    for (int i = 0; i < blockLength; i++) block.in[(size_t)i] = (float)((i * 37) % 17 - 8) / 8.0f;
    p.audio->vtbl->process(p.audio, block.prepare());
    return std::vector<float>(block.out.begin(), block.out.begin() + blockLength);
}

// The state read, written from the rules the plug-in follows: seek to the
// end, tell the length, seek to the start; then, for a length the reader
// takes (exactly 4, or with longerAllowed at least 4), one read of 4 bytes
// whose count decides alone, and for a longer state a seek to the end. True
// with the 4 bytes when they came through; the stream's call log shows what
// the reader did.
bool referenceStateRead(MemoryStream& s, bool longerAllowed, std::vector<uint8_t>& bytes) {
    bytes.clear();
    IBStream* stream = s.stream();
    if (stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return false;
    int64 length = 0;
    if (stream->vtbl->tell(stream, &length) != kResultOk) return false;
    if (stream->vtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return false;
    if (longerAllowed ? length < 4 : length != 4) return false;
    bytes.resize(4);
    int32 got = 0;
    stream->vtbl->read(stream, bytes.data(), 4, &got);
    if (got != 4) return false;
    if (length > 4) stream->vtbl->seek(stream, 0, kIBSeekEnd, nullptr);
    return true;
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What the stream delivered, the way the plug-in should have seen it.
struct Expected {
    bool readOk;
    std::vector<uint8_t> bytes;
    std::string calls;
    float value() const {
        float v;
        memcpy(&v, bytes.data(), sizeof v);
        return v;
    }
};

Expected expectFrom(const MemoryStream& stream, bool longerAllowed) {
    MemoryStream copy(stream);
    Expected e;
    e.readOk = referenceStateRead(copy, longerAllowed, e.bytes);
    e.calls = copy.calls;
    return e;
}

// The plug-in's calls must be the reference reader's, whatever length the
// stream claims.
void checkCalls(const Expected& e, const std::string& calls, const char* who) {
    FUZZ_CHECK(calls == e.calls, "%s: stream calls %s, expected %s", who, calls.c_str(), e.calls.c_str());
}

void fuzzProcessor(float prior, bool withPrior, const MemoryStream& stream) {
    Processor subject(moduleFactory()), twin(moduleFactory());
    subject.prepare(48000.0, maxBlock);
    twin.prepare(48000.0, maxBlock);
    if (withPrior) {
        subject.setState(prior);
        twin.setState(prior);
        runBlock(subject);
        runBlock(twin);
    }
    const std::vector<uint8_t> before = subject.stateBytes();

    const Expected e = expectFrom(stream, false);
    MemoryStream used(stream);
    const tresult result = subject.component->vtbl->setState(subject.component, used.stream());
    checkCalls(e, used.calls, "setState");

    const bool accept = e.readOk && !isnan(e.value());
    FUZZ_CHECK(result == (accept ? kResultOk : kResultFalse), "setState returned %d, expected %s", (int)result,
               accept ? "kResultOk" : "kResultFalse");

    const std::vector<uint8_t> after = subject.stateBytes();
    FUZZ_CHECK(after.size() == 4, "getState after setState wrote %zu bytes", after.size());
    if (accept) {
        float stored;
        memcpy(&stored, after.data(), sizeof stored);
        const float expected = (float)clampCutoff((double)e.value());
        FUZZ_CHECK(sameBits(stored, expected), "setState(%g) stored %g, expected %g", (double)e.value(),
                   (double)stored, (double)expected);
        twin.setState(expected);
    } else {
        FUZZ_CHECK(after == before, "a rejected setState changed the saved state");
    }
    FUZZ_CHECK(after == twin.stateBytes(), "the saved state differs from the twin's");
    FUZZ_CHECK(sameSamples(runBlock(subject), runBlock(twin)), "%s setState changed the audio",
               accept ? "an accepted" : "a rejected");
    tally(accept ? "processor-states-accepted-and-stored" : "processor-states-rejected-nothing-changed");
    twin.terminate();
    subject.terminate();
}

void fuzzController(float prior, bool withPrior, const MemoryStream& stream) {
    Controller c(moduleFactory());
    FUZZ_CHECK(c.initialize() == kResultOk, "controller initialize");
    IEditController* edit = c.edit;
    if (withPrior) {
        MemoryStream priorState(floatBytes(prior));
        edit->vtbl->setComponentState(edit, priorState.stream());
    }
    const ParamValue before = edit->vtbl->getParamNormalized(edit, cutoffId);

    const Expected e = expectFrom(stream, true);
    MemoryStream used(stream);
    const tresult result = edit->vtbl->setComponentState(edit, used.stream());
    checkCalls(e, used.calls, "setComponentState");

    const bool accept = e.readOk && !isnan(e.value());
    FUZZ_CHECK(result == (accept ? kResultOk : kResultFalse), "setComponentState returned %d, expected %s",
               (int)result, accept ? "kResultOk" : "kResultFalse");

    const ParamValue after = edit->vtbl->getParamNormalized(edit, cutoffId);
    if (accept) {
        const double hz = clampCutoff((double)e.value());
        const ParamValue expected = edit->vtbl->plainParamToNormalized(edit, cutoffId, hz);
        FUZZ_CHECK(sameBits(after, expected), "setComponentState(%g) gave normalized %.17g, expected %.17g",
                   (double)e.value(), after, expected);
    } else {
        FUZZ_CHECK(sameBits(after, before), "a rejected setComponentState changed the value");
    }
    tally(accept ? "controller-states-accepted-and-stored" : "controller-states-rejected-nothing-changed");
    c.terminate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t target = in.byte();
    const bool withPrior = in.flag();
    const float prior = in.rawFloat();
    std::vector<uint8_t> content(in.u16() % 4100);
    content.resize(in.take(content.data(), content.size()));
    std::vector<uint8_t> script(in.left());
    in.take(script.data(), script.size());

    const MemoryStream stream = MemoryStream::scriptedBy(content, script);
    if (target % 3 != 1) fuzzProcessor(prior, withPrior, stream);
    if (target % 3 != 0) fuzzController(prior, withPrior, stream);
    return 0;
}
