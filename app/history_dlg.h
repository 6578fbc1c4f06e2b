// The update history as the window shows it from its context menu ("Update history…"):
// every update either program ran, newest first, four lines each, and a note for each line
// of the history file that could not be read. It closes with its Close button or Escape.
#pragma once

#include <QDialog>
#include <filesystem>

namespace lf {

class CHistoryDlg : public QDialog {
 public:
  explicit CHistoryDlg(QWidget* parent = nullptr, const std::filesystem::path& history = {});
};

// The text the dialog shows for the history at path.
QString HistoryDialogText(const std::filesystem::path& history);

}  // namespace lf
