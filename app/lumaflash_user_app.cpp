#include "app/lumaflash_user_app.h"

#include <QApplication>
#include <QMessageBox>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/lumaflash_user_dlg.h"
#include "app/qt_translations.h"
#include "app/single_instance.h"
#include "dialogs/program_icon.h"
#include "platform/data_folder.h"
#include "session/emulated_session.h"
#include "session/exchange_logging.h"
#include "session/twin.h"
#include "session/update_lock.h"

namespace lf {

namespace {

int RefuseStart(const std::string& why) {
  QMessageBox::critical(nullptr, "Lumaflash", QString::fromStdString(why));
  return 1;
}

}  // namespace

int CLumaflashUserApp::Run(int argc, char** argv) {
  AppOptions options;
  if (const std::optional<int> status = ParseAppOptions(argc, argv, &options)) {
    return *status;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Lumaflash");
  const std::unique_ptr<QTranslator> qtTexts = LoadQtTranslations(CurrentTextLanguage());
  if (qtTexts != nullptr) {
    QApplication::installTranslator(qtTexts.get());
  }
  // Lets a Wayland desktop match the window to its menu entry and icon.
  QGuiApplication::setDesktopFileName("org.lumaflash.Lumaflash");
  QApplication::setWindowIcon(ProgramIcon(CLumaflashUserDlg::kIconId));
  // A copy started while another runs hands its file to that one (a file manager starts
  // the program once for each file opened with it).
  SingleInstance instance(RaiseFrontWindow);
  if (!instance.Claim(QString::fromStdString(options.file))) {
    return 0;
  }
  // The console tool may be updating a monitor: one update per user at a time.
  std::string whyNot;
  const std::unique_ptr<UpdateLock> lock = UpdateLock::TryAcquire(&whyNot);
  if (lock == nullptr) {
    return RefuseStart(whyNot);
  }
  std::unique_ptr<EmulatedSession> emulated;
  CLumaflashUserDlg::Setup setup;
  if (!options.twin.empty()) {
    std::string error;
    emulated = OpenTwinSession(options.twin, &error);
    if (emulated == nullptr) {
      return RefuseStart(error);
    }
  } else if (options.emulated) {
    emulated = std::make_unique<EmulatedSession>(
        std::vector<std::filesystem::path>(options.stateFiles.begin(), options.stateFiles.end()));
    if (!emulated->Error().empty()) {
      return RefuseStart(emulated->Error());
    }
    // The sample update file is one click away.
    setup.fileDialogFolder = QString::fromStdString(DataFolder());
    setup.emulated = true;
  }
  std::unique_ptr<ExchangeLogging> logging;
  if (!options.logFile.empty()) {
    std::string error;
    logging = ExchangeLogging::Start(options.logFile, "lumaflash", options.emulated, options.file,
                                     &error);
    if (logging == nullptr) {
      return RefuseStart(error);
    }
  }
  setup.fileAtStart = QString::fromStdString(options.file);
  const std::unique_ptr<SleepInhibitor> sleepInhibitor = MakeSleepInhibitor();
  setup.sleepInhibitor = sleepInhibitor.get();
  CLumaflashUserDlg window(std::move(setup));
  instance.SetFileHandler([&window](const QString& file) { window.TakeFile(file); });
  window.DoModal();
  instance.SetFileHandler(nullptr);
  return 0;
}

}  // namespace lf
