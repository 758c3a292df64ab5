// Offline rendering of a mono (or stereo) signal through a plug-in instance, with fixed
// parameter values and timed automation delivered as a DAW delivers them:
// parameter queues whose points lie inside the blocks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "loaded_plugin.h"

// `--set Name=plain`: a fixed value from the start.
struct ParameterSetting {
    uint32_t id = 0;
    double normalized = 0;
};

// `--automate Name=t:plain,t:plain,...`: breakpoints in time order. Between
// two breakpoints the value moves linearly in normalized units (for a
// logarithmic parameter that is an exponential glide in Hz, as a DAW's
// automation lane draws it); before the first and after the last it holds.
struct Automation {
    uint32_t id = 0;
    std::vector<std::pair<double, double>> points;  // seconds, normalized
    double valueAt(double seconds) const;
};

// Parses `Name=value` against the instance's parameters (plain units).
// False with `error` set when the name is unknown or the value is no number
// or lies outside the parameter's plain range.
bool parseSetting(const LoadedPlugin& plugin, const std::string& text, ParameterSetting& out, std::string& error);
// Parses `Name=0s:200,1.5s:8000,2500ms:100` (times in s or ms; a bare number
// is seconds) into normalized breakpoints; values as for parseSetting.
bool parseAutomation(const LoadedPlugin& plugin, const std::string& text, Automation& out, std::string& error);

struct RenderJob {
    int blockSize = 512;
    std::vector<ParameterSetting> settings;
    std::vector<Automation> automations;
    // Called after each block with the share done, 0..1.
    std::function<void(double)> progress;
};

// Processes `in` block by block (the instance must be activated at `rate`).
// Fixed settings (and a state loaded before) reach the plug-in before the
// first sample (LoadedPlugin::settle), so it starts settled on them, as in a
// DAW where values set while stopped have long settled when playback starts.
// For an automated parameter each block that moves carries a point at
// offset 0 (the value at the block's start), one at every breakpoint inside
// the block and one at the block's last sample.
bool renderMono(LoadedPlugin& plugin, double rate, const RenderJob& job, const std::vector<float>& in,
                std::vector<float>& out, std::string& error);
// The same for every channel at once, one signal per channel of the
// plug-in's main input and output (in.size() == plugin.channels()), all of
// the same length.
bool renderChannels(LoadedPlugin& plugin, double rate, const RenderJob& job, const std::vector<std::vector<float>>& in,
                    std::vector<std::vector<float>>& out, std::string& error);
