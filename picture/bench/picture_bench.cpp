// Decoding speed of ShowGif against giflib on the same bytes, in one process:
// the bundled splash and the Tk demo pictures earth.gif, earthris.gif
// (interlaced) and mickey.gif fetched by scripts/fetch_test_gifs.sh.  Ours
// is the whole ShowGif from memory (header, palette, background fill,
// decoding into pixel memory); giflib's is DGifSlurp from memory through a
// read callback, then the first image's indices placed on a 320x200 canvas
// filled with the background index.  The goal is ours at most 0.5x giflib's
// time on each picture; the ratios are printed at the end (with
// --benchmark_repetitions=N, of the fastest of the N runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/tests/giflib_reference.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;
using picture::testing::ReadWholeFile;

void Ours(benchmark::State& state, const std::vector<std::uint8_t>* bytes) {
  platform::InstallHeadlessHost();
  for (auto _ : state) {
    picture::ShowGif(platform::File::FromBytes(*bytes));
    benchmark::DoNotOptimize(platform::Screen().data());
    benchmark::ClobberMemory();
  }
}

void Giflib(benchmark::State& state, const std::vector<std::uint8_t>* bytes) {
  std::array<std::uint8_t, 320 * 200> canvas{};
  for (auto _ : state) {
    picture::testing::MemoryReader reader;
    const auto gif = picture::testing::Slurp(*bytes, reader);
    if (!gif) {
      state.SkipWithError("giflib cannot read the picture");
      return;
    }
    picture::testing::PlaceFirstImage(*gif, canvas);
    benchmark::DoNotOptimize(canvas.data());
    benchmark::ClobberMemory();
  }
}

// Keeps each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One time per benchmark: the single run's, or with repetitions the
    // fastest, which is the least disturbed by the rest of the machine.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min")
        continue;
      times_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios(const std::vector<std::string>& pictures) const {
    std::cout << "\nours / giflib (goal: at most 0.5)\n";
    for (const std::string& p : pictures) {
      const auto ours = times_.find("ours/" + p);
      const auto theirs = times_.find("giflib/" + p);
      if (ours == times_.end() || theirs == times_.end()) continue;
      std::cout << "  " << p << ": " << ours->second / theirs->second << "\n";
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path gifs = picture::testing::TestGifDir(QUORVEL_TEST_GIFS_DIR);
  const std::vector<std::pair<std::string, fs::path>> wanted = {
      {"vesk.gif", fs::path(QUORVEL_SOURCE_DIR) / "assets" / "vesk.gif"},
      {"earth.gif", gifs / "earth.gif"},
      {"earthris.gif", gifs / "earthris.gif"},
      {"mickey.gif", gifs / "mickey.gif"},
  };
  // Stable storage: the benchmarks keep pointers to the bytes.
  static std::map<std::string, std::vector<std::uint8_t>> pictures;
  std::vector<std::string> names;
  for (const auto& [name, path] : wanted) {
    if (!fs::exists(path)) {
      std::cerr << "picture_bench: " << path.string()
                << " is missing (scripts/fetch_test_gifs.sh fetches it)\n";
      continue;
    }
    pictures[name] = ReadWholeFile(path);
    names.push_back(name);
  }
  const auto fastest = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  for (const std::string& name : names) {
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), Ours,
                                 &pictures[name])
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
    benchmark::RegisterBenchmark(("giflib/" + name).c_str(), Giflib,
                                 &pictures[name])
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", fastest);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(names);
  benchmark::Shutdown();
  return 0;
}
