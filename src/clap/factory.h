// The plug-in factory: one class, the descriptor of description.h.
#pragma once

#include "clap_abi.h"

extern const clap_plugin_factory_t clapFactory;
