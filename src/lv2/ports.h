// The plug-in's LV2 ports, by index: the mono audio input and output, then
// one control input per parameter of the core's table (symbol, name, unit,
// range, default and law come from there). The module and the Turtle
// generator both read this.
#pragma once

#include <stdint.h>

#include "../plugin/parameters.h"

enum : uint32_t {
    lv2PortInput = 0,
    lv2PortOutput = 1,
    lv2PortFirstControl = 2,
    lv2PortCount = lv2PortFirstControl + parameterCount,
};
enum : uint32_t { lv2PortCutoff = lv2PortFirstControl + parameterIndexCutoff };

enum lv2PortKind : uint8_t { lv2AudioIn, lv2AudioOut, lv2ControlIn };

struct lv2Port {
    lv2PortKind kind;
    const char* symbol;
    const char* name;
    int parameter;  // the core's parameter index of a control port, else -1
};

inline constexpr lv2Port lv2Ports[lv2PortCount] = {
    {lv2AudioIn, "in", "Input", -1},
    {lv2AudioOut, "out", "Output", -1},
    {lv2ControlIn, parameterIdentities[parameterIndexCutoff].symbol,
     parameterIdentities[parameterIndexCutoff].name,
     parameterIndexCutoff},
};
static_assert(parameterCount == 1, "one control port per parameter above");
