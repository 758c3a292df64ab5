// The window onto the module's lifetime globals that both test copies of its
// lifetime code export (lifetime_probe.cpp on Linux, windows_probe.cpp on
// Windows): probeRefs, probeBindir, probeDatadir and probeLiveBlocks, the
// heap blocks the module holds. Each probe's own allocation wrappers count a
// block up; the shared free wrapper counts it down.
#pragma once

namespace hv_test {

extern int liveBlocks;

}  // namespace hv_test
