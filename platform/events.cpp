// Looks at the window's events during long work, a few times a frame at most.
#include <time.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/state.h"

namespace platform {

namespace {

// Often enough that a close is noticed well within a tenth of a second.
constexpr std::int64_t kEventLookIntervalNs = 10'000'000;
// The clock is read on every eighth call only: a call then costs a count.
constexpr int kCallsPerClockRead = 8;

// A clock that costs a few nanoseconds to read (no system call); its
// millisecond-scale resolution is all the interval needs.
std::int64_t CoarseNowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void AttendEvents() {
  detail::Display& d = detail::TheDisplay();
  if (--d.callsToClockRead > 0) return;
  d.callsToClockRead = kCallsPerClockRead;
  const std::int64_t now = CoarseNowNs();
  if (now < d.nextEventLook) return;
  d.nextEventLook = now + kEventLookIntervalNs;
  detail::LookAtEvents();
}

namespace detail {

void LookAtEvents() {
  Display& d = TheDisplay();
  if (d.host) d.host->AttendEvents();
}

}  // namespace detail

}  // namespace platform
