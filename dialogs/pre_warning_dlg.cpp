#include "dialogs/pre_warning_dlg.h"

#include <QPushButton>

#include "text/text_catalogue.h"

namespace lf {

CPreWarningDlg::CPreWarningDlg(QWidget* parent) : CTemplateDialog(kTemplateId, parent) {}

void CPreWarningDlg::OnInitDialog() {
  SetControlText(kIdHeading, LoadText(400));
  SetControlText(kIdNotice, LoadText(401));
  SetControlText(kIdOkButton, LoadText(252));
  SetControlText(kIdCancelButton, LoadText(253));
  connect(Control<QPushButton>(kIdOkButton), &QPushButton::clicked, this,
          [this] { EndDialog(kIdOk); });
  connect(Control<QPushButton>(kIdCancelButton), &QPushButton::clicked, this,
          [this] { EndDialog(kIdCancel); });
}

}  // namespace lf
