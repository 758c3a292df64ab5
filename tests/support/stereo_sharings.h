// The ways a host may hand a stereo plug-in its four buffers: LV2 lets it
// connect any input and any output to one buffer. Each case names which of
// four buffers each port is given.
#pragma once

namespace hv_test {

struct StereoSharing {
    const char* what;
    int inLeft, outLeft, inRight, outRight;
};

inline constexpr StereoSharing stereoSharings[] = {
    {"four buffers", 0, 1, 2, 3},
    {"each channel in place", 0, 0, 2, 2},
    {"the left output on the right input", 0, 1, 1, 3},
    {"the right output on the left input", 0, 1, 2, 0},
    {"crossed", 0, 1, 1, 0},
    {"both inputs and the left output on one buffer", 0, 0, 0, 1},
    {"both inputs and the right output on one buffer", 0, 1, 0, 0},
};

}  // namespace hv_test
