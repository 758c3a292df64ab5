// The host extensions a CLAP host offers beyond thread-check, log, params,
// state and preset-load (which the plug-in's own declarations carry), to the
// published layout: the command-line host answers them, test plug-ins call
// them. Their ids are the plug-in extensions' ids (CLAP_EXT_LATENCY, ...).
#pragma once

#include "clap/clap_abi.h"

extern "C" {
struct clap_host_latency_t {
    void(CLAP_ABI* changed)(const clap_host_t* host);
};
struct clap_host_tail_t {
    void(CLAP_ABI* changed)(const clap_host_t* host);
};
}  // extern "C"

static_assert(sizeof(clap_host_latency_t) == 8 && alignof(clap_host_latency_t) == 8, "clap_host_latency_t");
static_assert(sizeof(clap_host_tail_t) == 8 && alignof(clap_host_tail_t) == 8, "clap_host_tail_t");

// Severities of the host's log.
enum : int32_t {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
