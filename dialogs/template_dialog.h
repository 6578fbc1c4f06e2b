// CTemplateDialog: a modal dialog laid out from its template. Each time it is shown its
// controls are created afresh from the template in the current language's font and
// OnInitDialog fills them, so every showing starts from the template's state.
#pragma once

#include <QDialog>
#include <QString>
#include <string>

namespace lf {

class CTemplateDialog : public QDialog {
 public:
  // The results a dialog ends with.
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;
  // DoModal's result when the template cannot be loaded.
  static constexpr int kIdFailed = -1;

  explicit CTemplateDialog(int templateId, QWidget* parent = nullptr);

  // Shows the dialog and returns once it has ended, with kIdOk, kIdCancel or kIdFailed;
  // a dialog that ends while OnInitDialog runs is never shown.
  int DoModal();
  // Shows the dialog modally and returns at once (for callers running their own event
  // loop); false when the template cannot be loaded. A dialog that ends while OnInitDialog
  // runs is not shown: it has emitted finished() with its result already.
  bool OpenModal();
  void EndDialog(int result);

  template <class T = QWidget>
  T* Control(int id) const {
    return findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }
  // Sets a control's text from UTF-8; a text box shows CR LF line breaks as plain breaks.
  void SetControlText(int id, const std::string& text);

  // Disables the window's Close command: closing through the title bar is refused.
  void DisableClose();
  bool CloseDisabled() const { return closeDisabled_; }

  void accept() override { EndDialog(kIdOk); }
  void reject() override { EndDialog(kIdCancel); }
  void done(int result) override;

 protected:
  // Makes this dialog the program's main window: an ordinary top-level window (a taskbar
  // entry, no owner) that DoModal runs without blocking other windows. Call before DoModal.
  void SetMainWindow();

  // Called after the controls exist, before the dialog shows.
  virtual void OnInitDialog() {}
  // Called once when the dialog ends, before it hides.
  virtual void OnEndDialog() {}

  void closeEvent(QCloseEvent* event) override;
  // Enter presses the button that has the focus, as Space does; elsewhere the dialog's
  // default button takes it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool CreateFromTemplate();

  int RunMainWindow();

  int templateId_;
  bool mainWindow_ = false;
  bool closeDisabled_ = false;
  bool running_ = false;
};

}  // namespace lf
