/*
 * Turns option text into parameter values and renders a signal through a plug-in with them.
 * parseSetting and parseAutomation share the same lookup, number and range steps; they yield
 * normalized values, or an error text on failure. renderMono first settles the plug-in on the
 * fixed settings, then walks the input in blocks and turns each automation lane into points
 * through Automation::valueAt. A failing plug-in call ends the render with the plug-in's own error
 * text.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Relies on points being in time order. With (0 s, 0.2) and (2 s, 0.6), t = 0.5 gives 0.2 + 0.4 *
// 0.25 = 0.3. Where two later points share a time, that instant already takes the second one's
// value, so the pair makes a jump.
double Automation::valueAt(double t) const {
    if (points.empty()) return 0;
    if (t <= points.front().first) return points.front().second;
    for (size_t i = 1; i < points.size(); i++) {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (t < b.first) {
            if (b.first <= a.first) return b.second;
            return a.second + (b.second - a.second) * (t - a.first) / (b.first - a.first);
        }
    }
    return points.back().second;
}

// The whole text must be one finite number: empty text, trailing characters as in "12x", "nan" and
// "inf" are refused.
static bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

static std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A plain value inside the parameter's range (up to rounding) as a
// normalized value.
static bool normalizedInRange(const LoadedPlugin& plugin, const PluginParameter& p, double plain, double& normalized,
                              std::string& error) {
    double lo = std::min(p.minimum, p.maximum), hi = std::max(p.minimum, p.maximum);
    // The slack scales with the range, so a limit typed in decimal is not refused for rounding:
    // for 20 .. 20000 it is 0.00002.
    double slack = 1e-9 * std::max(std::fabs(lo), std::fabs(hi));
    if (!(plain >= lo - slack && plain <= hi + slack)) {
        error = p.name + " " + numberText(plain) + (p.units.empty() ? "" : " " + p.units) +
                " is outside the parameter's range: expected " + numberText(lo) + " .. " + numberText(hi) +
                (p.units.empty() ? "" : " " + p.units);
        return false;
    }
    // A value inside the slack may convert to just beyond 0 or 1, hence the clamp.
    normalized = std::min(1.0, std::max(0.0, plugin.toNormalized(p.id, plain)));
    return true;
}

// Splits at the first '=', so a parameter name containing one cannot be addressed. The value stays
// raw text, since it may be a number or a breakpoint list.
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

bool parseSetting(const LoadedPlugin& plugin, const std::string& text, ParameterSetting& out, std::string& error) {
    std::string value;
    const PluginParameter* p = nameAndValue(plugin, text, value, error);
    if (!p) return false;
    double plain;
    if (!parseNumber(value, plain)) {
        error = "not a number: '" + value + "'";
        return false;
    }
    out.id = p->id;
    return normalizedInRange(plugin, *p, plain, out.normalized, error);
}

bool parseAutomation(const LoadedPlugin& plugin, const std::string& text, Automation& out, std::string& error) {
    std::string list;
    const PluginParameter* p = nameAndValue(plugin, text, list, error);
    if (!p) return false;
    out.id = p->id;
    out.points.clear();
    size_t start = 0;
    // The <= lets an empty list or a trailing comma through as an empty item, which then fails for
    // lack of a colon.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t colon = item.find(':');
        if (colon == std::string::npos) {
            error = "expected time:value, got '" + item + "'";
            return false;
        }
        std::string time = item.substr(0, colon);
        double scale = 1;
        // "ms" must be tested before "s", because it ends in 's' too: "2500ms" becomes 2500 *
        // 0.001 = 2.5 seconds.
        if (time.size() > 2 && time.compare(time.size() - 2, 2, "ms") == 0) {
            time.resize(time.size() - 2);
            scale = 0.001;
        } else if (!time.empty() && time.back() == 's') {
            time.pop_back();
        }
        double seconds, plain;
        if (!parseNumber(time, seconds) || seconds < 0 || !parseNumber(item.substr(colon + 1), plain)) {
            error = "bad breakpoint '" + item + "'";
            return false;
        }
        seconds *= scale;
        // Equal times pass, which is how a jump is written.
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

// in and out must be different vectors, as out is zeroed before in is read. job.blockSize must be
// positive, since the loop advances by it. Empty input still settles the plug-in and succeeds.
bool renderMono(LoadedPlugin& plugin, double rate, const RenderJob& job, const std::vector<float>& in,
                std::vector<float>& out, std::string& error) {
    std::vector<ParameterPoint> points;
    out.assign(in.size(), 0.0f);
    // NAN equals nothing, so each lane sends its value in the first block, after any fixed setting
    // for the same parameter.
    std::vector<double> lastSent(job.automations.size(), NAN);
    for (const auto& s : job.settings) points.push_back({s.id, 0, s.normalized});
    if (!plugin.settle(points)) {
        error = plugin.error();
        return false;
    }

    size_t total = in.size();
    for (size_t start = 0; start < total;) {
        int n = (int)std::min<size_t>((size_t)job.blockSize, total - start);
        points.clear();
        for (size_t a = 0; a < job.automations.size(); a++) {
            const Automation& lane = job.automations[a];
            double first = lane.valueAt((double)start / rate);
            double last = lane.valueAt((double)(start + (size_t)n - 1) / rate);
            if (first == lastSent[a] && last == first) continue;
            points.push_back({lane.id, 0, first});
            int previous = 0;
            for (const auto& bp : lane.points) {
                // Rounds up to the first sample at or after the breakpoint: 0.0101 s at 48000 Hz
                // is 484.8, so offset 485 in a block starting at 0. The test below keeps a lane's
                // offsets strictly rising and leaves the last sample to its own point.
                int offset = (int)std::ceil(bp.first * rate - (double)start);
                if (offset > previous && offset < n - 1) {
                    points.push_back({lane.id, offset, lane.valueAt((double)(start + (size_t)offset) / rate)});
                    previous = offset;
                }
            }
            // In a block of one sample the point at offset 0 is also the last.
            if (n > 1) points.push_back({lane.id, n - 1, last});
            lastSent[a] = last;
        }
        if (!plugin.process(in.data() + start, out.data() + start, n, points)) {
            error = plugin.error();
            return false;
        }
        start += (size_t)n;
        if (job.progress) job.progress((double)start / (double)total);
    }
    return true;
}
