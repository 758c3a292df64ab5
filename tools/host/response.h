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
// input's. The instance must be started at `rate`.
bool measureResponse(PluginInstance& plugin, double rate, int blockSize, const std::vector<ParameterSetting>& settings,
                     int perOctave, std::vector<ResponsePoint>& points, std::string& error,
                     const std::function<void(double)>& progress = {});

// The frequency where the response first falls 3 dB below its value at the
// lowest frequency, interpolated; 0 when it never does.
double minus3dBFrequency(const std::vector<ResponsePoint>& points);

struct PlotLabels {
    std::string title;
    std::string subtitle;
    double markerHz = 0;  // e.g. the cutoff parameter's value; 0 for none
    std::string markerLabel;
};

// A log-frequency, dB plot with grid, labels, the -3 dB level, the marker
// and the measured -3 dB point.
std::string responseSvg(const std::vector<ResponsePoint>& points, const PlotLabels& labels);
