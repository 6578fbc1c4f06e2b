// CPreWarningDlg: the notice read before anything else happens; OK goes on, Cancel ends
// the program.
#pragma once

#include "dialogs/template_dialog.h"

namespace lf {

class CPreWarningDlg : public CTemplateDialog {
 public:
  static constexpr int kTemplateId = 186;
  static constexpr int kIdHeading = 1041;
  static constexpr int kIdNotice = 1040;
  static constexpr int kIdOkButton = 1017;
  static constexpr int kIdCancelButton = 1018;

  explicit CPreWarningDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
};

}  // namespace lf
