// The formats the host loads and how a path picks one: by the bundle's
// extension, as hosts and file managers tell bundles apart. A new format is
// one loader file defining its PluginFormat, and one line here.
#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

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

// ------------------------------------------------------------- searching

static std::vector<std::string> splitFolders(const std::string& list) {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

static std::vector<std::string> searchFoldersOf(const PluginFormat& f) {
    const char* home = getenv("HOME");
    std::vector<std::string> folders;
    for (std::string folder : splitFolders(f.searchFolders)) {
        if (folder[0] == '~') {
            if (!home || !*home) continue;
            folder = home + folder.substr(1);
        }
        folders.push_back(folder);
    }
    const char* variable = f.pathVariable ? getenv(f.pathVariable) : nullptr;
    if (variable && *variable) {
        if (f.pathReplaces) folders.clear();
        for (const std::string& folder : splitFolders(variable)) folders.push_back(folder);
    }
    // A folder named twice is searched once, where it first stands.
    std::vector<std::string> once;
    for (const std::string& folder : folders)
        if (std::find(once.begin(), once.end(), folder) == once.end()) once.push_back(folder);
    return once;
}

std::vector<FoundBundle> findBundles() {
    std::vector<FoundBundle> found;
    for (const PluginFormat* f : formats) {
        for (const std::string& folder : searchFoldersOf(*f)) {
            DIR* dir = opendir(folder.c_str());
            if (!dir) continue;
            std::vector<std::string> names;
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                // Only a name this format claims: VST 3 takes any path
                // given to it, so in a folder its bundles are told by ".vst3".
                const std::string path = folder + "/" + name;
                const std::string vst3Suffix = ".vst3";
                const bool vst3Bundle = name.size() > vst3Suffix.size() &&
                                        name.compare(name.size() - vst3Suffix.size(), vst3Suffix.size(), vst3Suffix) == 0;
                if (&formatOf(path) == f && (f != &vst3Format || vst3Bundle)) names.push_back(path);
            }
            closedir(dir);
            std::sort(names.begin(), names.end());
            for (const std::string& path : names) found.push_back({f, path});
        }
    }
    return found;
}
