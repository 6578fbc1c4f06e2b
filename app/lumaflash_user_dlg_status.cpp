// The main window's status line under the progress bar, and the progress shown outside the
// window while updating: the percent in the window's title and on the taskbar's entry.
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "app/lumaflash_user_dlg.h"
#include "session/status_text.h"
#include "session/time_left.h"
#include "text/text_catalogue.h"

namespace lf {

namespace {

constexpr std::uint16_t kTextStatusDescription = 1276;
constexpr std::uint16_t kTextKeepAwake = 1277;
// The time left is shown once the update has run this long: before, nothing is measured.
constexpr auto kFirstTimeLeftAfter = std::chrono::seconds(2);

}  // namespace

void CLumaflashUserDlg::SetUpStatusLine() {
  auto* status = Control<QLabel>(kIdStatus);
  status->setAccessibleDescription(QString::fromStdString(LoadText(kTextStatusDescription)));
  status->setTextInteractionFlags(Qt::TextSelectableByMouse);
  idleTitle_ = windowTitle();
  ShowStatus(StatusBeforeFile());
}

void CLumaflashUserDlg::ShowStatus(const std::string& text, const std::string& toolTip) {
  SetText(kIdStatus, text);  // fitted into the line's rectangle
  Control(kIdStatus)->setToolTip(QString::fromStdString(toolTip));
}

void CLumaflashUserDlg::ShowFileStatus() {
  ShowStatus(StatusWithFile(filePath_), filePath_);
}

void CLumaflashUserDlg::BeginUpdateStatus() {
  updateStart_ = std::chrono::steady_clock::now();
  estimateSeconds_ = std::chrono::seconds(std::int64_t{EstimateUpdateMinutes()} * 60);
  ShowUpdateStatus();
}

void CLumaflashUserDlg::ShowUpdateStatus() {
  const int low = m_progress->minimum();
  const int span = std::max(m_progress->maximum() - low, 1);
  const double share = static_cast<double>(m_progress->value() - low) / span;
  const int percent = std::clamp(static_cast<int>(share * 100), 0, 100);
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::now() - updateStart_);
  std::optional<std::chrono::seconds> left;
  if (elapsed >= kFirstTimeLeftAfter) {
    left = TimeLeft(estimateSeconds_, share, elapsed);
  }
  ShowStatus(StatusUpdating(CurrentTransferPhase(), percent, left));
  setWindowTitle(QString::fromStdString(TitleUpdating(percent, idleTitle_.toStdString())));
  launcher_.Show(share);
}

void CLumaflashUserDlg::EndUpdateStatus() {
  setWindowTitle(idleTitle_);
  launcher_.Hide();
}

void CLumaflashUserDlg::KeepAwake() {
  if (setup_.sleepInhibitor != nullptr && !keepingAwake_) {
    setup_.sleepInhibitor->Take(LoadText(kTextKeepAwake));
    keepingAwake_ = true;
  }
}

void CLumaflashUserDlg::AllowSleep() {
  if (setup_.sleepInhibitor != nullptr && keepingAwake_) {
    setup_.sleepInhibitor->Release();
    keepingAwake_ = false;
  }
}

}  // namespace lf
