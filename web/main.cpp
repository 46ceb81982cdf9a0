// QUORVEL in a web page: the same program, its screen on the page's canvas.
//
// The one file of the web build that picks a host.  When the program ends,
// however it ends, the page says so; nothing runs after that.
#include <string>

#include "platform/platform.h"
#include "shell/shell.h"
#include "web/browser_host.h"

int main() {
  std::string message;
  try {
    platform::InstallHost(web::MakeBrowserHost());
    shell::Run();
  } catch (const platform::ProgramEnd& end) {
    // End and Fail have closed the host already.
    message = end.message;
  } catch (const platform::NoDisplay& failure) {
    message = "The screen cannot be shown: " + failure.reason;
  }
  web::ShowEnd(message);
  return 0;
}
