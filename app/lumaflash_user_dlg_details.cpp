// The details under the main window's messages: what "Show Details" shows, selectable and
// copyable, the same lines the console tool prints on one.
#include "app/lumaflash_user_dlg.h"
#include "session/result_detail.h"

namespace lf {

QString CLumaflashUserDlg::DetailText(ResultCode code) {
  const ResultDetailContext context{filePath_, m_monitor.GetModelName(),
                                    m_monitor.GetVersionDigits(0), fileFindings_};
  return QString::fromStdString(JoinDetailLines(ResultDetailLines(code, context), "\n"));
}

}  // namespace lf
