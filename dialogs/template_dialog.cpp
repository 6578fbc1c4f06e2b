#include "dialogs/template_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include "dialogs/dialog_builder.h"
#include "dialogs/dialog_font.h"
#include "dialogs/dialog_template.h"
#include "dialogs/label_fit.h"
#include "text/text_catalogue.h"

namespace lf {

CTemplateDialog::CTemplateDialog(int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {
  setModal(true);
}

bool CTemplateDialog::CreateFromTemplate() {
  DialogTemplate dialogTemplate;
  QString error;
  if (!LoadDialogTemplate(templateId_, &dialogTemplate, &error))
    return false;
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    delete child;
  closeDisabled_ = false;
  // A dialog is owned by another window (on X, without a parent, by an unmapped one) and has
  // no taskbar entry; the main window is a window of its own.
  const Qt::WindowFlags kind =
      mainWindow_ ? Qt::Window | Qt::WindowMinimizeButtonHint : Qt::WindowFlags(Qt::Dialog);
  setWindowFlags(kind | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                 (dialogTemplate.systemMenu ? Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                                            : Qt::WindowFlags()));
  BuildDialog(this, dialogTemplate, DialogFont(dialogTemplate.font, CurrentTextLanguage()));
  running_ = true;
  OnInitDialog();
  return true;
}

int CTemplateDialog::DoModal() {
  if (!CreateFromTemplate())
    return kIdFailed;
  // A dialog may end while it initialises (before it was ever shown).
  if (!running_)
    return result();
  return mainWindow_ ? RunMainWindow() : exec();
}

void CTemplateDialog::SetMainWindow() {
  mainWindow_ = true;
  setModal(false);
}

// Like exec(), but the window stays an ordinary one: shown without modality, and the call
// returns once it has ended.
int CTemplateDialog::RunMainWindow() {
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  show();
  if (running_) {
    loop.exec(QEventLoop::DialogExec);
  }
  return result();
}

bool CTemplateDialog::OpenModal() {
  if (!CreateFromTemplate())
    return false;
  if (running_)
    open();
  return true;
}

void CTemplateDialog::EndDialog(int result) {
  done(result);
}

void CTemplateDialog::done(int result) {
  if (running_) {
    running_ = false;
    OnEndDialog();
  }
  QDialog::done(result);
}

void CTemplateDialog::SetControlText(int id, const std::string& text) {
  QString value = QString::fromUtf8(text);
  QWidget* control = Control(id);
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
    FitLabelText(label);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(value);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    edit->setPlainText(value.replace("\r\n", "\n"));
  }
}

void CTemplateDialog::DisableClose() {
  closeDisabled_ = true;
  setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void CTemplateDialog::closeEvent(QCloseEvent* event) {
  if (closeDisabled_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void CTemplateDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  auto* button = qobject_cast<QAbstractButton*>(focusWidget());
  // A check box keeps Space for ticking; Enter on it goes to the default button.
  if (enter && plain && button != nullptr && !button->isCheckable() && button->isEnabled() &&
      button->isVisible()) {
    button->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace lf
