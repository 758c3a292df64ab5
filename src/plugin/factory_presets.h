// The factory presets: a name, a key and a Cutoff each, the one table from
// which every format's presets are made (the .vstpreset files by
// tools/make-factory-presets.sh, the LV2 presets by the Turtle generator,
// the CLAP presets by the module's preset provider); scripts read it through
// tools/factorypresets. A first-order lowpass falls gently (6 dB per
// octave): each setting is heard as a colour rather than a cut.
#pragma once

struct factoryPreset {
    const char* name;
    // What a host keeps to find the preset again (a CLAP load key, in its
    // preset index and in songs): it never changes once shipped, whatever
    // becomes of the name. Lowercase letters, digits and '-'.
    const char* key;
    double cutoff;  // Hz, a whole number inside the Cutoff's range
};

inline constexpr factoryPreset factoryPresets[] = {
    {"Soften Highs", "soften-highs", 8000},          // takes the edge off bright cymbals and harsh synths
    {"Warm Tape", "warm-tape", 3500},                // the rounded top of an old tape machine
    {"Old Radio", "old-radio", 1200},                // a small speaker, voices up front
    {"Through the Wall", "through-the-wall", 200},  // the party next door
};
inline constexpr int factoryPresetCount = sizeof factoryPresets / sizeof factoryPresets[0];

// Any thread: the preset whose key is `key`, byte for byte; null for none
// (and for a null key).
inline const factoryPreset* factoryPresetOfKey(const char* key) {
    if (!key) return nullptr;
    for (const factoryPreset& preset : factoryPresets) {
        const char* a = preset.key;
        const char* b = key;
        while (*a && *a == *b) a++, b++;
        if (*a == *b) return &preset;
    }
    return nullptr;
}

namespace factory_presets_detail {

constexpr bool keyIsPlain(const char* key) {
    if (!*key) return false;
    for (; *key; key++)
        if (!((*key >= 'a' && *key <= 'z') || (*key >= '0' && *key <= '9') || *key == '-')) return false;
    return true;
}

constexpr bool sameText(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

constexpr bool keysPlainAndApart() {
    for (int i = 0; i < factoryPresetCount; i++) {
        if (!keyIsPlain(factoryPresets[i].key)) return false;
        for (int j = 0; j < i; j++)
            if (sameText(factoryPresets[i].key, factoryPresets[j].key)) return false;
    }
    return true;
}

}  // namespace factory_presets_detail

static_assert(factory_presets_detail::keysPlainAndApart(), "each preset's key is its own, of plain characters");
