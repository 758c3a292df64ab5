// The preset-discovery factory: one provider, which declares the presets
// built into the module (one location of kind PLUGIN) and reports each
// factory preset of the core's table. clap_entry's get_factory serves it
// under both of its ids.
#pragma once

#include "clap_abi.h"

extern const clap_preset_discovery_factory_t clapPresetDiscoveryFactory;

// The one location the provider declares, with its display name; the
// presets' flags are its flags.
extern const clap_preset_discovery_location_t clapPresetLocation;
