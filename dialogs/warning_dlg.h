// CWarningDlg: the last confirmation before the firmware transfer. Execute stays disabled
// until both safety check boxes are ticked; the texts give the estimated update time.
#pragma once

#include "dialogs/beep_caller.h"
#include "dialogs/template_dialog.h"

namespace lf {

// What the warning needs from its owner (the main window): the update's estimated time in
// whole minutes, from the loaded update file or else from the interrupted update's record.
class UpdateEstimateSource {
 public:
  virtual unsigned EstimateUpdateMinutes() = 0;

 protected:
  UpdateEstimateSource() = default;
  UpdateEstimateSource(const UpdateEstimateSource&) = default;
  UpdateEstimateSource& operator=(const UpdateEstimateSource&) = default;
  ~UpdateEstimateSource() = default;
};

class CWarningDlg : public CTemplateDialog, public BeepCaller {
 public:
  static constexpr int kTemplateId = 169;
  static constexpr int kIdBeepNote = 1026;
  static constexpr int kIdBeepButton = 1019;
  static constexpr int kIdNoDisplayNote = 1027;
  static constexpr int kIdStep1 = 1029;
  static constexpr int kIdStep2 = 1031;
  static constexpr int kIdWarningHeading = 1028;
  static constexpr int kIdWarningText = 1030;
  static constexpr int kIdPowerCheck = 1024;
  static constexpr int kIdCableCheck = 1025;
  static constexpr int kIdTimeText = 1023;
  static constexpr int kIdExecuteButton = 1017;
  static constexpr int kIdCancelButton = 1018;

  // The owner is the parent widget; one that is no UpdateEstimateSource gives 0 minutes.
  explicit CWarningDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  void UpdateExecute();
};

}  // namespace lf
