/*
 * Builds the history dialog's text from the history file and shows it in a read-only, unwrapped,
 * fixed-width view with a single Close button. HistoryDialogText puts a note for each skipped line
 * first. If no entry was read, it then adds a line naming the file. The entries follow, each as
 * its lines plus a blank line.
 */
#include "app/history_dlg.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/history_text.h"
#include "session/update_history.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace lf {

namespace {

constexpr std::uint16_t kTextTitle = 1419;
constexpr std::uint16_t kTextClose = 1420;
constexpr std::uint16_t kTextEmpty = 1409;
constexpr std::uint16_t kTextSkipped = 1410;

}  // namespace

QString HistoryDialogText(const std::filesystem::path& history) {
  const HistoryContents contents = ReadHistory(history);
  std::string text;
  for (const std::string& note : contents.notes) {
    text += FormatText(LoadText(kTextSkipped), {std::string_view(note)}) + "\n";
  }
  if (contents.entries.empty()) {
    text += FormatText(LoadText(kTextEmpty), {std::string_view(history.string())}) + "\n";
  }
  // Walks the entries in reverse, so the last one read from the file is shown first.
  for (auto entry = contents.entries.rbegin(); entry != contents.entries.rend(); ++entry) {
    for (const std::string& line : HistoryEntryLines(*entry)) {
      text += line + "\n";
    }
    text += "\n";
  }
  return QString::fromStdString(text);
}

CHistoryDlg::CHistoryDlg(QWidget* parent, const std::filesystem::path& history) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(LoadText(kTextTitle)));
  auto* view = new QPlainTextEdit(this);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // An empty path, the constructor's default, falls back to HistoryPath().
  view->setPlainText(HistoryDialogText(history.empty() ? HistoryPath() : history));
  view->setAccessibleName(QString::fromStdString(LoadText(kTextTitle)));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QString::fromStdString(LoadText(kTextClose)),
                                          QDialogButtonBox::RejectRole);
  close->setDefault(true);
  // Close has RejectRole, so it ends the dialog through reject(), the same path Escape takes.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view);
  layout->addWidget(buttons);
  resize(720, 420);
}

}  // namespace lf
