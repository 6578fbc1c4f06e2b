// CAboutDlg: the About box, the program's name, version and icon; it closes with its OK
// button, Enter, Escape or the close box.
#pragma once

#include "dialogs/template_dialog.h"

namespace lf {

class CAboutDlg : public CTemplateDialog {
 public:
  static constexpr int kTemplateId = 100;
  static constexpr int kIdIcon = 1100;
  static constexpr int kIdVersionText = 1101;
  static constexpr int kIdOkButton = 1;

  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
};

}  // namespace lf
