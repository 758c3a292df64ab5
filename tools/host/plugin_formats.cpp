// The formats the host loads and how a path picks one: by the bundle's
// extension, as hosts and file managers tell bundles apart. A new format is
// one loader file defining its PluginFormat, and one line here.
#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loaded_plugin.h"
#include "paths.h"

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

// The bundles of format `f` in `folder`, sorted, and where the format's
// hosts search subfolders too (CLAP), those of every subfolder that is no
// bundle, after the folder's own. A folder reached twice (a link) is
// searched once.
static void findIn(const PluginFormat* f, const std::string& folder, std::vector<std::string>& visited,
                   std::vector<FoundBundle>& found) {
    char* real = realpath(folder.c_str(), nullptr);
    if (!real) return;
    const std::string canonical = real;
    std::free(real);
    if (std::find(visited.begin(), visited.end(), canonical) != visited.end()) return;
    visited.push_back(canonical);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const bool subfolders = f == &clapFormat;
    std::vector<std::string> names, below;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Only a name this format claims: VST 3 takes any path
        // given to it, so in a folder its bundles are told by ".vst3".
        const std::string path = folder + "/" + name;
        const bool vst3Bundle = hasExtension(name, ".vst3");
        if (&formatOf(path) == f && (f != &vst3Format || vst3Bundle))
            names.push_back(path);
        else if (subfolders && isFolder(path))
            below.push_back(path);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::sort(below.begin(), below.end());
    for (const std::string& path : names) found.push_back({f, path});
    for (const std::string& path : below) findIn(f, path, visited, found);
}

std::vector<FoundBundle> findBundles() {
    std::vector<FoundBundle> found;
    for (const PluginFormat* f : formats) {
        std::vector<std::string> visited;
        for (const std::string& folder : searchFoldersOf(*f)) findIn(f, folder, visited, found);
    }
    return found;
}
