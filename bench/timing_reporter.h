#pragma once
// The console report of a benchmark run, keeping each benchmark's timings so
// that the program can print its ratios to a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

struct Timing {
  double fastest = std::numeric_limits<double>::infinity();  // ns, over all repetitions
  double mean_sum = 0;                                       // ns
  int repetitions = 0;
  double mean() const { return mean_sum / repetitions; }
};

class TimingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Timing& timing = timings_[run.run_name.function_name];
      // A benchmark that times its own batches reports the fastest one as a
      // counter; otherwise a repetition's time is its fastest.
      const auto fastest = run.counters.find("fastest_ns");
      timing.fastest =
          std::min(timing.fastest, fastest != run.counters.end() ? fastest->second.value : run.GetAdjustedRealTime());
      timing.mean_sum += run.GetAdjustedRealTime();
      ++timing.repetitions;
    }
  }

  // The timing of a benchmark by name, or nullptr when it did not run.
  const Timing* find(const std::string& name) const {
    const auto found = timings_.find(name);
    return found == timings_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, Timing> timings_;
};
