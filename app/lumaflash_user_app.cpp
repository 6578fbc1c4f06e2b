#include "app/lumaflash_user_app.h"

#include <QApplication>

#include "app/app_options.h"
#include "app/lumaflash_user_dlg.h"
#include "app/single_instance.h"
#include "dialogs/program_icon.h"

namespace lf {

int CLumaflashUserApp::Run(int argc, char** argv) {
  AppOptions options;
  if (const std::optional<int> status = ParseAppOptions(argc, argv, &options)) {
    return *status;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Lumaflash");
  QApplication::setWindowIcon(ProgramIcon(CLumaflashUserDlg::kIconId));
  SingleInstance instance(RaiseFrontWindow);
  if (!instance.Claim()) {
    return 0;
  }
  CLumaflashUserDlg::Setup setup;
  setup.fileAtStart = QString::fromStdString(options.file);
  CLumaflashUserDlg window(std::move(setup));
  window.DoModal();
  return 0;
}

}  // namespace lf
