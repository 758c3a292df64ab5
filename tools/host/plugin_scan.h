// The plug-ins of the bundles find found, read as a host's scan reads them
// and without running any foreign code in this process: what a bundle's
// files say is read here (LV2's Turtle through lilv, a VST 3 bundle's
// moduleinfo.json); a module that must be asked (a VST 3 bundle without
// moduleinfo.json, a CLAP module) is loaded in a child process, the host
// itself run again with a hidden command, which answers through a pipe of
// its own. A child that crashes, hangs past the time allowed, writes to
// its standard output or leaks is told as the bundle's fault; its output
// never reaches this process's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "loaded_plugin.h"

struct ScannedBundle {
    const PluginFormat* format = nullptr;
    std::string path;
    std::vector<std::string> plugins;  // their names
    // What went wrong, each a phrase: "crashed while scanning: SIGSEGV".
    std::vector<std::string> faults;
    bool describesNone = false;  // read, and no plug-in there (LV2's extension bundles)
};

// Scans the bundles, at most one child per CPU this process may run on at
// a time, each child ended (with whatever it started) when it has not
// answered in `secondsAllowed`; hands each bundle to `ready` in the order
// given, as soon as it and every one before it are done.
void scanBundles(const std::vector<FoundBundle>& bundles, double secondsAllowed,
                 const std::function<void(const ScannedBundle&)>& ready);

// The hidden command of the child: `plughost <moduleScanCommand> PATH`
// loads the module, answers on descriptor 3 and ends without the exit
// handlers a foreign module may have left.
extern const char moduleScanCommand[];
[[noreturn]] void runModuleScan(const std::string& path);
