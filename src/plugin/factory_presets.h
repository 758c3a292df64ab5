// The factory presets: a name and a Cutoff each, the one table from which
// every format's presets are made (the .vstpreset files by
// tools/make-factory-presets.sh, the LV2 presets by the Turtle generator);
// scripts read it through tools/factorypresets. A first-order lowpass
// falls gently (6 dB per octave): each setting is heard as a colour rather
// than a cut.
#pragma once

struct factoryPreset {
    const char* name;
    double cutoff;  // Hz, a whole number inside the Cutoff's range
};

inline constexpr factoryPreset factoryPresets[] = {
    {"Soften Highs", 8000},     // takes the edge off bright cymbals and harsh synths
    {"Warm Tape", 3500},        // the rounded top of an old tape machine
    {"Old Radio", 1200},        // a small speaker, voices up front
    {"Through the Wall", 200},  // the party next door
};
inline constexpr int factoryPresetCount = sizeof factoryPresets / sizeof factoryPresets[0];
