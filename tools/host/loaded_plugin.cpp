/*
 * Searches all names in one pass before ids in a second, so a parameter titled "7" wins over id 7.
 */
#include "loaded_plugin.h"

#include "text.h"

const PluginParameter* LoadedPlugin::findParameter(const std::string& name) const {
    std::string wanted = lowerCase(name);
    for (const auto& p : parameters())
        if (lowerCase(p.name) == wanted || lowerCase(p.shortName) == wanted) return &p;
    for (const auto& p : parameters())
        if (std::to_string(p.id) == name) return &p;
    return nullptr;
}
