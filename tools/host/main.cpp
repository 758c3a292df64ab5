// plughost (also installed as vst3host): a command-line plug-in host.
//
//   plughost info BUNDLE
//   plughost render BUNDLE in.wav out.wav [options]
//   plughost response BUNDLE --svg out.svg [options]
//   plughost preset save BUNDLE out.vstpreset [--set NAME=VALUE] [--state-in FILE]
//   plughost preset info FILE.vstpreset
//   plughost compare A.wav B.wav [--channel N] [--channel-b N] [--max-lag N]
//   plughost wavinfo FILE.wav
//   plughost generate out.wav [--rate R] [--seconds S] [--signal demo|noise|saw|sine:HZ|impulse]
//   plughost --version
//
// The bundle's name picks the format (NAME.lv2: LV2, NAME.clap: CLAP,
// anything else: VST 3);
// the format's loader (plugin_formats.cpp) opens it and drives the plug-in
// as a DAW does. This file is the command line only; it names itself as it
// was called. `plughost COMMAND --help` describes one command.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "loaded_plugin.h"
#include "plugin/description.h"
#include "plugin_scan.h"
#include "progress.h"
#include "render.h"
#include "response.h"
#include "text.h"
#include "vstpreset.h"
#include "wav_io.h"

// Parses a command line against a table of commands and runs the one it names, each returning the
// exit status. main settles the command word or words, answers help and version requests, fills an
// Options through parseOptions, checks the argument count and the output paths, then calls the
// command's function. The commands that need a plug-in get it from preparePlugin, which also fills
// the RenderJob they render or measure with. The table drives the parser, the usage text and the
// error messages alike, so an option must stand both in a command's option list and in the parser.
// Failures go through failWith or usageError, whose messages begin with the program's name.
struct Options {
    std::vector<std::string> positional;
    // Both may be given several times; every one is kept, in the order given, and interpreted only
    // once the plug-in is open, since the names are the plug-in's.
    std::vector<std::string> sets, automations;
    // Empty stands for not given, except in signal, which starts with a default. A text option
    // given twice keeps the last value.
    std::string stateIn, stateOut, preset, svg, csv, mark, classHex, signal = "demo";
    std::string timeout = "10";  // find: the seconds a module has to answer, as given
    // A rate of 0 stands for not given: render then takes the file's rate, response and generate
    // take 48000. The parser accepts nothing below 1000, so 0 cannot come from the command line.
    double rate = 0, seconds = 6;
    // channel and channelB count from 1, as the user does; their users subtract 1 to index.
    int block = 512, perOctave = 12, channel = 1, channelB = 1, maxLag = 0, channels = 1;
};

// One command of the host: what it takes, how it is described, what it runs.
struct Command {
    const char* name;       // "render", "preset save"
    const char* arguments;  // the positional arguments, as the synopsis names them
    size_t argumentCount;   // at most that many when the synopsis brackets them ("[NAME]")
    const char* options;    // the options it takes, separated by spaces
    const char* help;       // the lines below the synopsis
    // Returns the exit status. It may index positional without a check as far as argumentCount
    // goes, because main has compared the counts first; only a command with bracketed arguments
    // has to look whether one is there.
    int (*run)(const Options&);
    int outputArgument;     // the positional argument that is a file to write, or -1
};

// The name the host was called by: plughost, or vst3host for scripts that know it so.
static std::string program = "plughost";

// Declared ahead because the table below holds their addresses, while their definitions use
// helpers that read the table.
static int commandInfo(const Options& o);
static int commandFind(const Options& o);
static int commandRender(const Options& o);
static int commandResponse(const Options& o);
static int commandPresetSave(const Options& o);
static int commandPresetInfo(const Options& o);
static int commandCompare(const Options& o);
static int commandWavInfo(const Options& o);
static int commandGenerate(const Options& o);

// The order here is the order of the usage text and of the names in error messages. A name of two
// words works only because main joins the second word to "preset" before it looks the command up.
// An argument text that begins with '[' makes argumentCount a maximum instead of an exact number.
static const Command commands[] = {
    {"info", "BUNDLE", 1, "",
     "      what a host's scan shows: VST 3, the factory, its classes, buses and\n"
     "      parameters (default and value text); LV2, the plug-in, its ports (symbol,\n"
     "      name, unit, range, default) and presets; CLAP, the entry, the factory's\n"
     "      plug-ins, their ports and parameters (range, default and value text) and\n"
     "      the presets its preset-discovery factory reports\n",
     commandInfo, -1},
    {"render", "BUNDLE IN.wav OUT.wav", 3,
     "--rate --block --set --automate --state-in --preset --state-out --class --channel",
     "      --rate HZ            sample rate given to the plug-in, 1000 .. 768000\n"
     "                           (default: the file's)\n"
     "      --block N            block size, 1 .. 65536 (default 512)\n"
     "      --set NAME=VALUE     parameter value in plain units, inside the parameter's\n"
     "                           range (e.g. --set Cutoff=500)\n"
     "      --automate NAME=T:V,T:V,...  timed breakpoints, T in s or ms (at most a\n"
     "                           day, 86400 s), V plain;\n"
     "                           linear in the normalized value between breakpoints\n"
     "      --state-in FILE      state loaded before processing (VST 3, CLAP)\n"
     "      --preset FILE|NAME   VST 3: a .vstpreset loaded into the processor and the\n"
     "                           controller; LV2: the label of one of the bundle's\n"
     "                           presets; CLAP: the name of one of the module's\n"
     "                           presets (its preset-discovery factory), loaded by\n"
     "                           its load key; loaded before processing\n"
     "      --state-out FILE     state saved after processing (VST 3, CLAP)\n"
     "      --class HEX|URI|ID   the plug-in to create: a VST 3 class ID, an LV2 URI,\n"
     "                           a CLAP plug-in id\n"
     "                           (default: the bundle's first audio effect)\n"
     "      --channel N          which channel of IN a mono plug-in renders,\n"
     "                           1 .. 1024 (default 1)\n"
     "      IN is read through libsndfile. A mono plug-in renders one of its\n"
     "      channels into a mono OUT; a stereo plug-in (LV2, CLAP: the bundle's\n"
     "      \"(stereo)\" variant, chosen with --class) takes a stereo IN and renders\n"
     "      both channels into a stereo OUT. OUT is 32-bit float WAV, as long as IN.\n"
     "      The plug-in starts settled on the values given by --set, --state-in or\n"
     "      --preset.\n",
     commandRender, 2},
    {"response", "BUNDLE", 1,
     "--svg --csv --rate --block --set --state-in --preset --class --mark --per-octave",
     "      --svg OUT.svg [--csv OUT.csv] [--rate HZ] [--block N] [--set NAME=VALUE]\n"
     "      [--state-in FILE | --preset FILE|NAME] [--class HEX|URI] [--mark NAME]\n"
     "      [--per-octave N]\n"
     "      magnitude response measured with sine bursts, drawn as SVG (and/or CSV);\n"
     "      --rate 1000 .. 768000 (default 48000), --block 1 .. 65536 (default 512),\n"
     "      --per-octave 1 .. 100 points from 20 Hz up (default 12)\n",
     commandResponse, -1},
    {"preset save", "BUNDLE OUT.vstpreset", 2, "--set --state-in --preset --class",
     "      [--set NAME=VALUE] [--state-in FILE] [--class HEX]\n"
     "      writes the processor's state, after the given values, as a .vstpreset of\n"
     "      its processor class (with the controller's state when it keeps one);\n"
     "      VST 3 only\n",
     commandPresetSave, 1},
    {"preset info", "FILE.vstpreset", 1, "",
     "      the preset's header, class ID and chunk list, with each chunk's bytes\n", commandPresetInfo, -1},
    {"compare", "A.wav B.wav", 2, "--channel --channel-b --max-lag",
     "      [--channel N] [--channel-b N] [--max-lag N]\n"
     "      null test of one channel of each file (--channel for A, --channel-b\n"
     "      for B, default 1): the frames of each, the lag (B behind A, 0..N\n"
     "      samples, N at most 96000, default 0) at which they agree best, the\n"
     "      frames compared there, how many of those differ, the frames left\n"
     "      unpaired when the lengths differ, the largest difference, RMS levels\n"
     "      exit status, as cmp's: 0 the same, 1 they differ (a sample or the\n"
     "      length), 2 trouble (a file unread, a wrong option)\n",
     commandCompare, -1},
    {"wavinfo", "FILE.wav", 1, "", "      frames, channels, sample rate and seconds of an audio file\n", commandWavInfo,
     -1},
    {"generate", "OUT.wav", 1, "--rate --seconds --signal --channels",
     "      [--rate HZ] [--seconds S] [--signal demo|noise|saw|sine:HZ|impulse]\n"
     "      [--channels 1|2]\n"
     "      a test signal as 32-bit float WAV (demo: noise, then a rising saw), mono\n"
     "      or, with --channels 2, stereo: the right channel the signal backwards;\n"
     "      --rate 1000 .. 768000 (default 48000), --seconds 0.001 .. 600 (default 6),\n"
     "      sine:HZ below half the rate\n",
     commandGenerate, 0},
    {"find", "[NAME]", 1, "--timeout",
     "      [--timeout S]\n"
     "      the plug-ins found where each format's hosts look for bundles on Linux\n"
     "      (VST 3: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, or VST3_PATH; LV2:\n"
     "      ~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2, or LV2_PATH; CLAP: ~/.clap,\n"
     "      /usr/lib/clap and CLAP_PATH, with their subfolders; a PATH lists\n"
     "      folders separated by ':'), one line each on standard output: format,\n"
     "      name, path, separated by tabs. With NAME only the plug-ins whose name\n"
     "      contains it (in any case), and a failure when there is none. LV2\n"
     "      plug-ins are read from their Turtle and VST 3 ones from moduleinfo.json;\n"
     "      a module that has to be asked (a VST 3 bundle without moduleinfo.json, a\n"
     "      CLAP module) is loaded in a child process given S seconds (default 10):\n"
     "      one that crashes, hangs, writes to standard output or leaks is named on\n"
     "      standard error with what it did\n",
     commandFind, -1},
};

// Reads program at the moment of the call, so the synopsis shows the called name once main has set
// it. The help text brings its own indentation and final newline.
static std::string commandUsage(const Command& c) {
    std::string options = *c.options ? " [options]" : "";
    return "  " + program + " " + c.name + " " + c.arguments + options + "\n" + c.help;
}

static std::string usageText() {
    std::string text = "usage:\n";
    for (const auto& c : commands) text += commandUsage(c);
    text += "  " + program + " COMMAND --help describes one command; " + program + " --version gives the version.\n";
    text += "  BUNDLE: the name picks the format:\n" + formatHelp();
    return text;
}

// The names joined by commas, as the unknown-command messages list them: "info, render, response,
// ...".
static std::string commandNames() {
    std::string names;
    for (const auto& c : commands) names += std::string(names.empty() ? "" : ", ") + c.name;
    return names;
}

// The usage of the command `name`, or of all the commands it begins ("preset"
// for preset save and preset info); empty when there is none.
static std::string usageOf(const std::string& name) {
    std::string text;
    // The space added to the name makes only whole words match: "preset" finds "preset save" and
    // "preset info", while "pre" finds nothing.
    for (const auto& c : commands)
        if (name == c.name || std::string(c.name).compare(0, name.size() + 1, name + " ") == 0) text += commandUsage(c);
    // Kept empty when nothing matched, without the heading, because main tells an unknown command
    // by the empty text.
    return text.empty() ? text : "usage:\n" + text;
}

// A number as a message shows it: 600, 0.001, 768000.
static std::string numberText(double v) {
    char text[32];
    // 15 significant digits hide the binary rounding of a decimal such as 0.001, and still write
    // 4e9 out in full as 4000000000. The longest result, with sign, point and exponent, fits the
    // 32 bytes.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// The exit status of a failed run: 1, but 2 for compare, whose 1 says the
// files differ (as cmp's does).
static int failureStatus = 1;

// Returns the status so that a command can end with return failWith(...). The status is read from
// failureStatus at the call, which main changes for compare before it runs the command.
static int failWith(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    return failureStatus;
}

// A command line that does not fit the command: the fault, then its usage.
static int usageError(const Command* c, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    // With no command to describe, a null c, only the hint at --help is printed instead of the
    // whole usage text.
    std::fputs(c ? usageOf(c->name).c_str() : (program + " --help describes every command\n").c_str(), stderr);
    // A fixed 2, whatever failureStatus holds, so a script can tell a wrong command line from a
    // run that failed with 1.
    return 2;
}

// Exact match only, null when there is none. It serves a command that finds a wrong value after
// parsing and still wants its own usage shown with the error.
static const Command* commandNamed(const std::string& name) {
    for (const auto& c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

static bool takesOption(const Command& c, const std::string& option) {
    // The spaces around both the list and the option make the search match whole options. Without
    // them "--channel" would be found inside generate's "--channels", and generate would accept an
    // option it does not take.
    std::string list = std::string(" ") + c.options + " ";
    return list.find(" " + option + " ") != std::string::npos;
}

// Options that take a count, the range they accept, and where it goes. The
// bounds keep every run finite: a block is a buffer, a point per octave a
// sine burst, a lag a pass over the files.
struct CountOption {
    const char* name;
    // Both bounds are accepted values.
    long least, most;
    // A pointer to member, so that one branch of the parser can store any of these options into
    // its own field.
    int Options::*field;
};
// Adding a count option takes a line here and its name in the option list of each command that
// accepts it. The largest bound must stay within an int, the type of the fields.
static const CountOption countOptions[] = {{"--block", 1, 65536, &Options::block},
                                           {"--per-octave", 1, 100, &Options::perOctave},
                                           {"--channel", 1, 1024, &Options::channel},
                                           {"--channel-b", 1, 1024, &Options::channelB},
                                           {"--channels", 1, 2, &Options::channels},
                                           {"--max-lag", 0, 96000, &Options::maxLag}};

// Options that take a number, the range they accept, and where it goes.
struct NumberOption {
    const char* name;
    double least, most;
    // Only used in the message that refuses a value.
    const char* unit;
    double Options::*field;
};
static const NumberOption numberOptions[] = {{"--rate", 1000, 768000, "Hz", &Options::rate},
                                             {"--seconds", 0.001, 600, "s", &Options::seconds}};

// Options whose value is kept as given, and where.
struct TextOption {
    const char* name;
    std::string Options::*field;
};
// --timeout is kept as text because commandFind converts it itself and quotes it as given when it
// refuses it.
static const TextOption textOptions[] = {{"--state-in", &Options::stateIn}, {"--state-out", &Options::stateOut},
                                         {"--preset", &Options::preset},    {"--svg", &Options::svg},
                                         {"--csv", &Options::csv},          {"--mark", &Options::mark},
                                         {"--class", &Options::classHex},   {"--signal", &Options::signal},
                                         {"--timeout", &Options::timeout}};

// The entry of `table` named `name`, or null.
template <typename Entry, size_t N>
static const Entry* optionNamed(const Entry (&table)[N], const std::string& name) {
    // N is deduced from the array, so the same search serves the three tables of different entry
    // types and lengths; each entry type only needs a name field.
    for (const Entry& e : table)
        if (name == e.name) return &e;
    return nullptr;
}

// Reads argv from index first on, sorting options into their fields and the rest into positional;
// the two may be mixed in any order. On failure it returns false with error set, and o may already
// be partly filled. The number of positional arguments is left for main to check.
static bool parseOptions(const Command& c, int argc, char** argv, int first, Options& o, std::string& error) {
    for (int i = first; i < argc; i++) {
        std::string a = argv[i];
        // Refuses an option outside the command's list before any branch below sees it. A lone "-"
        // is no option here and counts as a positional argument.
        if (a.size() > 1 && a[0] == '-' && !takesOption(c, a)) {
            // Tells two mistakes apart: an option that another command takes, such as --svg given
            // to render, and one that no command takes, where the message lists what this command
            // does accept.
            bool known = false;
            for (const auto& other : commands) known = known || takesOption(other, a);
            error = known ? std::string(c.name) + " does not take " + a
                          : "unknown option " + a + (*c.options ? std::string("; ") + c.name + " takes " + c.options
                                                                : std::string("; ") + c.name + " takes no options");
            return false;
        }
        // Takes the argument after the option and moves i past it, so the loop does not read it
        // again as an option or a positional argument. It is taken even if it begins with '-'. As
        // the last argument, an option has no value and is refused.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Options reaching this chain are in the command's list. One that is listed there but
        // handled by no branch or table would fall through to the last else and be counted as a
        // positional argument.
        std::string v;
        if (a == "--set") {
            if (!value(v)) return false;
            o.sets.push_back(v);
        } else if (a == "--automate") {
            if (!value(v)) return false;
            o.automations.push_back(v);
        } else if (const NumberOption* number = optionNamed(numberOptions, a)) {
            if (!value(v)) return false;
            char* end;
            double d = std::strtod(v.c_str(), &end);
            // *end refuses trailing text, as in "48000Hz". An empty value leaves end at its
            // terminator, hence the separate test. The range is written as a negated "inside" test
            // so that NaN, for which every comparison is false, is refused too.
            if (v.empty() || *end || !(d >= number->least && d <= number->most)) {
                error = a + " " + v + ": expected a number of " + number->unit + " from " + numberText(number->least) +
                        " to " + numberText(number->most);
                return false;
            }
            o.*number->field = d;
        } else if (const CountOption* count = optionNamed(countOptions, a)) {
            if (!value(v)) return false;
            char* end;
            // strtol sets errno on overflow but never clears it, so a value left from an earlier
            // call would look like an overflow of this one.
            errno = 0;
            // Base 10 is fixed: "010" is ten, and "0x10" stops at the x and is refused by the *end
            // test.
            long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end || errno == ERANGE || n < count->least || n > count->most) {
                error = a + " " + v + ": expected a whole number from " + std::to_string(count->least) + " to " +
                        std::to_string(count->most);
                return false;
            }
            // The cast loses nothing, since the value has passed the table's bounds.
            o.*count->field = (int)n;
        } else if (const TextOption* text = optionNamed(textOptions, a)) {
            // Stored straight into the field with no check of its content; whether a path, label
            // or signal makes sense is decided by the command that uses it.
            if (!value(o.*text->field)) return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

// ------------------------------------------------------------------ info

static int commandInfo(const Options& o) {
    // The bundle's name alone selects the format, whose own scan prints the result; only a failure
    // comes back here as text.
    std::string error;
    if (!formatOf(o.positional[0]).info(o.positional[0], error)) return failWith(error);
    return 0;
}

// ------------------------------------------------------------------ find

static int commandFind(const Options& o) {
    // An empty name means no filter. Lowering the wanted text once here and each plug-in's name
    // below makes the search ignore case.
    const std::string wanted = o.positional.empty() ? "" : o.positional[0], wantedLower = lowerCase(wanted);
    char* end;
    const double seconds = std::strtod(o.timeout.c_str(), &end);
    // end still at the start means no number was read at all, and *end means text follows it, as
    // in "5s". The negated comparison refuses NaN along with 0 and negative values, and infinity
    // fails the upper bound.
    if (*end || end == o.timeout.c_str() || !(seconds > 0) || seconds > 3600) {
        std::fprintf(stderr, "%s: --timeout: not a number of seconds above 0, at most 3600: '%s'\n%s",
                     program.c_str(), o.timeout.c_str(), usageOf("find").c_str());
        return 2;
    }
    // listed counts the lines printed after the name filter, describeNone the bundles that report
    // no plug-in of their own.
    int listed = 0, describeNone = 0;
    // Listed as each bundle is read, in the folders' order: standard output
    // holds the list alone, what went wrong goes to standard error.
    scanBundles(findBundles(), seconds, [&](const ScannedBundle& b) {
        // Faults are told for every bundle scanned, even when a name was asked for: a bundle that
        // failed may be the one that holds the wanted plug-in.
        for (const std::string& fault : b.faults)
            std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), b.path.c_str(), fault.c_str());
        describeNone += b.describesNone;
        for (const std::string& name : b.plugins) {
            // A match anywhere in the name is enough: "eq" lists a plug-in named "My EQ".
            if (!wanted.empty() && lowerCase(name).find(wantedLower) == std::string::npos) continue;
            std::printf("%s\t%s\t%s\n", b.format->name, name.c_str(), b.path.c_str());
            listed++;
        }
        // Into a pipe or file, standard output is buffered in large blocks; flushing after each
        // bundle lets a reader see its lines while later bundles are still being scanned.
        std::fflush(stdout);
    });
    // LV2 keeps its extensions' descriptions, and bundles of presets for
    // other bundles' plug-ins, beside the plug-ins.
    if (describeNone > 0)
        std::fprintf(stderr, "%s: %d LV2 bundle%s there describe%s no plug-in of %s own (extensions, presets)\n",
                     program.c_str(), describeNone, describeNone == 1 ? "" : "s", describeNone == 1 ? "s" : "",
                     describeNone == 1 ? "its" : "their");
    // Finding nothing is a failure only when a name was asked for. A plain find on a system
    // without plug-ins prints an empty list and succeeds.
    if (!wanted.empty() && listed == 0)
        return failWith("no plug-in whose name contains '" + wanted + "' where the hosts look");
    return 0;
}

// --------------------------------------------------------- shared set-up

// Opens the bundle in its format, creates the plug-in, loads --state-in or
// --preset and parses --set and --automate: every refusal comes before any
// audio is read or rendered.
static std::unique_ptr<LoadedPlugin> preparePlugin(const Options& o, RenderJob& job, std::string& error) {
    // Both set the plug-in's whole starting state, so one would overwrite the other.
    if (!o.stateIn.empty() && !o.preset.empty()) {
        error = "give --state-in or --preset, not both";
        return nullptr;
    }
    // The caller owns the plug-in. With no --class the second argument is empty and the loader
    // makes the choice.
    std::unique_ptr<LoadedPlugin> plugin = formatOf(o.positional[0]).open(o.positional[0], o.classHex, error);
    if (!plugin) return nullptr;
    std::vector<uint8_t> blob;
    // A plug-in without state, such as an LV2 one, is asked for it now only to get its error text.
    // Otherwise --state-out would fail after the whole render was done.
    if (!o.stateOut.empty() && !plugin->hasState() && !plugin->getState(blob, error)) return nullptr;
    if (!o.stateIn.empty() && (!readWholeFile(o.stateIn, blob, error) || !plugin->setState(blob, error)))
        return nullptr;
    if (!o.preset.empty() && !plugin->loadPreset(o.preset, error)) return nullptr;
    job.blockSize = o.block;
    // The settings are only parsed and stored in the job here; they reach the plug-in when the job
    // is run, thus after the state or preset loaded above. Parsing needs the open plug-in, whose
    // parameters give the names and ranges.
    for (const auto& s : o.sets) {
        ParameterSetting setting;
        if (!parseSetting(*plugin, s, setting, error)) return nullptr;
        job.settings.push_back(setting);
    }
    for (const auto& a : o.automations) {
        Automation lane;
        if (!parseAutomation(*plugin, a, lane, error)) return nullptr;
        job.automations.push_back(lane);
    }
    return plugin;
}

// ---------------------------------------------------------------- render

// A stereo plug-in meets a file that is not stereo: what it expected, and
// what the file has.
static std::string stereoMismatch(const LoadedPlugin& plugin, const std::string& in, size_t channels) {
    // The plural follows the count: "has 1 channel", "has 6 channels".
    return in + " has " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + ", but " +
           plugin.name() + " is a stereo plug-in: it expects a stereo file (2 channels). Give it a stereo file, " +
           "or choose the bundle's mono plug-in with --class";
}

// Checks run from the cheapest on: the input is read, the plug-in opened, and the channels matched
// before activation. The output is written only after the whole render has succeeded.
static int commandRender(const Options& o) {
    std::vector<std::vector<float>> input;
    int fileRate = 0;
    std::string error;
    const std::string& in = o.positional[1];
    if (!readAudioChannels(in, input, fileRate, error)) return failWith(error);
    // The rate given to the plug-in and written to the output. The input is not resampled here: a
    // 44100 Hz file rendered with --rate 48000 keeps its frame count, and its output is labelled
    // 48000.
    double rate = o.rate > 0 ? o.rate : fileRate;

    RenderJob job;
    std::unique_ptr<LoadedPlugin> plugin = preparePlugin(o, job, error);
    if (!plugin) return failWith(error);
    // Decided by the plug-in, not by the file: from here on the input must be brought to the
    // plug-in's channel count, two as they are or one picked out.
    const bool stereo = plugin->channels() == 2;
    if (stereo && input.size() != 2) return failWith(stereoMismatch(*plugin, in, input.size()));
    // Channel 1 is also the default, so an explicit --channel 1 cannot be told from none and
    // passes.
    if (stereo && o.channel != 1)
        return failWith("--channel " + std::to_string(o.channel) + ": " + plugin->name() +
                        " is a stereo plug-in and renders both channels of " + in +
                        "; --channel picks the channel a mono plug-in renders");
    if (!stereo) {
        // channel counts from 1, so it may equal the number of channels: --channel 2 is the last
        // one of a stereo file.
        if (o.channel > (int)input.size())
            return failWith(in + ": has " + std::to_string(input.size()) + " channel(s), no channel " +
                            std::to_string(o.channel));
        if (input.size() > 1)
            std::fprintf(stderr,
                         "%s: %s has %zu channels, but %s is a mono plug-in: rendering channel %d only, into a mono "
                         "file (--channel N picks another; a bundle's stereo variant, chosen with --class, renders "
                         "a stereo file whole)\n",
                         program.c_str(), in.c_str(), input.size(), plugin->name().c_str(), o.channel);
        // Leaves the chosen channel as the only one, at index 0. The new list takes it over before
        // the assignment drops the old channels.
        input = {std::move(input[(size_t)o.channel - 1])};
    }
    // The block size given here has to be the one in job.blockSize; both come from --block, so
    // that the plug-in is prepared for the blocks the render sends.
    if (!plugin->activate(rate, o.block)) return failWith(plugin->error());
    // True only for more than ten seconds of audio at the render's rate, for example above 480000
    // frames at 48000 Hz.
    ProgressBar bar("rendering", input[0].size() > (size_t)(10 * rate));
    // Holds the bar by reference, so the job must not report progress after this function's bar is
    // gone.
    job.progress = [&bar](double share) { bar.update(share); };
    std::vector<std::vector<float>> output;
    if (!renderChannels(*plugin, rate, job, input, output, error)) return failWith(error);
    bar.finish();
    plugin->deactivate();
    // The WAV writer takes a whole rate: a --rate of 44100.4 is given to the plug-in as it is but
    // written as 44100.
    if (!writeWav(o.positional[2], output, (int)std::lround(rate), error)) return failWith(error);
    // The state is read after the render, so it includes what the automation and the processing
    // left in it. The WAV is already written by then and stays if this step fails.
    if (!o.stateOut.empty()) {
        std::vector<uint8_t> blob;
        if (!plugin->getState(blob, error) || !writeWholeFile(o.stateOut, blob, error)) return failWith(error);
    }
    return 0;
}

// -------------------------------------------------------------- response

static int commandResponse(const Options& o) {
    // Asked before the plug-in is opened, since a measurement with nowhere to go would be wasted
    // time.
    if (o.svg.empty() && o.csv.empty()) return failWith("response needs --svg OUT.svg or --csv OUT.csv");
    double rate = o.rate > 0 ? o.rate : 48000;
    RenderJob job;
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = preparePlugin(o, job, error);
    if (!plugin) return failWith(error);
    if (!job.automations.empty()) return failWith("response takes --set, not --automate");
    if (!plugin->activate(rate, o.block)) return failWith(plugin->error());

    // The marked parameter: --mark, else the first one measured in Hz.
    const PluginParameter* marked = nullptr;
    // A name that does not exist is an error when it was asked for by --mark; without --mark, a
    // plug-in with no parameter in Hz simply gets no marker.
    if (!o.mark.empty()) {
        marked = plugin->findParameter(o.mark);
        if (!marked) return failWith("the plug-in has no parameter '" + o.mark + "'");
    } else {
        // The order of the plug-in's parameter list decides which one is marked when several are
        // in Hz.
        for (const auto& p : plugin->parameters())
            if (lowerCase(p.units) == "hz") {
                marked = &p;
                break;
            }
    }

    ProgressBar bar("measuring", true);
    std::vector<ResponsePoint> points;
    ResponseSummary summary;
    if (!measureResponse(*plugin, rate, o.block, job.settings, o.perOctave, points, summary, error,
                         [&bar](double share) { bar.update(share); }))
        return failWith(error);
    bar.finish();

    PlotLabels labels;
    labels.summary = summary;
    labels.title = plugin->name() + ": magnitude response";
    char subtitle[160];
    std::snprintf(subtitle, sizeof subtitle, "sine bursts, %d points per octave, %g Hz sample rate", o.perOctave, rate);
    labels.subtitle = subtitle;
    // Every parameter's value as it stands after the measurement, joined as "Cutoff 500 Hz, ...".
    // Values that were not given with --set are shown too, so the plot says what it was measured
    // with.
    std::string settingText;
    for (const auto& p : plugin->parameters())
        settingText += (settingText.empty() ? "" : ", ") + p.name + " " + plugin->valueText(p.id, plugin->normalized(p.id)) +
                       (p.units.empty() ? "" : " " + p.units);
    if (!settingText.empty()) labels.subtitle += "; " + settingText;
    if (marked) {
        double now = plugin->normalized(marked->id);
        // The marker's place on the frequency axis is the parameter's plain value, which makes
        // sense for a parameter in Hz; one chosen by --mark is not checked for its unit.
        labels.markerHz = plugin->toPlain(marked->id, now);
        labels.markerLabel = marked->name + " " + plugin->valueText(marked->id, now) + " " + marked->units;
    }
    // The SVG and the CSV are independent: either or both are written from the same points, so
    // asking for both does not measure twice.
    if (!o.svg.empty() && !writeWholeFile(o.svg, responseSvg(points, labels), error)) return failWith(error);
    if (!o.csv.empty()) {
        std::string csv = "hz,db\n";
        char line[64];
        for (const auto& p : points) {
            std::snprintf(line, sizeof line, "%.3f,%.4f\n", p.hz, p.db);
            csv += line;
        }
        if (!writeWholeFile(o.csv, csv, error)) return failWith(error);
    }
    std::printf("reference level %.2f dB\n", summary.referenceDb);
    // A value of 0 or less means there is no such frequency to report, so the line is left out.
    if (summary.minus3dBHz > 0) std::printf("-3 dB at %.1f Hz\n", summary.minus3dBHz);
    return 0;
}

// --------------------------------------------------------------- presets

static int commandPresetSave(const Options& o) {
    // Takes the same set-up as a render, so --set, --state-in and --preset mean the same here.
    RenderJob job;
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = preparePlugin(o, job, error);
    if (!plugin) return failWith(error);
    // The values reach the processor as they do before a render: an empty
    // render settles it on them, then it reports its state.
    const double rate = 48000;
    if (!plugin->activate(rate, o.block)) return failWith(plugin->error());
    // An empty input: the render call is made for the values in the job, and out is not used
    // afterwards.
    std::vector<float> none, out;
    if (!renderMono(*plugin, rate, job, none, out, error)) return failWith(error);
    plugin->deactivate();
    std::string summary;
    // A format that cannot write such a file refuses here with its own error text, as the LV2
    // loader does.
    if (!plugin->savePreset(o.positional[1], summary, error)) return failWith(error);
    std::printf("%s\n", summary.c_str());
    return 0;
}

// A chunk's bytes in hex, the first 64 of them.
static std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[4];
    // The cap keeps a large chunk to one readable line. The separator goes before every byte but
    // the first, so the bytes 10 and 255 give "0A FF".
    for (size_t i = 0; i < bytes.size() && i < 64; i++) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        out += std::string(i ? " " : "") + two;
    }
    // Marks a shortened dump; exactly 64 bytes are shown whole, without it.
    if (bytes.size() > 64) out += " ...";
    return out;
}

// Reads the preset from its file alone: no plug-in is loaded, so it also works for a preset whose
// plug-in is not installed.
static int commandPresetInfo(const Options& o) {
    const std::string& path = o.positional[0];
    std::vector<uint8_t> file;
    std::string error;
    if (!readWholeFile(path, file, error)) return failWith(error);
    PresetFile preset;
    if (!parsePreset(file, preset, error)) return failWith(path + ": " + error);
    std::printf("file:    %s, %zu bytes\nheader:  VST3, version %d\nclass:   %s\n", path.c_str(), file.size(),
                preset.version, preset.classId.c_str());
    std::printf("chunks:  %zu, listed at offset %lld\n", preset.chunks.size(), (long long)preset.listOffset);
    for (const auto& c : preset.chunks) {
        std::vector<uint8_t> bytes = presetChunkBytes(file, c);
        // Names the chunk IDs that are known here; any other chunk is still listed, with no role
        // after its ID.
        const char* role = c.id == "Comp"   ? " (processor state)"
                           : c.id == "Cont" ? " (controller state)"
                           : c.id == "Info" ? " (meta information)"
                           : c.id == "Prog" ? " (program data)"
                                            : "";
        std::printf("  %s%s: offset %lld, %lld bytes\n", c.id.c_str(), role, (long long)c.offset, (long long)c.size);
        // The Info chunk is text and is printed as it is; the others are shown in hex, and an
        // empty one gets no content line.
        if (c.id == "Info")
            std::printf("    %s\n", std::string(bytes.begin(), bytes.end()).c_str());
        else if (!bytes.empty())
            std::printf("    %s\n", hexBytes(bytes).c_str());
    }
    if (!preset.find("Comp")) std::printf("note: no Comp chunk, so a host loads no processor state from it\n");
    return 0;
}

// --------------------------------------------------------------- compare

// The lag search compares up to frames x (max lag + 1) samples; beyond this
// it would run for minutes.
static const double mostComparisons = 4e9;

static int commandCompare(const Options& o) {
    MonoAudio a, b;
    std::string error;
    // The options count channels from 1 and the reader from 0. If A cannot be read, B is not
    // tried, so the error is about the first file that failed.
    if (!readMonoAudio(o.positional[0], a, error, o.channel - 1) ||
        !readMonoAudio(o.positional[1], b, error, o.channelB - 1))
        return failWith(error);
    const size_t na = a.samples.size(), nb = b.samples.size();
    // Worked out in double because the product can exceed an int. A million frames with --max-lag
    // 3999 makes 4e9 comparisons, which is just accepted; one lag more is refused.
    const double comparisons = (double)std::min(na, nb) * (o.maxLag + 1.0);
    if (comparisons > mostComparisons)
        return failWith("--max-lag " + std::to_string(o.maxLag) + " over " + std::to_string(std::min(na, nb)) +
                        " frames asks for " + numberText(comparisons) + " sample comparisons; expected at most " +
                        numberText(mostComparisons) + ": give a smaller --max-lag");
    // The samples of A and B paired at a lag (B behind A).
    auto paired = [&](int lag) { return std::min(na, nb - std::min(nb, (size_t)lag)); };
    // The lag with the fewest mismatches wins, a frame without a partner
    // counting as one; ties go to the smaller lag.
    int bestLag = 0;
    // The largest size_t, above any real count, so lag 0 always becomes the first best.
    size_t bestMismatches = (size_t)-1;
    for (int lag = 0; lag <= o.maxLag; lag++) {
        // Zero once the lag reaches the end of B; the inner std::min keeps the unsigned
        // subtraction from wrapping there.
        const size_t n = paired(lag);
        // Starts with the frames left without a partner. With 5 frames in A and 7 in B, lag 0
        // pairs 5 and starts at 2, while lag 2 pairs 5 and starts at 0. Without this, a long lag
        // with few pairs would look like a good match.
        size_t mismatches = std::max(na, nb - std::min(nb, (size_t)lag)) - n;
        // Stops as soon as this lag can no longer beat the best one, which makes most wrong lags
        // cheap: they differ from the start.
        for (size_t i = 0; i < n && mismatches < bestMismatches; i++)
            mismatches += a.samples[i] != b.samples[i + (size_t)lag];
        // Strictly fewer, so that on a tie the smaller lag, tried first, stays.
        if (mismatches < bestMismatches) {
            bestMismatches = mismatches;
            bestLag = lag;
        }
    }
    const size_t n = paired(bestLag);
    // A second pass at the chosen lag only, because the search stops early on losing lags and
    // keeps no differences.
    size_t differing = 0;
    double maxDiff = 0, sumSq = 0, sumA = 0, sumB = 0;
    for (size_t i = 0; i < n; i++) {
        double x = a.samples[i], y = b.samples[i + (size_t)bestLag];
        // Exact comparison, with no tolerance: a difference in the last bit counts. Samples that
        // are both 0 but of opposite sign are equal.
        differing += x != y;
        maxDiff = std::max(maxDiff, std::fabs(x - y));
        sumSq += (x - y) * (x - y);
        sumA += x * x;
        sumB += y * y;
    }
    // Frames after the compared stretch, which nothing was compared with.
    const size_t unpairedA = na - n, unpairedB = nb - std::min(nb, (size_t)bestLag) - n;
    // With no pairs, as for an empty file, the levels are 0 instead of a division by zero.
    auto rms = [n](double sum) { return n ? std::sqrt(sum / (double)n) : 0.0; };
    std::printf("frames %zu %zu\nlag %d\ncompared %zu\ndiffering %zu\nunpaired %zu %zu\nmax_abs_diff %.9g\n"
                "rms_diff %.9g\nrms_a %.9g\nrms_b %.9g\n",
                na, nb, bestLag, n, differing, unpairedA, unpairedB, maxDiff, rms(sumSq), rms(sumA), rms(sumB));
    // n is the smaller of the two lengths being paired, so at most one of the two counts is above
    // zero; that is why the message can add them up and name one file.
    if (unpairedA || unpairedB) {
        // B's length is also given after the lag, since its first frames were skipped: 7 frames at
        // lag 2 leave 5 to compare.
        const std::string afterLag =
            bestLag ? " (" + std::to_string(nb - std::min(nb, (size_t)bestLag)) + " after the lag)" : "";
        std::printf("lengths differ: A has %zu frames, B %zu%s; the last %zu of %s were compared with nothing\n", na, nb,
                    afterLag.c_str(), unpairedA + unpairedB, unpairedA ? "A" : "B");
    }
    // Frames left over count as a difference even when every compared sample agrees. Frames of B
    // skipped by the lag do not, so a purely delayed copy of A gives 0.
    return differing || unpairedA || unpairedB ? 1 : 0;
}

// --------------------------------------------------------------- wavinfo

static int commandWavInfo(const Options& o) {
    // Only the frame count and the file's properties are used; the channel that was read does not
    // matter.
    MonoAudio audio;
    std::string error;
    if (!readMonoAudio(o.positional[0], audio, error)) return failWith(error);
    std::printf("frames %zu\nchannels %d\nrate %d\nseconds %.6f\n", audio.samples.size(), audio.sourceChannels,
                audio.sampleRate, audio.sampleRate ? (double)audio.samples.size() / audio.sampleRate : 0.0);
    return 0;
}

// -------------------------------------------------------------- generate

static int commandGenerate(const Options& o) {
    const double rate = o.rate > 0 ? o.rate : 48000;
    const double pi = 3.14159265358979323846;
    // Rounded to the nearest frame. At the lowest rate and duration the options accept, 1000 Hz
    // and 0.001 s, this is 1, so there is always a sample to write.
    const size_t n = (size_t)std::llround(o.seconds * rate);
    // A fixed seed, so the same options always generate the same noise, and files made from it can
    // be compared.
    uint32_t seed = 0x12345678u;
    auto noise = [&seed]() {
        // Relies on unsigned arithmetic wrapping at 32 bits.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits scaled to -1 up to but not including 1: 0 gives -1, and 0x800000, half
        // of the range, gives 0.
        return (double)(seed >> 8) / (double)(1u << 24) * 2 - 1;
    };
    const std::string kind = o.signal;
    // The sample at i, made in order: noise and the saw carry their state on.
    double phase = 0;
    // Filled in by the branch for the chosen signal. The noise and saw versions refer to variables
    // of this function, so it must not outlive the call.
    std::function<float(size_t)> sample;
    if (kind == "noise") {
        sample = [&](size_t) { return (float)(0.5 * noise()); };
    } else if (kind == "impulse") {
        // One full-scale sample at the start and silence after it, so a render of it shows the
        // impulse response.
        sample = [](size_t i) { return i == 0 ? 1.0f : 0.0f; };
    } else if (kind.compare(0, 5, "sine:") == 0) {
        const std::string text = kind.substr(5);
        char* end = nullptr;
        double hz = std::strtod(text.c_str(), &end);
        // Half the rate itself is refused too, since a sine there would be sampled only at its
        // zero crossings. The check waits until here because the limit depends on --rate.
        if (text.empty() || *end || !(hz > 0 && hz < rate / 2))
            return usageError(commandNamed("generate"), "--signal " + kind +
                                                            ": expected sine:HZ with HZ above 0 and below " +
                                                            numberText(rate / 2) + " Hz, half the sample rate of " +
                                                            numberText(rate) + " Hz");
        // Computed from i alone, with no state, and captured by value because hz ends with this
        // branch.
        sample = [=](size_t i) { return (float)(0.5 * std::sin(2 * pi * hz * (double)i / rate)); };
    } else if (kind == "saw" || kind == "demo") {
        // demo: the first third white noise, then a saw rising 55 -> 880 Hz.
        const size_t noisePart = kind == "demo" ? n / 3 : 0, sawLength = n - noisePart;
        // noisePart and sawLength are copied, as they end with this branch; noise and phase are
        // shared, as they carry on from sample to sample.
        sample = [=, &noise, &phase](size_t i) {
            if (i < noisePart) return (float)(0.4 * noise());
            // Runs from 0 at the saw's first sample to 1 at its last. A saw of a single sample
            // would divide by zero, so it stays at 0.
            double t = sawLength > 1 ? (double)(i - noisePart) / (double)(sawLength - 1) : 0;
            // Rises by equal musical steps in equal times: four octaves, with 55 Hz at t = 0, 220
            // Hz halfway and 880 Hz at the end.
            double hz = 55.0 * std::pow(16.0, t);
            // Adds up the phase step by step instead of computing it from i, because the frequency
            // changes with every sample; this keeps the wave continuous. The whole part is dropped
            // below, so phase stays in 0 to 1.
            phase += hz / rate;
            phase -= std::floor(phase);
            return (float)(0.4 * (2 * phase - 1));
        };
    } else {
        return usageError(commandNamed("generate"),
                          "unknown signal '" + kind + "'; expected demo, noise, saw, sine:HZ or impulse");
    }
    std::string error;
    if (o.channels == 2) {
        // Both channels are held in memory, because the right one begins with the last sample of
        // the left.
        std::vector<std::vector<float>> channels(2, std::vector<float>(n));
        for (size_t i = 0; i < n; i++) channels[0][i] = sample(i);
        std::reverse_copy(channels[0].begin(), channels[0].end(), channels[1].begin());
        if (!writeWav(o.positional[0], channels, (int)std::lround(rate), error)) return failWith(error);
        return 0;
    }
    // The position carries on across the calls of fill, so the pieces must be asked for in order,
    // as the stateful signals need; the mono signal is never held whole here.
    size_t next = 0;
    auto fill = [&](float* piece, size_t count) {
        for (size_t k = 0; k < count; k++) piece[k] = sample(next++);
    };
    if (!writeMonoWav(o.positional[0], n, fill, (int)std::lround(rate), error)) return failWith(error);
    return 0;
}

static bool isHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// Steps in order: the program's name, the scan child, version and help, the command's name, then
// its options and outputs, and last the command itself. Each step returns on its own failure, so a
// command runs only with a checked command line.
int main(int argc, char** argv) {
    // Keeps the part after the last '/': "/usr/bin/vst3host" becomes "vst3host". With no '/', the
    // search gives npos, and adding 1 wraps to 0, which keeps the whole name. An empty argv[0]
    // leaves the default.
    if (argc > 0 && *argv[0]) {
        program = argv[0];
        program = program.substr(program.find_last_of('/') + 1);
    }
    if (argc < 2) return usageError(nullptr, "no command given");
    std::string name = argv[1];
    // find's child, not listed: the one place a foreign module is loaded for a scan.
    if (name == moduleScanCommand && argc == 3) runModuleScan(argv[2]);
    int first = 2;
    if (name == "--version") {
        std::printf("%s %s (%s, %s)\n", program.c_str(), dataProduct.versionText, dataProduct.name, dataProduct.vendor);
        return 0;
    }
    if (isHelp(name) || name == "help") {
        if (argc == 2) {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        // Joins the remaining words with spaces, so "help preset save" looks up the two-word name
        // "preset save".
        for (int i = 2; i < argc; i++) name = (i == 2 ? "" : name + " ") + argv[i];
        std::string text = usageOf(name);
        if (text.empty()) return usageError(nullptr, "unknown command '" + name + "'; expected one of: " + commandNames());
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    // "preset" takes a second word: save or info.
    if (name == "preset") {
        // Asked before argv[2] is read below; the usage shown is that of both preset commands.
        if (argc < 3) {
            std::fputs((program + ": preset needs a command: save or info\n" + usageOf(name)).c_str(), stderr);
            return 2;
        }
        if (isHelp(argv[2])) {
            std::fputs(usageOf(name).c_str(), stdout);
            return 0;
        }
        // Any second word is joined, even a wrong one: "preset load" then fails below as an
        // unknown command. The options begin one place later.
        name += std::string(" ") + argv[2];
        first = 3;
    }
    const Command* command = nullptr;
    for (const auto& c : commands)
        if (name == c.name) command = &c;
    if (!command)
        return usageError(nullptr, "unknown command '" + name + "'; expected one of: " + commandNames());
    // Looked for before the options are parsed, so "render --help" describes the command instead
    // of complaining about missing arguments.
    for (int i = first; i < argc; i++)
        if (isHelp(argv[i])) {
            std::fputs(usageOf(name).c_str(), stdout);
            return 0;
        }
    Options o;
    std::string error;
    if (!parseOptions(*command, argc, argv, first, o, error)) return usageError(command, error);
    // A bracketed synopsis allows fewer arguments, down to none; otherwise the count must match
    // exactly.
    const bool optionalArguments = command->arguments[0] == '[';
    if (optionalArguments ? o.positional.size() > command->argumentCount
                          : o.positional.size() != command->argumentCount)
        return usageError(command, std::string(command->name) + " takes " + (optionalArguments ? "at most " : "") +
                                       std::to_string(command->argumentCount) +
                                       " argument" + (command->argumentCount == 1 ? "" : "s") + " (" +
                                       command->arguments + "), got " + std::to_string(o.positional.size()));
    // Every file to write is checked before any work is done.
    std::vector<std::string> outputs = {o.stateOut, o.svg, o.csv};
    // The index is in range because the count was checked just above; the commands that name an
    // output file take an exact number of arguments.
    if (command->outputArgument >= 0) outputs.push_back(o.positional[(size_t)command->outputArgument]);
    for (const auto& path : outputs)
        if (!path.empty() && !checkWritable(path, error)) return failWith(error);
    // Set before the command runs, so that its own failures and the exceptions caught below give
    // 2, and 1 is left to mean that the files differ.
    if (command->run == commandCompare) failureStatus = 2;
    // A last guard: whatever a plug-in or a file makes the standard library
    // throw is told, not an abort.
    try {
        // bad_alloc has its own handler, placed before the one for std::exception, its base class,
        // which would otherwise catch it first.
        return command->run(o);
    } catch (const std::bad_alloc&) {
        return failWith(std::string(command->name) + ": out of memory");
    } catch (const std::exception& e) {
        return failWith(std::string(command->name) + " failed: " + e.what());
    }
}
