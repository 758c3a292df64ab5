// One instance of the built plug-in behind one format's face (VST 3, CLAP,
// LV2), driven as that format's host drives it, through a few operations
// every format has in some form: activate at a rate, restore a saved state,
// hand a value at a block's start, play a block. A test of behaviour the
// formats share runs one table of cases through each face and expects the
// same result from each; where a format has no form of an operation (LV2
// keeps its state in its control port and answers no load), the face says
// so and the case holds what that format has.
//
// The adapters are small and header-only, over the tests' hosts of each
// format (face_vst3.h, face_clap.h, face_lv2.h); only their public
// interfaces are used.
#pragma once

#include <stdint.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hv_test {

// A value from a host, in each format's terms: the plain value a CLAP event
// or an LV2 control carries, and the normalized value a VST 3 host sends for
// the same mistake.
struct HostValue {
    double plain;
    double normalized;
};

// The plug-in's answer to a restored state, where the format has one.
enum class Answer { accepted, refused, none };

struct Face {
    virtual ~Face() = default;
    virtual const char* name() const = 0;

    // Main thread: activates at the rate (deactivating first when active);
    // false when the format's call refuses it. A VST 3 processor answers
    // kResultOk whatever the rate and plays silence at one it refuses.
    virtual bool activate(double rate) = 0;
    virtual void deactivate() = 0;

    // Main thread, between blocks or before activation: a saved state given
    // back. LV2's saved state is its control port's value, which the host
    // sets again: the 4 bytes' float becomes the control (only 4-byte states
    // apply to it, see holdsState), and there is no answer.
    virtual bool holdsState(const std::vector<uint8_t>&) const { return true; }
    virtual Answer restore(const std::vector<uint8_t>& state) = 0;
    // The state as the plug-in saves it now; none for LV2 (the host keeps
    // its control's value itself).
    virtual std::optional<std::vector<uint8_t>> saved() = 0;

    // A state through a host stream that gives all of `state` at its first
    // read, reports `extra` bytes more than it gave, and reports its end at
    // every read after. None for a format without a state stream.
    virtual std::optional<Answer> restoreOverClaimed(const std::vector<uint8_t>& state, int64_t extra) = 0;

    // The value the next block gets at its first sample.
    virtual void valueAtNextBlock(HostValue value) = 0;

    // Audio thread: one block, one input channel and one output channel.
    virtual void play(const float* in, float* out, uint32_t frames) = 0;

    // Audio thread: one block through the one audio port (bus) each way,
    // with these channel pointers, any of them null; false for a format
    // whose ports hold one channel each (LV2).
    virtual bool playChannels(const std::vector<float*>& ins, const std::vector<float*>& outs, uint32_t frames) = 0;
    // Whether an output channel beyond the first, inside that port, is
    // silenced (CLAP) or left as the host gave it (VST 3).
    virtual bool silencesExtraOutputChannels() const = 0;
};

typedef std::unique_ptr<Face> (*FaceMaker)();

struct FaceEntry {
    std::string name;
    FaceMaker make;
};

inline void PrintTo(const FaceEntry& face, std::ostream* os) { *os << face.name; }
inline std::ostream& operator<<(std::ostream& os, Answer answer) {
    return os << (answer == Answer::accepted ? "accepted" : answer == Answer::refused ? "refused" : "no answer");
}

// The faces this build has modules for (defined by the test binary that
// links the adapters).
const std::vector<FaceEntry>& facesUnderTest();

}  // namespace hv_test
