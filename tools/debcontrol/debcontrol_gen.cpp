// Writes the Debian package's records from the core's tables: the product
// record, the parameter table and the factory presets. What only the built
// files can tell (the CPU, the installed size, the C library the modules
// need) comes on the command line; nothing depends on the machine, the
// locale or the time but the date given.
//
//   hv_debcontrol control ARCHITECTURE INSTALLED-SIZE-KIB LIBC6-VERSION
//   hv_debcontrol copyright LICENSE-FILE
//   hv_debcontrol changelog SOURCE-DATE-EPOCH
//
// each to standard output: DEBIAN/control, the machine-readable
// usr/share/doc/<package>/copyright with the licence file's text, and the
// changelog (before gzip) with one entry for this version.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "plugin/description.h"
#include "plugin/factory_presets.h"
#include "plugin/parameters.h"

namespace {

// Debian's package names allow no "_" and no capitals.
const char* const packageName = "hv-example-fx-lp1";

std::string maintainer() { return std::string(dataVendor) + " <" + dataVendorEmail + ">"; }

// A whole number as text, for the parameter's range and the presets' values.
std::string whole(double value) { return std::to_string((long long)value); }

// A value and its unit, which filling never breaks apart.
const char unitGlue = '\x01';
std::string quantity(double value, const char* unit) { return whole(value) + unitGlue + unit; }

// Words filled into lines of at most 79 characters after the one leading
// space an extended description's line starts with.
std::vector<std::string> fill(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > 79) lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    for (std::string& l : lines)
        for (char& c : l)
            if (c == unitGlue) c = ' ';
    return lines;
}

// The long description's paragraphs: what the plug-in does, its parameter
// from the table, the factory presets, and the formats this package holds.
std::string longDescription() {
    const parameterIdentity& id = parameterIdentities[parameterIndexCutoff];
    const parameterDescription& range = parameterInData[parameterIndexCutoff];
    std::string parameter = std::string("Parameter: ") + id.name + ", " + whole(range.minValue) + " to " +
                            quantity(range.maxValue, id.unit) + ", default " + quantity(range.defaultValue, id.unit) +
                            ((range.flags & parameterFlagLog) ? ", logarithmic." : ".");
    std::string presets = "Factory presets:";
    for (int i = 0; i < factoryPresetCount; i++)
        presets += std::string(i ? "," : "") + " " + factoryPresets[i].name + " (" +
                   quantity(factoryPresets[i].cutoff, id.unit) + ")";
    presets += ".";
    const std::string formats = std::string("The package holds \"") + dataProductName + "\" by " + dataVendor +
                                " as a VST 3, an LV2 and a CLAP plug-in, in /usr/lib/vst3, /usr/lib/lv2 and "
                                "/usr/lib/clap, where hosts look without being told, with the factory presets "
                                "where each format's hosts find them. The LV2 and CLAP plug-ins come with \"" +
                                dataStereoProductName + "\" beside them, for stereo tracks: each channel filtered "
                                "as the mono plug-in filters it, the one cutoff for both.";
    std::string out;
    bool first = true;
    for (const std::string& paragraph : {std::string(dataProductLongDescription), parameter, presets, formats}) {
        if (!first) out += " .\n";
        first = false;
        for (const std::string& line : fill(paragraph)) out += " " + line + "\n";
    }
    return out;
}

// The one line on the plug-in without its leading article, as Debian's
// short descriptions go ("<package> provides a ...").
std::string synopsis() {
    std::string line = dataProductDescription;
    for (const char* article : {"A ", "An ", "The "}) {
        const std::string a = article;
        if (line.compare(0, a.size(), a) == 0) return line.substr(a.size());
    }
    return line;
}

std::string control(const char* architecture, const char* installedSize, const char* libcVersion) {
    std::string t;
    t += std::string("Package: ") + packageName + "\n";
    t += std::string("Version: ") + dataProductVersion + "\n";
    t += std::string("Architecture: ") + architecture + "\n";
    t += "Maintainer: " + maintainer() + "\n";
    t += std::string("Installed-Size: ") + installedSize + "\n";
    t += std::string("Depends: libc6 (>= ") + libcVersion + ")\n";
    // The virtual package LV2 hosts recommend: the package holds an LV2 bundle.
    t += "Provides: lv2-plugin\n";
    t += "Section: sound\n";
    t += "Priority: optional\n";
    t += std::string("Homepage: ") + dataVendorUrl + "\n";
    t += "Description: " + synopsis() + "\n";
    return t + longDescription();
}

bool readFile(const char* path, std::string& text) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return std::fclose(f) == 0;
}

// The licence file is its name on the first line, then the copyright line,
// then the text. The copyright line goes to the Copyright field, the rest
// to the licence paragraph, blank lines written as " .".
bool copyright(const char* licenseFile, std::string& out) {
    std::string text;
    if (!readFile(licenseFile, text)) return false;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::string holder;
    std::vector<std::string> body;
    for (size_t i = 1; i < lines.size(); i++) {
        if (holder.empty() && lines[i].rfind("Copyright ", 0) == 0) {
            holder = lines[i].substr(10);
            continue;
        }
        if (body.empty() && lines[i].empty()) continue;
        body.push_back(lines[i]);
    }
    while (!body.empty() && body.back().empty()) body.pop_back();
    if (lines.empty() || lines[0] != "ISC License" || holder.empty() || body.empty()) return false;

    out += "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
    out += std::string("Upstream-Name: ") + dataProductName + "\n";
    out += "Upstream-Contact: " + maintainer() + "\n";
    out += std::string("Source: ") + dataVendorUrl + "\n";
    out += "\n";
    out += "Files: *\n";
    out += "Copyright: " + holder + "\n";
    out += "License: ISC\n";
    for (const std::string& line : body) out += line.empty() ? " .\n" : " " + line + "\n";
    return true;
}

// One entry for this version, dated by the source's own time, in the form
// of Debian's changelogs.
bool changelog(const char* epochText, std::string& out) {
    char* end = nullptr;
    const long long epoch = std::strtoll(epochText, &end, 10);
    if (!*epochText || *end || epoch < 0) return false;
    const std::time_t when = (std::time_t)epoch;
    std::tm utc;
    if (!gmtime_r(&when, &utc)) return false;
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    out += std::string(packageName) + " (" + dataProductVersion + ") unstable; urgency=medium\n\n";
    out += "  * The VST 3, LV2 and CLAP plug-in in one package.\n\n";
    out += " -- " + maintainer() + "  " + date + "\n";
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: hv_debcontrol control ARCHITECTURE INSTALLED-SIZE-KIB LIBC6-VERSION\n"
                 "       hv_debcontrol copyright LICENSE-FILE\n"
                 "       hv_debcontrol changelog SOURCE-DATE-EPOCH\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string what = argv[1];
    std::string out;
    if (what == "control" && argc == 5) {
        out = control(argv[2], argv[3], argv[4]);
    } else if (what == "copyright" && argc == 3) {
        if (!copyright(argv[2], out)) {
            std::fprintf(stderr, "hv_debcontrol: %s is no ISC licence with a copyright line\n", argv[2]);
            return 1;
        }
    } else if (what == "changelog" && argc == 3) {
        if (!changelog(argv[2], out)) {
            std::fprintf(stderr, "hv_debcontrol: '%s' is no time in seconds since 1970\n", argv[2]);
            return 1;
        }
    } else {
        return usage();
    }
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
