#include "dialogs/warning_dlg.h"

#include <QCheckBox>
#include <QPushButton>

#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf {

namespace {

// Minutes after which the user should power-cycle a monitor whose screen stays dark,
// counted beyond the estimate.
constexpr unsigned kNoDisplayGraceMinutes = 5;

}  // namespace

CWarningDlg::CWarningDlg(QWidget* parent) : CTemplateDialog(kTemplateId, parent) {}

void CWarningDlg::OnInitDialog() {
  auto* owner = dynamic_cast<UpdateEstimateSource*>(parentWidget());
  const std::int64_t minutes = owner != nullptr ? owner->EstimateUpdateMinutes() : 0;

  SetControlText(kIdWarningHeading, LoadText(351));
  SetControlText(kIdWarningText, LoadText(352));
  SetControlText(kIdPowerCheck, LoadText(353));
  SetControlText(kIdCableCheck, LoadText(354));
  SetControlText(kIdTimeText, FormatText(LoadText(350), {minutes}));
  SetControlText(kIdBeepNote, LoadText(357));
  SetControlText(kIdNoDisplayNote, FormatText(LoadText(358), {minutes + kNoDisplayGraceMinutes}));
  SetControlText(kIdStep1, LoadText(359));
  SetControlText(kIdStep2, LoadText(360));
  SetControlText(kIdExecuteButton, LoadText(355));
  SetControlText(kIdCancelButton, LoadText(253));
  SetControlText(kIdBeepButton, LoadText(361));
  Control<QPushButton>(kIdExecuteButton)->setEnabled(false);

  // Every way of ticking counts: a click, the space bar, and a screen reader's toggle
  // action, which changes the state without a click.
  for (int id : {kIdPowerCheck, kIdCableCheck}) {
    connect(Control<QCheckBox>(id), &QCheckBox::toggled, this, [this] { UpdateExecute(); });
  }
  connect(Control<QPushButton>(kIdExecuteButton), &QPushButton::clicked, this,
          [this] { EndDialog(kIdOk); });
  connect(Control<QPushButton>(kIdCancelButton), &QPushButton::clicked, this,
          [this] { EndDialog(kIdCancel); });
  connect(Control<QPushButton>(kIdBeepButton), &QPushButton::clicked, this, [this] { Beep(); });
  // The first thing to do is to tick the first point.
  Control(kIdPowerCheck)->setFocus();
}

void CWarningDlg::UpdateExecute() {
  const bool both = Control<QCheckBox>(kIdPowerCheck)->isChecked() &&
                    Control<QCheckBox>(kIdCableCheck)->isChecked();
  Control<QPushButton>(kIdExecuteButton)->setEnabled(both);
}

}  // namespace lf
