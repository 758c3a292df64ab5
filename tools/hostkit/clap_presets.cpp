// The host's side of CLAP preset discovery: the indexer and the metadata
// receiver handed to a module's providers, the walk a host makes through
// them, and the preset-load table of an instance.
#include <cstring>

#include "clap_hosting.h"

// Gives null for a null entry, a missing get_factory or a module that serves neither id, so
// index() covers all three with one null test. The table's own functions are not looked at here;
// index() checks count, get_descriptor and create before it calls them.
const clap_preset_discovery_factory_t* clapPresetDiscoveryFactoryOf(const clap_plugin_entry_t* entry) {
    if (!entry || !entry->get_factory) return nullptr;
    const void* factory = entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID);
    // Asked only when the first id gave null, so a module that answers to both is used through the
    // current id.
    if (!factory) factory = entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT);
    return (const clap_preset_discovery_factory_t*)factory;
}

// Same two-step lookup as for the factory, but per instance: get_extension takes the plug-in
// itself as its first argument. Null covers a null plug-in, a missing get_extension and an unknown
// extension alike.
const clap_plugin_preset_load_t* clapPresetLoadOf(const clap_plugin_t* plugin) {
    if (!plugin || !plugin->get_extension) return nullptr;
    const void* table = plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD);
    if (!table) table = plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD_COMPAT);
    return (const clap_plugin_preset_load_t*)table;
}

namespace {

// Building a std::string from a null pointer is undefined, so null becomes empty here. Where null
// and empty must stay distinct, the caller keeps a flag beside the text (hasName, hasKey,
// hasLocation).
std::string text(const char* s) { return s ? s : ""; }

}  // namespace

// The tables' functions, with access to the indexer's record.
struct ClapPresetIndexerCalls {
    // The constructor stores `this` in indexer_data and receiver_data, and these two overloads
    // cast it back. That is why ClapPresetIndexer cannot be copied: a copy's tables would still
    // lead to the first object.
    static ClapPresetIndexer* of(const clap_preset_discovery_indexer_t* i) { return (ClapPresetIndexer*)i->indexer_data; }
    static ClapPresetIndexer* of(const clap_preset_discovery_metadata_receiver_t* r) {
        return (ClapPresetIndexer*)r->receiver_data;
    }

    // An indexer call: allowed from the provider's init on.
    static ClapPresetIndexer* declaring(const clap_preset_discovery_indexer_t* i, const char* function) {
        ClapPresetIndexer* self = of(i);
        // index() holds `creating` true just around factory->create. The early call is noted but
        // still carried out, so what it declares is counted or stored like the rest.
        if (self->creating)
            self->violation(std::string("indexer ") + function + " during create (the indexer is called from init on)");
        return self;
    }

    static bool CLAP_ABI declareFiletype(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* t) {
        ClapPresetIndexer* self = declaring(i, "declare_filetype");
        // A null file type or one without a name is refused without a violation; accepted ones are
        // only counted, their contents are not kept.
        if (!t || !t->name) return false;
        self->fileTypes++;
        return true;
    }
    // Each check returns before the next one reads further, so `l` and its name are known to be
    // there from the kind test on. What reaches the list is either a FILE location with a path or
    // a PLUGIN location without one.
    static bool CLAP_ABI declareLocation(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
        ClapPresetIndexer* self = declaring(i, "declare_location");
        if (!l || !l->name) {
            self->violation("declare_location without a location or its name");
            return false;
        }
        if (l->kind != CLAP_PRESET_DISCOVERY_LOCATION_FILE && l->kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
            self->violation("declare_location of kind " + std::to_string(l->kind) + ", neither FILE nor PLUGIN");
            return false;
        }
        if (l->kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && l->location) {
            self->violation("declare_location of kind PLUGIN with a path (" + text(l->location) + "); it must be null");
            return false;
        }
        if (l->kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && !l->location) {
            self->violation("declare_location of kind FILE without a path");
            return false;
        }
        // The strings are copied, so the record does not depend on how long the provider keeps its
        // own.
        ClapPresetLocation where;
        where.flags = l->flags;
        where.kind = l->kind;
        where.name = l->name;
        where.hasLocation = l->location != nullptr;
        where.location = text(l->location);
        // Appended at the end: index() tells one provider's locations from those of earlier
        // providers by their position in this list.
        self->locations.push_back(where);
        return true;
    }
    static bool CLAP_ABI declareSoundpack(const clap_preset_discovery_indexer_t* i,
                                          const clap_preset_discovery_soundpack_t* p) {
        ClapPresetIndexer* self = declaring(i, "declare_soundpack");
        if (!p || !p->id) return false;
        self->soundpacks++;
        return true;
    }
    // This host offers no indexer extensions, so the answer is null for every id; going through
    // declaring() still catches a call made during create.
    static const void* CLAP_ABI indexerExtension(const clap_preset_discovery_indexer_t* i, const char*) {
        declaring(i, "get_extension");
        return nullptr;
    }

    // A receiver call: inside get_metadata.
    static ClapPresetIndexer* receiving(const clap_preset_discovery_metadata_receiver_t* r, const char* function) {
        ClapPresetIndexer* self = of(r);
        // reporting_ is true only between the two reportingFor() calls around get_metadata. The
        // call goes on after the violation, so a metadata call that also passes through current()
        // out of turn leaves two messages, one from each check.
        if (!self->reporting_)
            self->violation(std::string("receiver ") + function + " outside get_metadata");
        return self;
    }

    static void CLAP_ABI onError(const clap_preset_discovery_metadata_receiver_t* r, int32_t osError, const char* message) {
        ClapPresetIndexer* self = receiving(r, "on_error");
        // The OS error is added only when it is not zero: "cannot read" with 2 is stored as
        // "cannot read (OS error 2)", with 0 as "cannot read".
        self->errors.push_back(text(message) + (osError ? " (OS error " + std::to_string(osError) + ")" : ""));
    }
    static bool CLAP_ABI beginPreset(const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
        ClapPresetIndexer* self = receiving(r, "begin_preset");
        // The limit counts all presets stored so far, over every provider and location. With
        // stopAt 2 the first two are taken and the third gets false; 0 refuses the first one, and
        // a negative value sets no limit.
        if (self->stopAt >= 0 && (int)self->presets.size() >= self->stopAt) return false;
        // A preset that breaks this rule is still stored, with hasName or hasKey false, so the
        // index shows what the provider really reported.
        if (self->where_.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && (!name || !key))
            self->violation("begin_preset without a name or a load key in a PLUGIN location (both are mandatory there)");
        ClapIndexedPreset preset;
        preset.providerId = self->providerId_;
        preset.where = self->where_;
        // Starts from the location's flags; setFlags() replaces them if the provider gives the
        // preset its own.
        preset.flags = self->where_.flags;
        preset.hasName = name != nullptr;
        preset.name = text(name);
        preset.hasKey = key != nullptr;
        preset.key = text(key);
        self->presets.push_back(preset);
        return true;
    }
    // The position check in current() comes first, so a call with no preset to attach to is
    // reported as such and the id is not looked at.
    static void CLAP_ABI addPluginId(const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
        ClapIndexedPreset* p = receiving(r, "add_plugin_id")->current("add_plugin_id");
        if (!p) return;
        if (!id || !id->abi || !id->id) {
            of(r)->violation("add_plugin_id without an abi or an id");
            return;
        }
        p->pluginIds.emplace_back(id->abi, id->id);
    }
    // The soundpack id is not stored. The call is only checked for its place: inside get_metadata
    // and after a begin_preset.
    static void CLAP_ABI setSoundpackId(const clap_preset_discovery_metadata_receiver_t* r, const char*) {
        receiving(r, "set_soundpack_id")->current("set_soundpack_id");
    }
    static void CLAP_ABI setFlags(const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
        if (ClapIndexedPreset* p = receiving(r, "set_flags")->current("set_flags")) {
            // Marks the flags as the preset's own, since equal values alone would not show whether
            // they were set or taken from the location. A second call overwrites the first; flags
            // are not OR-ed.
            p->flagsSet = true;
            p->flags = flags;
        }
    }
    static void CLAP_ABI addCreator(const clap_preset_discovery_metadata_receiver_t* r, const char* creator) {
        // Creators add up over several calls, in order; a null creator is kept as an empty entry.
        if (ClapIndexedPreset* p = receiving(r, "add_creator")->current("add_creator")) p->creators.push_back(text(creator));
    }
    // Unlike creators and features, a later description replaces the earlier one.
    static void CLAP_ABI setDescription(const clap_preset_discovery_metadata_receiver_t* r, const char* description) {
        if (ClapIndexedPreset* p = receiving(r, "set_description")->current("set_description"))
            p->description = text(description);
    }
    // Checked for its place only; the times are dropped.
    static void CLAP_ABI setTimestamps(const clap_preset_discovery_metadata_receiver_t* r, clap_timestamp, clap_timestamp) {
        receiving(r, "set_timestamps")->current("set_timestamps");
    }
    static void CLAP_ABI addFeature(const clap_preset_discovery_metadata_receiver_t* r, const char* feature) {
        if (ClapIndexedPreset* p = receiving(r, "add_feature")->current("add_feature")) p->features.push_back(text(feature));
    }
    // Checked for its place only, as with the timestamps; key and value are dropped.
    static void CLAP_ABI addExtraInfo(const clap_preset_discovery_metadata_receiver_t* r, const char*, const char*) {
        receiving(r, "add_extra_info")->current("add_extra_info");
    }
};

ClapPresetIndexer::ClapPresetIndexer() {
    using C = ClapPresetIndexerCalls;
    indexer.clap_version = CLAP_VERSION_INIT;
    indexer.name = "hv hostkit indexer";
    indexer.vendor = "Kelvaron";
    indexer.url = "";
    indexer.version = "1.0";
    // Every table function finds its object through this pointer, so the indexer must stay at its
    // address as long as a provider may call it.
    indexer.indexer_data = this;
    indexer.declare_filetype = C::declareFiletype;
    indexer.declare_location = C::declareLocation;
    indexer.declare_soundpack = C::declareSoundpack;
    indexer.get_extension = C::indexerExtension;
    receiver.receiver_data = this;
    receiver.on_error = C::onError;
    receiver.begin_preset = C::beginPreset;
    receiver.add_plugin_id = C::addPluginId;
    receiver.set_soundpack_id = C::setSoundpackId;
    receiver.set_flags = C::setFlags;
    receiver.add_creator = C::addCreator;
    receiver.set_description = C::setDescription;
    receiver.set_timestamps = C::setTimestamps;
    receiver.add_feature = C::addFeature;
    receiver.add_extra_info = C::addExtraInfo;
}

// A non-null `where` opens the reporting window and null closes it. The location is copied, so
// current() and beginPreset() do not depend on the caller's object.
void ClapPresetIndexer::reportingFor(const std::string& providerId, const ClapPresetLocation* where) {
    reporting_ = where != nullptr;
    providerId_ = providerId;
    where_ = where ? *where : ClapPresetLocation{};
}

// Compares the last stored preset with the provider id, kind and path now being reported. Metadata
// sent before this provider's first preset therefore gives null and a violation instead of
// changing another provider's record. The pointer leads into `presets` and holds only until the
// next begin_preset, which may move the vector's elements.
ClapIndexedPreset* ClapPresetIndexer::current(const char* function) {
    // Only the presets of this get_metadata call: the last one begun in it.
    if (presets.empty() || !reporting_ || presets.back().providerId != providerId_ ||
        presets.back().where.kind != where_.kind || presets.back().where.location != where_.location) {
        violation(std::string(function) + " before any begin_preset");
        return nullptr;
    }
    return &presets.back();
}

// Results are appended to what the object already holds; nothing is cleared first. When a step
// fails, the locations and presets gathered up to then stay in place.
bool ClapPresetIndexer::index(const clap_plugin_entry_t* entry, std::string& error) {
    const clap_preset_discovery_factory_t* factory = clapPresetDiscoveryFactoryOf(entry);
    if (!factory || !factory->count || !factory->get_descriptor || !factory->create) {
        error = "the module serves no preset-discovery factory (get_factory(\"" CLAP_PRESET_DISCOVERY_FACTORY_ID
                "\") gave none)";
        return false;
    }
    const uint32_t count = factory->count(factory);
    for (uint32_t index = 0; index < count; index++) {
        const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, index);
        if (!d || !d->id) {
            error = "the preset-discovery factory gives no descriptor (or one without an id) for provider " +
                    std::to_string(index);
            return false;
        }
        const std::string id = d->id;
        creating = true;
        const clap_preset_discovery_provider_t* provider = factory->create(factory, &indexer, d->id);
        creating = false;
        if (!provider) {
            error = "the preset-discovery factory refused to create provider " + id;
            return false;
        }
        // Marks where this provider's declarations begin. If the first provider declared two
        // locations and the second declares one, this is 2 for the second, and the range taken
        // below holds only the third entry.
        const size_t declaredBefore = locations.size();
        const bool initialized = provider->init(provider);
        if (!initialized) {
            // A provider that was created is destroyed even when its init fails; only a refused
            // create leaves nothing to destroy.
            provider->destroy(provider);
            error = "preset provider " + id + " refused init";
            return false;
        }
        // A copy, because a provider may declare further locations from within get_metadata, and a
        // growing `locations` would invalidate references into it.
        const std::vector<ClapPresetLocation> declared(locations.begin() + (long)declaredBefore, locations.end());
        bool ok = true;
        for (const ClapPresetLocation& where : declared) {
            // A FILE location would be crawled for its files; this host reads
            // only the presets built into a plug-in.
            if (where.kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) continue;
            reportingFor(id, &where);
            // The call stands before `&& ok`, so the remaining locations are still read after one
            // has failed. The path is null because only PLUGIN locations get this far.
            ok = provider->get_metadata(provider, where.kind, nullptr, &receiver) && ok;
            reportingFor(id, nullptr);
            if (!ok) error = "preset provider " + id + " failed to report the presets of \"" + where.name + "\"";
        }
        // Destroyed before the result is looked at, so a failed report does not leave the provider
        // behind; only then does the walk stop, ahead of the next provider.
        provider->destroy(provider);
        if (!ok) return false;
    }
    return true;
}
