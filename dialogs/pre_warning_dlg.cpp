#include "dialogs/pre_warning_dlg.h"

#include <QPushButton>

#include "text/text_catalogue.h"

namespace lf {

CPreWarningDlg::CPreWarningDlg(QWidget* parent) : CTemplateDialog(kTemplateId, parent) {}

void CPreWarningDlg::OnInitDialog() {
  SetControlText(kIdHeading, LoadText(400));
  SetControlText(kIdNotice, LoadText(401));
  // A screen reader names the notice's text by its heading.
  Control(kIdNotice)->setAccessibleName(QString::fromStdString(LoadText(400)));
  SetControlText(kIdOkButton, LoadText(252));
  SetControlText(kIdCancelButton, LoadText(253));
  // Enter goes on also while the notice's text has the focus.
  Control<QPushButton>(kIdOkButton)->setDefault(true);
  connect(Control<QPushButton>(kIdOkButton), &QPushButton::clicked, this,
          [this] { EndDialog(kIdOk); });
  connect(Control<QPushButton>(kIdCancelButton), &QPushButton::clicked, this,
          [this] { EndDialog(kIdCancel); });
}

}  // namespace lf
