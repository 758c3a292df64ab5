/*
 * Measures a plug-in's gain one frequency at a time and draws the result. measureAt renders a sine
 * through renderMono and compares output and input at that frequency. measureResponse calls it for
 * a sweep, then for a low reference burst, and again while bisecting for the point 3 dB down.
 * responseSvg needs no plug-in: it maps the finished points and summary to a fixed-size picture
 * through two scale functions that the grid, labels, marker and curve share, so they line up.
 */
#include "response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>

// One sine burst at hz: the output's component at hz over the input's, in dB.
static bool measureAt(LoadedPlugin& plugin, double rate, const RenderJob& job, double hz, double& db,
                      std::string& error) {
    const double pi = 3.14159265358979323846;
    double period = rate / hz;
    // Lasts at least 50 ms and at least 8 periods, so low frequencies get longer to settle. At 48
    // kHz a 1 kHz burst settles for 2400 samples and is measured over 2400 more; at 2 Hz it is
    // 192000 and 96000, six seconds in all.
    size_t settle = (size_t)std::max(0.05 * rate, 8 * period);
    // Whole periods keep a constant offset and the sine's harmonics from leaking into the sums;
    // the length is then rounded to whole samples.
    size_t periods = (size_t)std::ceil(std::max(0.05 * rate, 4 * period) / period);
    size_t measure = (size_t)std::llround((double)periods * period);
    std::vector<float> in(settle + measure), out;
    for (size_t i = 0; i < in.size(); i++) in[i] = (float)(0.5 * std::sin(2 * pi * hz * (double)i / rate));
    // renderMono reactivates the plug-in first: every burst starts from rest.
    if (!renderMono(plugin, rate, job, in, out, error)) return false;
    // Both sums use the same window and the same rotating phase, so their common scale cancels in
    // the ratio and needs no normalizing.
    std::complex<double> x = 0, y = 0;
    for (size_t i = settle; i < in.size(); i++) {
        std::complex<double> w = std::polar(1.0, -2 * pi * hz * (double)i / rate);
        x += (double)in[i] * w;
        y += (double)out[i] * w;
    }
    // The floor turns a silent output into -240 dB instead of minus infinity.
    db = 20 * std::log10(std::max(std::abs(y) / std::abs(x), 1e-12));
    return true;
}

bool measureResponse(LoadedPlugin& plugin, double rate, int blockSize, const std::vector<ParameterSetting>& settings,
                     int perOctave, std::vector<ResponsePoint>& points, ResponseSummary& summary, std::string& error,
                     const std::function<void(double)>& progress) {
    double top = std::min(20000.0, 0.45 * rate);
    // At 48 kHz with 12 points per octave, log2(20000 / 20) * 12 is about 119.6, giving 120
    // points, the last near 19.3 kHz. The top itself is measured only when it falls on a step.
    int count = (int)std::floor(std::log2(top / 20.0) * perOctave) + 1;
    points.clear();
    summary = ResponseSummary();
    RenderJob job;
    job.blockSize = blockSize;
    job.settings = settings;
    for (int k = 0; k < count; k++) {
        double hz = 20.0 * std::pow(2.0, (double)k / perOctave), db;
        if (!measureAt(plugin, rate, job, hz, db, error)) return false;
        points.push_back({hz, db});
        // Progress covers the sweep alone: it reaches 1 before the reference burst and the
        // bisection run.
        if (progress) progress((double)(k + 1) / count);
    }
    // The 2 Hz burst lets a low-pass already falling at 20 Hz still be judged against its level
    // below that.
    if (!measureAt(plugin, rate, job, 2.0, summary.referenceDb, error)) return false;
    for (const auto& p : points) summary.referenceDb = std::max(summary.referenceDb, p.db);
    double level = summary.referenceDb - 3.0;
    for (size_t i = 1; i < points.size(); i++) {
        // Only a fall through the level counts; a rise, as on the lower side of a high-pass, is
        // passed over.
        if (!(points[i - 1].db >= level && points[i].db < level)) continue;
        double lo = points[i - 1].hz, hi = points[i].hz;
        // lo stays at or above the level and hi below it. The geometric mean halves the interval
        // on a log scale: neighbours a twelfth of an octave apart take 10 bursts.
        while (hi / lo > 1.0001) {
            double mid = std::sqrt(lo * hi), db;
            if (!measureAt(plugin, rate, job, mid, db, error)) return false;
            (db >= level ? lo : hi) = mid;
        }
        summary.minus3dBHz = std::sqrt(lo * hi);
        break;
    }
    return true;
}

static std::string hzText(double hz) {
    char text[32];
    if (hz >= 1000)
        std::snprintf(text, sizeof text, "%gk", hz / 1000);
    else
        std::snprintf(text, sizeof text, "%g", hz);
    return text;
}

// Titles and labels are the caller's text; a bare '&' or '<' in them would break the markup.
static std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string responseSvg(const std::vector<ResponsePoint>& points, const PlotLabels& labels) {
    const double width = 960, height = 560;
    const double left = 78, right = 30, topMargin = 74, bottom = 62;
    const double plotW = width - left - right, plotH = height - topMargin - bottom;
    const double fLo = 20, fHi = 20000;
    // Starting both at 0 keeps the 0 dB line inside the plot.
    double lowest = 0, highest = 0;
    for (const auto& p : points) {
        lowest = std::min(lowest, p.db);
        highest = std::max(highest, p.db);
    }
    // Both limits are multiples of 6. The 0.01 adds headroom when the peak sits on a grid line: a
    // highest of 6 gives 12. A lowest of -30.5 gives -36, and the bottom stays between -72 and
    // -24.
    double dbHi = std::max(6.0, 6 * std::ceil(highest / 6 + 0.01));
    double dbLo = std::max(-72.0, std::min(-24.0, 6 * std::floor(lowest / 6)));
    auto xOf = [&](double hz) { return left + plotW * std::log(hz / fLo) / std::log(fHi / fLo); };
    auto yOf = [&](double db) {
        // Levels beyond the limits are drawn along the frame's edge.
        db = std::min(dbHi, std::max(dbLo, db));
        return topMargin + plotH * (dbHi - db) / (dbHi - dbLo);
    };

    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    s << "<text x=\"" << left << "\" y=\"30\" font-size=\"19\" font-weight=\"bold\" fill=\"#202020\">"
      << escapeXml(labels.title) << "</text>\n";
    s << "<text x=\"" << left << "\" y=\"52\" font-size=\"13\" fill=\"#505050\">" << escapeXml(labels.subtitle)
      << "</text>\n";

    // Grid: 1-2-5 per decade across, every 6 dB down.
    s << "<g stroke=\"#e3e3e3\" stroke-width=\"1\">\n";
    for (double decade = 10; decade <= 10000; decade *= 10)
        for (int m = 1; m <= 9; m++) {
            double hz = decade * m;
            if (hz < fLo || hz > fHi) continue;
            bool major = m == 1 || m == 2 || m == 5;
            s << "<line x1=\"" << xOf(hz) << "\" y1=\"" << topMargin << "\" x2=\"" << xOf(hz) << "\" y2=\""
              << topMargin + plotH << "\"" << (major ? " stroke=\"#c8c8c8\"" : "") << "/>\n";
        }
    // The small tolerance keeps rounding from dropping the top line; the label loop below takes
    // the same steps.
    for (double db = dbLo; db <= dbHi + 1e-9; db += 6)
        s << "<line x1=\"" << left << "\" y1=\"" << yOf(db) << "\" x2=\"" << left + plotW << "\" y2=\"" << yOf(db)
          << "\"" << (std::fmod(db, 12) == 0 ? " stroke=\"#c8c8c8\"" : "") << "/>\n";
    s << "</g>\n";
    s << "<rect x=\"" << left << "\" y=\"" << topMargin << "\" width=\"" << plotW << "\" height=\"" << plotH
      << "\" fill=\"none\" stroke=\"#606060\"/>\n";

    // Axis labels.
    s << "<g font-size=\"12\" fill=\"#404040\" text-anchor=\"middle\">\n";
    for (double hz : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
        s << "<text x=\"" << xOf(hz) << "\" y=\"" << topMargin + plotH + 18 << "\">" << hzText(hz) << "</text>\n";
    s << "<text x=\"" << left + plotW / 2 << "\" y=\"" << height - 16 << "\" font-size=\"13\">frequency (Hz)</text>\n";
    s << "</g>\n<g font-size=\"12\" fill=\"#404040\" text-anchor=\"end\">\n";
    for (double db = dbLo; db <= dbHi + 1e-9; db += 6)
        s << "<text x=\"" << left - 8 << "\" y=\"" << yOf(db) + 4 << "\">" << (int)db << "</text>\n";
    s << "</g>\n";
    s << "<text transform=\"translate(22 " << topMargin + plotH / 2
      << ") rotate(-90)\" font-size=\"13\" fill=\"#404040\" text-anchor=\"middle\">magnitude (dB)</text>\n";

    // The level 3 dB below the reference, and the marker.
    double ref = labels.summary.referenceDb - 3;
    s << "<line x1=\"" << left << "\" y1=\"" << yOf(ref) << "\" x2=\"" << left + plotW << "\" y2=\"" << yOf(ref)
      << "\" stroke=\"#909090\" stroke-dasharray=\"3 4\"/>\n";
    s << "<text x=\"" << left + plotW - 6 << "\" y=\"" << yOf(ref) - 5
      << "\" font-size=\"11\" fill=\"#707070\" text-anchor=\"end\">-3 dB</text>\n";
    if (labels.markerHz > 0) {
        double x = xOf(labels.markerHz);
        s << "<line x1=\"" << x << "\" y1=\"" << topMargin << "\" x2=\"" << x << "\" y2=\"" << topMargin + plotH
          << "\" stroke=\"#d04020\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>\n";
        // Past 70 % of the width, about 2.5 kHz, the label moves to the left of its line so that
        // it does not run off the picture.
        bool leftSide = x > left + plotW * 0.7;
        s << "<text x=\"" << (leftSide ? x - 6 : x + 6) << "\" y=\"" << topMargin + 18
          << "\" font-size=\"13\" fill=\"#d04020\" text-anchor=\"" << (leftSide ? "end" : "start") << "\">"
          << escapeXml(labels.markerLabel) << "</text>\n";
    }

    // The curve.
    s << "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2.2\" stroke-linejoin=\"round\" points=\"";
    for (const auto& p : points) s << xOf(p.hz) << ',' << yOf(p.db) << ' ';
    s << "\"/>\n";
    double f3 = labels.summary.minus3dBHz;
    // Zero means no crossing was found, so neither dot nor text is drawn.
    if (f3 > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "-3 dB at %.1f Hz (measured)", f3);
        bool leftSide = xOf(f3) > left + plotW * 0.7;
        s << "<circle cx=\"" << xOf(f3) << "\" cy=\"" << yOf(ref) << "\" r=\"4.5\" fill=\"#1f5fbf\"/>\n";
        s << "<text x=\"" << (leftSide ? xOf(f3) - 9 : xOf(f3) + 9) << "\" y=\"" << yOf(ref) + 20
          << "\" font-size=\"12\" fill=\"#1f5fbf\" text-anchor=\"" << (leftSide ? "end" : "start") << "\">" << text
          << "</text>\n";
    }
    s << "</svg>\n";
    return s.str();
}
