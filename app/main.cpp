// lumaflash [--emulated[=STATE_FILE]] [FILE.pnu]: the firmware updater's window.
#include "app/lumaflash_user_app.h"

int main(int argc, char** argv) {
  return lf::CLumaflashUserApp().Run(argc, argv);
}
