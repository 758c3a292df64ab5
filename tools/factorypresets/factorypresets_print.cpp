// Prints the factory presets' table, one preset a line: its name, a tab,
// its Cutoff in Hz. The scripts that make or check the presets read the
// table through this rather than reading the header's text.
#include <cstdio>

#include "plugin/factory_presets.h"

int main() {
    for (const factoryPreset& preset : factoryPresets) std::printf("%s\t%.17g\n", preset.name, preset.cutoff);
    return 0;
}
