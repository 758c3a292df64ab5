// The objects a host hands to a plug-in: the host context (IHostApplication)
// and the parameter changes of one block (IParameterChanges with its
// IParamValueQueue); the memory stream for state is the one the tests use
// too (tools/hostkit/memory_stream.h). All belong to the host: the plug-in
// borrows them for a call, so their reference counts only count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vst3/vst3_abi.h"

// Identifiers as the interface methods take them.
inline const vst3::int8* iid(const vst3::Uid& uid) { return (const vst3::int8*)uid.bytes; }

// Host context given to initialize: answers getName, creates nothing.
struct HostApplication {
    vst3::IHostApplication face;
    vst3::uint32 refs;
    HostApplication();
    vst3::FUnknown* unknown() { return (vst3::FUnknown*)&face; }
};

// The points of one parameter within one block.
struct ParamValueQueue {
    vst3::IParamValueQueue face;
    vst3::uint32 refs;
    vst3::ParamID id;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
    ParamValueQueue();
};

// Every parameter change of one block. Queues are reserved up front; clear()
// empties them for the next block without freeing.
struct ParameterChanges {
    vst3::IParameterChanges face;
    vst3::uint32 refs;
    std::vector<ParamValueQueue> queues;
    int used;
    explicit ParameterChanges(int capacity = 16);
    void clear();
    // Adds a point to the parameter's queue (created on first use); points of
    // one queue must come in increasing sample offset.
    void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);
    vst3::IParameterChanges* changes() { return &face; }
};
