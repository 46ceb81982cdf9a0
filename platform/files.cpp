// File reading: open by name (creating a missing file empty), buffered reads
// in which bytes past the end read as zero, close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

[[noreturn]] void FailOpen(const std::string& name, int error) {
  if (error == ENOENT || error == ENOTDIR) Fail("Path not found");
  Fail("Cannot open \"" + name + "\": " + std::strerror(error));
}

}  // namespace

File::File(const std::string& name) {
  // Non-blocking, so that a name that turns out to be a pipe cannot hang the
  // open; for regular files it changes nothing.
  const int fd =
      ::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) FailOpen(name, errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    FailOpen(name, EISDIR);
  }
  fd_ = fd;
  buffer_ = std::make_unique<std::uint8_t[]>(kBufferSize);
}

File File::FromBytes(std::span<const std::uint8_t> bytes) {
  File f;
  f.fromMemory_ = true;
  f.memory_ = bytes;
  return f;
}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    memory_ = std::exchange(other.memory_, {});
    fromMemory_ = std::exchange(other.fromMemory_, false);
    buffer_ = std::move(other.buffer_);
    bufferPos_ = std::exchange(other.bufferPos_, 0);
    bufferLen_ = std::exchange(other.bufferLen_, 0);
    atEnd_ = std::exchange(other.atEnd_, false);
  }
  return *this;
}

File::~File() { Close(); }

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  fromMemory_ = false;
  memory_ = {};
  bufferPos_ = bufferLen_ = 0;
  atEnd_ = true;
}

bool File::IsOpen() const { return fd_ >= 0 || fromMemory_; }

void File::Refill() {
  bufferPos_ = bufferLen_ = 0;
  if (atEnd_ || fd_ < 0) {
    atEnd_ = true;
    return;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get(), kBufferSize);
    if (n > 0) {
      bufferLen_ = static_cast<std::size_t>(n);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file, or a read error: everything from here on reads as zero.
    atEnd_ = true;
    return;
  }
}

std::uint8_t File::ReadByte() {
  if (fromMemory_) {
    if (memory_.empty()) return 0;
    const std::uint8_t b = memory_.front();
    memory_ = memory_.subspan(1);
    return b;
  }
  if (bufferPos_ == bufferLen_) {
    Refill();
    if (bufferLen_ == 0) return 0;
  }
  return buffer_[bufferPos_++];
}

void File::Read(std::span<std::uint8_t> out) {
  if (fromMemory_) {
    const std::size_t n = std::min(out.size(), memory_.size());
    std::copy_n(memory_.begin(), n, out.begin());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0);
    memory_ = memory_.subspan(n);
    return;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    if (bufferPos_ == bufferLen_) {
      Refill();
      if (bufferLen_ == 0) break;
    }
    const std::size_t n = std::min(out.size() - done, bufferLen_ - bufferPos_);
    std::copy_n(buffer_.get() + bufferPos_, n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
    bufferPos_ += n;
    done += n;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0);
}

std::string File::Read(std::size_t n) {
  std::string text(n, '\0');
  Read(std::span(reinterpret_cast<std::uint8_t*>(text.data()), n));
  return text;
}

std::uint16_t File::ReadWord() {
  const std::uint8_t low = ReadByte();
  const std::uint8_t high = ReadByte();
  return static_cast<std::uint16_t>(low | (high << 8));
}

}  // namespace platform
