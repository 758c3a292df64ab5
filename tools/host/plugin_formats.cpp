// The formats the host loads and how a path picks one: by the bundle's
// extension, as hosts and file managers tell bundles apart. A new format is
// one loader file defining its PluginFormat, and one line here.
#include <string>

#include "loaded_plugin.h"

extern const PluginFormat vst3Format;
extern const PluginFormat clapFormat;
#if defined(HV_HOST_LV2)
extern const PluginFormat lv2Format;
#endif

// VST 3 last: it claims whatever no other format does (bare module files too).
static const PluginFormat* const formats[] = {
    &clapFormat,
#if defined(HV_HOST_LV2)
    &lv2Format,
#endif
    &vst3Format,
};

const PluginFormat& formatOf(const std::string& path) {
    for (const PluginFormat* f : formats)
        if (f->claims(path)) return *f;
    return vst3Format;
}

std::string formatHelp() {
    std::string text;
    for (const PluginFormat* f : formats) text += std::string("      ") + f->name + ": " + f->bundleNames + "\n";
    return text;
}
