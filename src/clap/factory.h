// The plug-in factory: a class for each descriptor of description.h.
#pragma once

#include "clap_abi.h"

extern const clap_plugin_factory_t clapFactory;
