// lumaflash [--emulated[=STATE_FILE]] [FILE.pnu]: the firmware updater's window.
#include "app/lumaflash_user_app.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  lf::OpenClosedStandardStreams();
  return lf::CLumaflashUserApp().Run(argc, argv);
}
