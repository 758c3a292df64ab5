// Figures of interleaved repetitions: the min and the median of every
// benchmark, in ns per item, collected beside the console output.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

inline double benchMinimum(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// Register benchmarks with ->ComputeStatistics("min", benchMinimum) and set
// itemsPerIteration[name] for every benchmark whose figures are wanted.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> itemsPerIteration;
    std::map<std::string, std::map<std::string, double>> nsPerItem;  // name -> "min" / "median"

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            std::string aggregate = run.run_type == Run::RT_Aggregate ? run.aggregate_name : "";
            if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) aggregate = "single";
            if (aggregate != "min" && aggregate != "median" && aggregate != "single") continue;
            const std::string name = run.run_name.function_name;
            if (!itemsPerIteration.count(name)) continue;
            const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit) /
                              itemsPerIteration[name];
            if (aggregate == "single") {
                nsPerItem[name]["min"] = nsPerItem[name]["median"] = ns;
            } else {
                nsPerItem[name][aggregate] = ns;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs the registered benchmarks into the reporter: nine repetitions
// interleaved at random, aggregates only, unless the command line says
// otherwise (later flags win). False on an unknown flag.
inline bool benchRun(int argc, char** argv, FigureReporter& reporter) {
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    static char minTime[] = "--benchmark_min_time=0.1";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions, interleave, aggregatesOnly, minTime});
    argc = (int)args.size();
    benchmark::Initialize(&argc, args.data());
    if (benchmark::ReportUnrecognizedArguments(argc, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
