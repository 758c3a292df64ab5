/*
 * Turns the texts of the --set and --automate options into normalized parameter values and runs a
 * signal through a plug-in block by block. Both parsers find the parameter by name and put plain
 * values through one range check, which yields 0..1. Mono and multi-channel rendering share one
 * loop: it settles the plug-in on the fixed settings, then reads each lane's value for every block
 * and passes the resulting points to a callback that processes the audio. The parser refuses
 * breakpoints out of time order, because the binary searches during rendering depend on that
 * order.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// By bisection: a lane may hold as many breakpoints as a command line does,
// and a render asks for values at every block.
double Automation::valueAt(double t) const {
    if (points.empty()) return 0;
    if (t <= points.front().first) return points.front().second;
    // Finds the first breakpoint strictly later than t, so b.first > a.first and the division
    // below is never by zero. Of several breakpoints at one time the last wins, except at the very
    // start of the lane: with (0, 0), (1, 0.2), (1, 0.8), (2, 0.4), t = 1 gives 0.8 and t = 1.5
    // gives 0.6.
    auto after = std::upper_bound(points.begin(), points.end(), t,
                                  [](double time, const std::pair<double, double>& p) { return time < p.first; });
    if (after == points.end()) return points.back().second;
    const auto& a = *(after - 1);
    const auto& b = *after;
    return a.second + (b.second - a.second) * (t - a.first) / (b.first - a.first);
}

// A number as typed; infinities pass, for the range check to refuse with
// the range.
static bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "12abc" fails.
    return end && *end == 0 && !std::isnan(value);
}

// The shortest text that reads back as v: a refused value is shown as typed,
// not rounded onto the bound it missed.
static std::string numberText(double v) {
    char text[32];
    // Seventeen significant digits bring back any double, so the loop ends with an exact text.
    // 20000.001 prints as "20000" with 6 digits and is right at 8.
    for (int digits = 6; digits <= 17; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

// The range of a parameter as a refusal names it: "20 .. 20000 Hz". Nine
// digits: a bound the plug-in computed (19999.999999999996) reads as meant,
// and a refused value, further off than the slack, still reads apart from it.
static std::string rangeText(const PluginParameter& p) {
    char text[64];
    // The bounds may be stored in falling order, so they are sorted for display.
    std::snprintf(text, sizeof text, "%.9g .. %.9g", std::min(p.minimum, p.maximum), std::max(p.minimum, p.maximum));
    return text + (p.units.empty() ? "" : " " + p.units);
}

// Automation times reach a day at most.
static const double latestBreakpoint = 86400;

// A plain value inside the parameter's range (up to rounding) as a
// normalized value.
static bool normalizedInRange(const LoadedPlugin& plugin, const PluginParameter& p, double plain, double& normalized,
                              std::string& error) {
    double lo = std::min(p.minimum, p.maximum), hi = std::max(p.minimum, p.maximum);
    // The slack scales with the larger bound: for 20 .. 20000 it is 0.00002, so 20000.00001 passes
    // and 20000.001 is refused.
    double slack = 1e-9 * std::max(std::fabs(lo), std::fabs(hi));
    if (!(plain >= lo - slack && plain <= hi + slack)) {
        error = p.name + " " + numberText(plain) + (p.units.empty() ? "" : " " + p.units) +
                " is outside the parameter's range: expected " + rangeText(p);
        return false;
    }
    // A value let in by the slack can land just outside 0..1; the clamp brings it back.
    normalized = std::min(1.0, std::max(0.0, plugin.toNormalized(p.id, plain)));
    return true;
}

// Splits at the first '=', so the value itself may contain more of them. The pointer returned is
// the one the plug-in's lookup gave; null means `error` is set.
static const PluginParameter* nameAndValue(const LoadedPlugin& plugin, const std::string& text,
                                                std::string& value, std::string& error) {
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = "expected Name=value, got '" + text + "'";
        return nullptr;
    }
    std::string name = text.substr(0, eq);
    value = text.substr(eq + 1);
    const PluginParameter* p = plugin.findParameter(name);
    if (!p) {
        error = "the plug-in has no parameter '" + name + "'";
        return nullptr;
    }
    return p;
}

// The id is stored before the range check, so `out` counts only when this returns true.
bool parseSetting(const LoadedPlugin& plugin, const std::string& text, ParameterSetting& out, std::string& error) {
    std::string value;
    const PluginParameter* p = nameAndValue(plugin, text, value, error);
    if (!p) return false;
    double plain;
    if (!parseNumber(value, plain)) {
        error = "--set " + text + ": '" + value + "' is not a number; expected a " + p->name + " in " + rangeText(*p);
        return false;
    }
    out.id = p->id;
    return normalizedInRange(plugin, *p, plain, out.normalized, error);
}

// Earlier points in `out` are dropped, and new ones are added as they are read, so after a failure
// it may hold the first part of the list.
bool parseAutomation(const LoadedPlugin& plugin, const std::string& text, Automation& out, std::string& error) {
    std::string list;
    const PluginParameter* p = nameAndValue(plugin, text, list, error);
    if (!p) return false;
    out.id = p->id;
    out.points.clear();
    size_t start = 0;
    // The <= lets an empty list or a trailing comma produce one empty item, which is then refused
    // for its missing ':'.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t colon = item.find(':');
        const std::string expected = "; expected TIME:VALUE, TIME in s or ms from 0 to " +
                                     numberText(latestBreakpoint) + " s, VALUE in " + rangeText(*p);
        if (colon == std::string::npos) {
            error = "--automate breakpoint '" + item + "' has no ':'" + expected;
            return false;
        }
        std::string time = item.substr(0, colon);
        double scale = 1;
        // "ms" must be tested before "s", since it ends in the same letter.
        if (time.size() > 2 && time.compare(time.size() - 2, 2, "ms") == 0) {
            time.resize(time.size() - 2);
            scale = 0.001;
        } else if (!time.empty() && time.back() == 's') {
            time.pop_back();
        }
        double seconds, plain;
        // The limit applies to scaled seconds, so 2500ms is checked as 2.5. An infinite time fails
        // here too.
        if (!parseNumber(time, seconds) || !(seconds * scale >= 0 && seconds * scale <= latestBreakpoint)) {
            const bool number = parseNumber(time, seconds);
            error = "--automate breakpoint '" + item + "': the time is " +
                    (number ? "outside 0 .. " + numberText(latestBreakpoint) + " s" : "not a number") + expected;
            return false;
        }
        if (!parseNumber(item.substr(colon + 1), plain)) {
            error = "--automate breakpoint '" + item + "': the value is not a number" + expected;
            return false;
        }
        seconds *= scale;
        // Equal times are allowed and make a step: "1s:200,1s:8000" jumps at one second.
        if (!out.points.empty() && seconds < out.points.back().first) {
            error = "breakpoints must come in time order: '" + item + "'";
            return false;
        }
        double normalized;
        if (!normalizedInRange(plugin, *p, plain, normalized, error)) return false;
        out.points.emplace_back(seconds, normalized);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// The blocks of a render of `total` frames: `prepare` once, before the
// settle; `block(start, n, points)` for each block with its points.
static bool renderBlocks(LoadedPlugin& plugin, double rate, const RenderJob& job, size_t total, std::string& error,
                         const std::function<bool(size_t, int, const std::vector<ParameterPoint>&)>& block,
                         const std::function<void()>& prepare);

// `out` is zeroed before the first block is read, so it must not be the same vector as `in`.
bool renderMono(LoadedPlugin& plugin, double rate, const RenderJob& job, const std::vector<float>& in,
                std::vector<float>& out, std::string& error) {
    return renderBlocks(plugin, rate, job, in.size(), error, [&](size_t start, int n, const std::vector<ParameterPoint>& points) {
        return plugin.process(in.data() + start, out.data() + start, n, points);
    }, [&] { out.assign(in.size(), 0.0f); });
}

// The first channel sets the length. The pointer arrays are refilled for each block, to move every
// channel on to `start`.
bool renderChannels(LoadedPlugin& plugin, double rate, const RenderJob& job, const std::vector<std::vector<float>>& in,
                    std::vector<std::vector<float>>& out, std::string& error) {
    const size_t frames = in.empty() ? 0 : in[0].size();
    std::vector<const float*> inputs(in.size());
    std::vector<float*> outputs(in.size());
    return renderBlocks(plugin, rate, job, frames, error, [&](size_t start, int n, const std::vector<ParameterPoint>& points) {
        for (size_t c = 0; c < in.size(); c++) {
            inputs[c] = in[c].data() + start;
            outputs[c] = out[c].data() + start;
        }
        return plugin.processChannels(inputs.data(), outputs.data(), n, points);
    }, [&] { out.assign(in.size(), std::vector<float>(frames, 0.0f)); });
}

// With a total of 0 only the preparation and the settle run. A failed block ends the render, and
// the output of the blocks before it stays in place.
static bool renderBlocks(LoadedPlugin& plugin, double rate, const RenderJob& job, size_t total, std::string& error,
                         const std::function<bool(size_t, int, const std::vector<ParameterPoint>&)>& block,
                         const std::function<void()>& prepare) {
    std::vector<ParameterPoint> points;
    prepare();
    // NAN equals nothing, so in the first block every lane sends its opening value.
    std::vector<double> lastSent(job.automations.size(), NAN);
    for (const auto& s : job.settings) points.push_back({s.id, 0, s.normalized});
    if (!plugin.settle(points)) {
        error = plugin.error();
        return false;
    }

    for (size_t start = 0; start < total;) {
        // The last block takes what is left: 1000 frames at 512 make blocks of 512 and 488. The
        // block size must be at least 1, or `start` would not advance.
        int n = (int)std::min<size_t>((size_t)job.blockSize, total - start);
        points.clear();
        for (size_t a = 0; a < job.automations.size(); a++) {
            const Automation& lane = job.automations[a];
            double first = lane.valueAt((double)start / rate);
            double last = lane.valueAt((double)(start + (size_t)n - 1) / rate);
            if (first == lastSent[a] && last == first) continue;
            // Offsets rise within one lane and begin again at 0 for the next, so the list as a
            // whole is not sorted by offset.
            points.push_back({lane.id, 0, first});
            // Offset of the lane's latest point in this block; later breakpoints must land beyond
            // it.
            int previous = 0;
            // The breakpoints inside the block: after its first sample, before its last.
            auto inside = std::partition_point(
                lane.points.begin(), lane.points.end(),
                [&](const std::pair<double, double>& bp) { return std::ceil(bp.first * rate - (double)start) <= 0; });
            for (auto bp = inside; bp != lane.points.end(); ++bp) {
                // Rounds up to the first sample at or after the breakpoint. At 44100 Hz, a
                // breakpoint at 0.0125 s is frame 551.25, so in a block starting at 512 it lands
                // on offset 40.
                double at = std::ceil(bp->first * rate - (double)start);
                if (at >= n - 1) break;
                // When several breakpoints fall on one sample a single point is enough, because
                // its value is read from the lane at that sample's own time.
                if (at > previous) {
                    int offset = (int)at;
                    points.push_back({lane.id, offset, lane.valueAt((double)(start + (size_t)offset) / rate)});
                    previous = offset;
                }
            }
            // In a block of one frame the first sample is also the last, and the point at offset 0
            // already covers it.
            if (n > 1) points.push_back({lane.id, n - 1, last});
            lastSent[a] = last;
        }
        if (!block(start, n, points)) {
            error = plugin.error();
            return false;
        }
        // Advancing before the report makes the last share exactly 1.
        start += (size_t)n;
        if (job.progress) job.progress((double)start / (double)total);
    }
    return true;
}
