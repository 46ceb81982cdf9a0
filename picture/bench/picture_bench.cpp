// Decoding speed of ShowGif against giflib on the same bytes: the bundled
// splash and every picture that scripts/fetch_test_gifs.sh fetched.  Ours is
// the whole ShowGif from memory (header, palette, background fill, decoding
// into pixel memory); giflib's is DGifSlurp from memory through a read
// callback, then the first image's indices placed on a 320x200 canvas
// filled with the background index.
//
// Two views, both printed as ours / giflib per picture at the end:
// - the hot loop: Google Benchmark's repetitions (run with, for instance,
//   --benchmark_repetitions=30 --benchmark_enable_random_interleaving=true),
//   the ratio of the medians;
// - the first decode in a fresh process, with --first-decode=N: each picture
//   is decoded N times by each decoder, every time in a new process (this
//   program again, with --once), and the ratio is that of the medians.
// The goals: ours at most 0.30 of giflib's time on vesk.gif and earth.gif,
// and at most giflib's time on every picture, in both views.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/tests/giflib_reference.h"
#include "platform/headless.h"
#include "platform/platform.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using picture::testing::ReadWholeFile;
using Canvas = std::array<std::uint8_t, 320 * 200>;

void DecodeOurs(const std::vector<std::uint8_t>& bytes) {
  picture::ShowGif(platform::File::FromBytes(bytes));
  benchmark::DoNotOptimize(platform::Screen().data());
  benchmark::ClobberMemory();
}

// False when giflib cannot read the picture.
bool DecodeGiflib(const std::vector<std::uint8_t>& bytes, Canvas& canvas) {
  picture::testing::MemoryReader reader;
  const auto gif = picture::testing::Slurp(bytes, reader);
  if (!gif) return false;
  picture::testing::PlaceFirstImage(*gif, canvas);
  benchmark::DoNotOptimize(canvas.data());
  benchmark::ClobberMemory();
  return true;
}

void Ours(benchmark::State& state, const std::vector<std::uint8_t>* bytes) {
  platform::InstallHeadlessHost();
  for (auto _ : state) DecodeOurs(*bytes);
}

void Giflib(benchmark::State& state, const std::vector<std::uint8_t>* bytes) {
  Canvas canvas{};
  for (auto _ : state)
    if (!DecodeGiflib(*bytes, canvas)) {
      state.SkipWithError("giflib cannot read the picture");
      return;
    }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintRatios(const std::string& title,
                 const std::map<std::string, double>& times,
                 const std::vector<std::string>& pictures) {
  std::cout << "\n" << title << "\n";
  std::cout << "  " << std::left << std::setw(16) << "picture" << std::right
            << std::setw(12) << "ours us" << std::setw(12) << "giflib us"
            << std::setw(10) << "ratio"
            << "\n";
  for (const std::string& p : pictures) {
    const auto ours = times.find("ours/" + p);
    const auto theirs = times.find("giflib/" + p);
    if (ours == times.end() || theirs == times.end()) continue;
    std::cout << "  " << std::left << std::setw(16) << p << std::right
              << std::fixed << std::setprecision(2) << std::setw(12)
              << ours->second << std::setw(12) << theirs->second
              << std::setprecision(3) << std::setw(10)
              << ours->second / theirs->second << "\n";
  }
}

// Keeps each benchmark's median (or its single run's time) in microseconds.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      if (!aggregate && run.repetitions > 1) continue;
      times_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& times() const { return times_; }

 private:
  std::map<std::string, double> times_;
};

double NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// --once=ours|giflib PATH: one decode in this fresh process; prints its time
// in nanoseconds.  The file is read and the screen or canvas made before the
// clock starts.
int RunOnce(const std::string& decoder, const char* path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  static Canvas canvas;
  canvas.fill(0);
  platform::InstallHeadlessHost();
  const double start = NowNs();
  if (decoder == "ours") {
    DecodeOurs(bytes);
  } else if (!DecodeGiflib(bytes, canvas)) {
    return 1;
  }
  const double end = NowNs();
  std::printf("%.0f\n", end - start);
  return 0;
}

// One --once run in a new process; its time in microseconds, or < 0.
double TimeInFreshProcess(const std::string& decoder, const fs::path& path) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string once = "--once=" + decoder;
  const std::string file = path.string();
  char* argv[] = {const_cast<char*>("picture_bench"),
                  const_cast<char*>(once.c_str()),
                  const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::strtod(text.c_str(), nullptr) / 1000;
}

// Medians of `runs` fresh-process decodes per picture and decoder; the two
// decoders take turns, so that both see the same machine.
std::map<std::string, double> FirstDecodes(
    int runs, const std::vector<std::pair<std::string, fs::path>>& pictures) {
  std::map<std::string, double> medians;
  for (const auto& [name, path] : pictures) {
    std::map<std::string, std::vector<double>> samples;
    for (int i = 0; i < runs; ++i)
      for (const char* decoder : {"ours", "giflib"}) {
        const double us = TimeInFreshProcess(decoder, path);
        if (us >= 0) samples[decoder].push_back(us);
      }
    for (const auto& [decoder, times] : samples)
      if (!times.empty()) medians[decoder + "/" + name] = Median(times);
  }
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--once=", 7) == 0)
    return RunOnce(argv[1] + 7, argv[2]);
  int firstDecodeRuns = 0;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--first-decode=", 15) == 0) {
      firstDecodeRuns = std::atoi(argv[i] + 15);
      std::copy(argv + i + 1, argv + argc + 1, argv + i);
      --argc;
      --i;
    }

  const fs::path gifs = picture::testing::TestGifDir(QUORVEL_TEST_GIFS_DIR);
  std::vector<std::pair<std::string, fs::path>> wanted = {
      {"vesk.gif", fs::path(QUORVEL_SOURCE_DIR) / "assets" / "vesk.gif"}};
  if (fs::is_directory(gifs)) {
    std::vector<fs::path> fetched;
    for (const auto& entry : fs::directory_iterator(gifs))
      if (entry.path().extension() == ".gif") fetched.push_back(entry.path());
    std::sort(fetched.begin(), fetched.end());
    for (const fs::path& p : fetched)
      wanted.emplace_back(p.filename().string(), p);
  }
  if (wanted.size() == 1)
    std::cerr << "picture_bench: no pictures in " << gifs.string()
              << " (scripts/fetch_test_gifs.sh fetches them)\n";
  // Stable storage: the benchmarks keep pointers to the bytes.
  static std::map<std::string, std::vector<std::uint8_t>> pictures;
  std::vector<std::string> names;
  for (const auto& [name, path] : wanted) {
    pictures[name] = ReadWholeFile(path);
    names.push_back(name);
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), Ours,
                                 &pictures[name])
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("giflib/" + name).c_str(), Giflib,
                                 &pictures[name])
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios("hot loop, medians: ours / giflib", reporter.times(), names);
  if (firstDecodeRuns > 0)
    PrintRatios("first decode in a fresh process, medians of " +
                    std::to_string(firstDecodeRuns) + ": ours / giflib",
                FirstDecodes(firstDecodeRuns, wanted), names);
  benchmark::Shutdown();
  return 0;
}
