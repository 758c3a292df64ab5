// The magnitude response of a plug-in, measured with sine bursts, and its
// picture as SVG.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render.h"

struct ResponsePoint {
    double hz;
    double db;  // output amplitude over input amplitude at hz
};

// For each frequency (log-spaced, `perOctave` points from 20 Hz to 20 kHz or
// 0.45 x rate): applies the settings and reactivates the plug-in (its memory
// cleared), plays a sine of amplitude 0.5 for a settling time and then over a
// whole number of periods, and compares the output's component at that
// frequency (a single-bin DFT, so harmonics and noise do not count) with the
// input's. The instance must be activated at `rate`.
//
// The reference level is the highest of these and of one burst at 2 Hz, near
// DC. If the response falls 3 dB below it, the first crossing is narrowed
// down by bisection between the two points around it, to 0.01 %.
struct ResponseSummary {
    double referenceDb = 0;
    double minus3dBHz = 0;  // 0 when the response never falls that far
};
bool measureResponse(LoadedPlugin& plugin, double rate, int blockSize, const std::vector<ParameterSetting>& settings,
                     int perOctave, std::vector<ResponsePoint>& points, ResponseSummary& summary, std::string& error,
                     const std::function<void(double)>& progress = {});

struct PlotLabels {
    std::string title;
    std::string subtitle;
    double markerHz = 0;  // e.g. the cutoff parameter's value; 0 for none
    std::string markerLabel;
    ResponseSummary summary;  // the reference level and the -3 dB point
};

// A log-frequency, dB plot with grid, labels, the -3 dB level, the marker
// and the measured -3 dB point.
std::string responseSvg(const std::vector<ResponsePoint>& points, const PlotLabels& labels);
