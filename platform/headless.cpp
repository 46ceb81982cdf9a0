// The headless host of the tests.
#include "platform/headless.h"

namespace platform {

HeadlessHost& InstallHeadlessHost() {
  auto host = std::make_unique<HeadlessHost>();
  HeadlessHost& ref = *host;
  InstallHost(std::move(host));
  return ref;
}

}  // namespace platform
