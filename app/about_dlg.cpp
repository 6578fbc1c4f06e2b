/*
 * Wires the About box's OK button to end the dialog with kIdOk and gives that button the first
 * focus.
 */
#include "app/about_dlg.h"

#include <QPushButton>

namespace lf {

CAboutDlg::CAboutDlg(QWidget* parent) : CTemplateDialog(kTemplateId, parent) {}

void CAboutDlg::OnInitDialog() {
  auto* ok = Control<QPushButton>(kIdOkButton);
  connect(ok, &QAbstractButton::clicked, this, [this] { EndDialog(kIdOk); });
  ok->setFocus();
}

}  // namespace lf
