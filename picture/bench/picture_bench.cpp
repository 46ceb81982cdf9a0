// Decoding speed of ShowGif against two peers on the same bytes: giflib and
// stb_image, on the bundled splash and every picture that
// scripts/fetch_test_gifs.sh fetched.  Ours is the whole ShowGif from memory
// (header, palette, background fill, decoding into pixel memory); giflib's
// is DGifSlurp from memory through a read callback, then the first image's
// indices placed on a 320x200 canvas filled with the background index;
// stb_image's is stbi_load_from_memory, which gives the first image as RGBA
// on the logical screen.
//
// Three views, each printed per picture at the end with the ratios:
// - hot: the same bytes again and again (Google Benchmark's repetitions,
//   medians; run with, for instance, --benchmark_repetitions=20
//   --benchmark_enable_random_interleaving=true);
// - recoded: the picture re-encoded in several forms of the same statistics
//   (recoded.h), decoded in turn, so that no decoder meets the same code
//   stream twice in a row and the branch predictors cannot learn it;
// - with --first-decode=N, the first decode in a fresh process: each picture
//   decoded N times by each decoder, every time in a new process (this
//   program again, with --once), the decoders taking turns; medians of the
//   times and of the page faults taken during the decode.
// --codes prints how many codes each picture has, for counts per code
// (count_instructions.sh).  Pin the run to one processor with taskset.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/resource.h>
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

#include "picture/bench/recoded.h"
#include "picture/picture.h"
#include "picture/testing/giflib_reference.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using picture::testing::ReadWholeFile;
using picture::writer::Bytes;
using Canvas = std::array<std::uint8_t, 320 * 200>;

constexpr const char* kDecoders[] = {"ours", "giflib", "stb"};

// The goals as shares of giflib's time, hot and recoded; other pictures
// at most half of giflib's time and less than stb_image's.
double GoalShare(const std::string& picture) {
  static const std::map<std::string, double> goals = {{"vesk.gif", 0.24},
                                                      {"earth.gif", 0.26},
                                                      {"mickey.gif", 0.11},
                                                      {"earthris.gif", 0.07}};
  const auto goal = goals.find(picture);
  return goal != goals.end() ? goal->second : 0.5;
}

void DecodeOurs(const Bytes& bytes) {
  picture::ShowGif(platform::File::FromBytes(bytes));
  benchmark::DoNotOptimize(platform::Screen().data());
  benchmark::ClobberMemory();
}

// False when giflib cannot read the picture.
[[gnu::noinline]] bool DecodeGiflib(const Bytes& bytes, Canvas& canvas) {
  picture::testing::MemoryReader reader;
  const auto gif = picture::testing::Slurp(bytes, reader);
  if (!gif) return false;
  picture::testing::PlaceFirstImage(*gif, canvas);
  benchmark::DoNotOptimize(canvas.data());
  benchmark::ClobberMemory();
  return true;
}

// False when stb_image cannot read the picture.
[[gnu::noinline]] bool DecodeStb(const Bytes& bytes) {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                            &width, &height, &channels, 0);
  if (pixels == nullptr) return false;
  benchmark::DoNotOptimize(pixels);
  benchmark::ClobberMemory();
  stbi_image_free(pixels);
  return true;
}

// One decode of `bytes` by `decoder`; false when it cannot read them.  The
// peers' decodes are out of line, so that count_instructions.sh finds them.
bool Decode(const std::string& decoder, const Bytes& bytes, Canvas& canvas) {
  if (decoder == "ours") {
    DecodeOurs(bytes);
    return true;
  }
  if (decoder == "giflib") return DecodeGiflib(bytes, canvas);
  return DecodeStb(bytes);
}

// Decodes the forms in turn, one a iteration.
void Run(benchmark::State& state, std::string decoder,
         const std::vector<Bytes>* forms) {
  platform::InstallHeadlessHost();
  static Canvas canvas;
  std::size_t next = 0;
  for (auto _ : state) {
    if (!Decode(decoder, (*forms)[next], canvas)) {
      state.SkipWithError("the decoder cannot read the picture");
      return;
    }
    if (++next == forms->size()) next = 0;
  }
}

// The background fill of the whole screen alone, which every ShowGif makes
// before it decodes: a store of 64000 bytes, the floor of ours on a tiny
// picture.  The colour changes every time, as the bytes are stored anyway.
void RunScreenFill(benchmark::State& state) {
  platform::InstallHeadlessHost();
  platform::SetDisplayMode(platform::kGraphicsMode);
  int colour = 0;
  for (auto _ : state) {
    platform::FilledBox(0, 0, platform::kWidth - 1, platform::kHeight - 1,
                        colour++ & 1);
    benchmark::DoNotOptimize(platform::Screen().data());
    benchmark::ClobberMemory();
  }
}
constexpr const char* kScreenFill = "screen-fill/hot";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One table of a view: each decoder's figure, ours / giflib, ours / stb and
// the goal for ours / giflib, with "met" or "NOT met" when `goals` is set.
void PrintView(const std::string& title, const std::string& view,
               const std::map<std::string, double>& figures,
               const std::vector<std::string>& pictures,
               const std::string& unit, bool goals) {
  std::cout << "\n"
            << title << "\n  " << std::left << std::setw(16) << "picture"
            << std::right;
  for (const char* d : kDecoders)
    std::cout << std::setw(11) << std::string(d) + " " + unit;
  std::cout << std::setw(10) << "/giflib" << std::setw(9) << "/stb";
  if (goals) std::cout << std::setw(8) << "goal";
  std::cout << "\n";
  for (const std::string& p : pictures) {
    std::map<std::string, double> f;
    for (const char* d : kDecoders) {
      const auto found = figures.find(std::string(d) + "/" + view + "/" + p);
      if (found != figures.end()) f[d] = found->second;
    }
    if (!f.count("ours")) continue;
    std::cout << "  " << std::left << std::setw(16) << p << std::right
              << std::fixed;
    for (const char* d : kDecoders) {
      if (f.count(d))
        std::cout << std::setprecision(2) << std::setw(11) << f[d];
      else std::cout << std::setw(11) << "-";
    }
    const double toGiflib = f.count("giflib") ? f["ours"] / f["giflib"] : 0;
    const double toStb = f.count("stb") ? f["ours"] / f["stb"] : 0;
    std::cout << std::setprecision(3) << std::setw(10) << toGiflib
              << std::setw(9) << toStb;
    if (goals) {
      // The goal for the first decode is giflib's time; else a share of it,
      // and for the other pictures also less than stb_image's.
      const bool first = view == "first";
      const double share = first ? 1.0 : GoalShare(p);
      bool met = toGiflib <= share;
      if (!first && share == 0.5 && f.count("stb")) met = met && toStb < 1;
      std::cout << std::setprecision(2) << std::setw(8) << share << "  "
                << (met ? "met" : "NOT met");
    }
    std::cout << "\n";
  }
}

// The fill's time, and for the pictures where it is a large share of ours,
// ours without it against stb_image, which decodes into a buffer of the
// image's own size and fills no screen.
void PrintScreenFill(const std::map<std::string, double>& times,
                     const std::vector<std::string>& pictures) {
  const auto fill = times.find(kScreenFill);
  if (fill == times.end()) return;
  std::cout << "\nthe screen's background fill alone: " << std::fixed
            << std::setprecision(2) << fill->second << " us\n";
  for (const std::string& p : pictures) {
    const auto ours = times.find("ours/hot/" + p);
    const auto stb = times.find("stb/hot/" + p);
    if (ours == times.end() || stb == times.end()) continue;
    if (ours->second > 4 * fill->second) continue;
    std::cout << "  " << std::left << std::setw(16) << p << std::right
              << "ours without it " << std::setprecision(2)
              << ours->second - fill->second << " us, / stb "
              << std::setprecision(3)
              << (ours->second - fill->second) / stb->second << "\n";
  }
}

// Keeps each benchmark's median (or its single run's time) in microseconds.
class MedianReporter : public benchmark::ConsoleReporter {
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

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// --once=ours|giflib|stb PATH: one decode in this fresh process; prints its
// time in nanoseconds and the minor page faults taken during it.  The file
// is read before the clock starts, and the 320x200 outputs of ours and
// giflib are in the same state: the display's screen memory is zeroed when
// the platform makes the display (InstallHeadlessHost), and giflib's canvas
// is zeroed here.  Everything else each decoder allocates, and the first
// touch of it, counts in its time.
int RunOnce(const std::string& decoder, const char* path) {
  const Bytes bytes = ReadWholeFile(path);
  static Canvas canvas;
  canvas.fill(0);
  platform::InstallHeadlessHost();
  const long faultsBefore = MinorFaults();
  const double start = NowNs();
  if (!Decode(decoder, bytes, canvas)) return 1;
  const double end = NowNs();
  const long faults = MinorFaults() - faultsBefore;
  std::printf("%.0f %ld\n", end - start, faults);
  return 0;
}

// What one --once run measured: its time in microseconds (< 0 when it
// failed) and the page faults taken during the decode.
struct FreshRun {
  double us = -1;
  double faults = 0;
};

// One --once run in a new process.
FreshRun RunInFreshProcess(const std::string& decoder, const fs::path& path) {
  int out[2];
  if (pipe(out) != 0) return {};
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
  if (spawned != 0) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  char* rest = nullptr;
  FreshRun run;
  run.us = std::strtod(text.c_str(), &rest) / 1000;
  run.faults = std::strtod(rest, nullptr);
  return run;
}

// Medians of `runs` fresh-process decodes per picture and decoder, of the
// times and of the page faults; the decoders take turns, so that all see the
// same machine.
struct FirstDecodeMedians {
  std::map<std::string, double> times;
  std::map<std::string, double> faults;
};

FirstDecodeMedians FirstDecodes(
    int runs, const std::vector<std::pair<std::string, fs::path>>& pictures) {
  FirstDecodeMedians medians;
  for (const auto& [name, path] : pictures) {
    std::map<std::string, std::vector<FreshRun>> samples;
    for (int i = 0; i < runs; ++i)
      for (const char* decoder : kDecoders) {
        const FreshRun run = RunInFreshProcess(decoder, path);
        if (run.us >= 0) samples[decoder].push_back(run);
      }
    for (const auto& [decoder, taken] : samples) {
      if (taken.empty()) continue;
      std::vector<double> times;
      std::vector<double> faults;
      for (const FreshRun& run : taken) {
        times.push_back(run.us);
        faults.push_back(run.faults);
      }
      const std::string key = decoder + "/first/" + name;
      medians.times[key] = Median(times);
      medians.faults[key] = Median(faults);
    }
  }
  return medians;
}

// The number of codes of a GIF file's first image up to its end code (or
// the end of its data), read with the widths a decoder reads them at; 0 when
// the file is not a plain GIF87a picture.
long CountCodes(const Bytes& bytes) {
  if (bytes.size() < 13) return 0;
  std::size_t at = 13 + (bytes[10] & 0x80 ? 3u << ((bytes[10] & 7) + 1) : 0);
  while (at < bytes.size() && bytes[at] == 0x21) {
    at += 2;
    while (at < bytes.size() && bytes[at] != 0) at += bytes[at] + 1u;
    ++at;
  }
  if (at + 11 > bytes.size() || bytes[at] != 0x2C) return 0;
  const int s = bytes[at + 10];
  if (s >= 12) return 0;
  Bytes data;
  for (at += 11; at < bytes.size() && bytes[at] != 0; at += bytes[at] + 1u)
    data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                    bytes.size(), at + 1 + bytes[at])));
  const int clear = 1 << s;
  int width = s + 1;
  int nextFree = clear + 2;
  bool afterClear = false;
  long codes = 0;
  for (std::size_t bit = 0; bit + width <= 8 * data.size();) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    ++codes;
    if (code == clear + 1) break;
    if (code == clear) {
      width = s + 1;
      nextFree = clear + 2;
      afterClear = true;
    } else if (afterClear) {
      afterClear = false;
    } else if (nextFree < 4096) {
      ++nextFree;
      if (nextFree > (1 << width) - 1 && width < 12) ++width;
    }
  }
  return codes;
}

// How many re-encoded forms a picture gets: enough that the forms together
// hold some hundred thousand codes, within 8 to 64.
int FormCount(const Bytes& bytes) {
  const long codes = std::max(1L, CountCodes(bytes));
  return static_cast<int>(std::clamp(200000L / codes, 8L, 64L));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--once=", 7) == 0)
    return RunOnce(argv[1] + 7, argv[2]);
  int firstDecodeRuns = 0;
  bool printCodes = false;
  for (int i = 1; i < argc; ++i) {
    const bool first = std::strncmp(argv[i], "--first-decode=", 15) == 0;
    const bool codes = std::strcmp(argv[i], "--codes") == 0;
    if (!first && !codes) continue;
    if (first) firstDecodeRuns = std::atoi(argv[i] + 15);
    printCodes = printCodes || codes;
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
  if (printCodes) {
    for (const auto& [name, path] : wanted)
      std::cout << name << " " << CountCodes(ReadWholeFile(path)) << " "
                << path.string() << "\n";
    return 0;
  }
  // Stable storage: the benchmarks keep pointers to the forms.
  static std::map<std::string, std::vector<Bytes>> hot;
  static std::map<std::string, std::vector<Bytes>> recoded;
  std::vector<std::string> names;
  for (const auto& [name, path] : wanted) {
    hot[name] = {ReadWholeFile(path)};
    recoded[name] =
        picture::bench::RecodedForms(hot[name][0], FormCount(hot[name][0]));
    names.push_back(name);
    for (const char* view : {"hot", "recoded"}) {
      const std::vector<Bytes>* forms =
          view == std::string("hot") ? &hot[name] : &recoded[name];
      if (forms->empty()) continue;
      for (const char* decoder : kDecoders)
        benchmark::RegisterBenchmark(
            (std::string(decoder) + "/" + view + "/" + name).c_str(), Run,
            decoder, forms)
            ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RegisterBenchmark(kScreenFill, RunScreenFill)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintView("hot, medians in us", "hot", reporter.times(), names, "us", true);
  PrintScreenFill(reporter.times(), names);
  PrintView("recoded, medians in us (per decode)", "recoded", reporter.times(),
            names, "us", true);
  if (firstDecodeRuns > 0) {
    const FirstDecodeMedians first = FirstDecodes(firstDecodeRuns, wanted);
    const std::string of = "medians of " + std::to_string(firstDecodeRuns);
    PrintView("first decode in a fresh process, " + of + ", in us", "first",
              first.times, names, "us", true);
    PrintView("page faults during that decode, " + of, "first", first.faults,
              names, "pf", false);
  }
  benchmark::Shutdown();
  return 0;
}
