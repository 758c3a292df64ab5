// The plug-ins' LV2 ports, by index: the mono plug-in's audio input and
// output, then one control input per parameter of the core's table (symbol,
// name, unit, range, default and law come from there); the stereo
// variant's are the same three as its left channel, then the right
// channel's input and output. So the control has one index in both. The
// module and the Turtle generator both read this.
#pragma once

#include <stdint.h>

#include "../plugin/description.h"
#include "../plugin/parameters.h"

enum : uint32_t {
    lv2PortInput = 0,
    lv2PortOutput = 1,
    lv2PortFirstControl = 2,
    lv2PortCount = lv2PortFirstControl + parameterCount,
    lv2PortInputRight = lv2PortCount,
    lv2PortOutputRight = lv2PortCount + 1,
    lv2StereoPortCount = lv2PortCount + 2,
};
enum : uint32_t { lv2PortCutoff = lv2PortFirstControl + parameterIndexCutoff };

enum lv2PortKind : uint8_t { lv2AudioIn, lv2AudioOut, lv2ControlIn };
// The channel an audio port carries in its stereo group; mono for the rest.
enum lv2PortChannel : uint8_t { lv2ChannelMono, lv2ChannelLeft, lv2ChannelRight };

struct lv2Port {
    lv2PortKind kind;
    const char* symbol;
    const char* name;
    int parameter;  // the core's parameter index of a control port, else -1
    lv2PortChannel channel;
};

#define lv2CutoffPort                                                                                  \
    {lv2ControlIn, parameterIdentities[parameterIndexCutoff].symbol, parameterIdentities[parameterIndexCutoff].name, \
     parameterIndexCutoff, lv2ChannelMono}

inline constexpr lv2Port lv2Ports[lv2PortCount] = {
    {lv2AudioIn, "in", dataAudioInputName, -1, lv2ChannelMono},
    {lv2AudioOut, "out", dataAudioOutputName, -1, lv2ChannelMono},
    lv2CutoffPort,
};

inline constexpr lv2Port lv2StereoPorts[lv2StereoPortCount] = {
    {lv2AudioIn, "in_l", dataAudioInputName dataAudioLeftSuffix, -1, lv2ChannelLeft},
    {lv2AudioOut, "out_l", dataAudioOutputName dataAudioLeftSuffix, -1, lv2ChannelLeft},
    lv2CutoffPort,
    {lv2AudioIn, "in_r", dataAudioInputName dataAudioRightSuffix, -1, lv2ChannelRight},
    {lv2AudioOut, "out_r", dataAudioOutputName dataAudioRightSuffix, -1, lv2ChannelRight},
};
#undef lv2CutoffPort
static_assert(parameterCount == 1, "one control port per parameter above");

// The ports of a variant of the core's table (pluginVariants).
struct lv2PortTable {
    const lv2Port* ports;
    uint32_t count;
};
inline constexpr lv2PortTable lv2PortsOf(int variant) {
    return variant == variantStereo ? lv2PortTable{lv2StereoPorts, lv2StereoPortCount}
                                    : lv2PortTable{lv2Ports, lv2PortCount};
}
