// Renders each dialog in each language offscreen: every character shown must have a glyph
// in the fonts in use (no empty boxes for Japanese), and the rendering is saved as a
// screenshot (LF_SCREENSHOT_DIR, or the folder the environment variable of that name gives).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextLayout>
#include <functional>
#include <memory>

#include "dialogs/label_fit.h"
#include "dialogs/pre_warning_dlg.h"
#include "dialogs/reboot_dlg.h"
#include "dialogs/select_monitor_dlg.h"
#include "dialogs/warning_dlg.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"
#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

// A single widget stands in for every owner interface the dialogs take, with fixed answers: 6
// minutes, a model name and a serial number, and result message 1 without showing anything.
class Owner : public QWidget,
              public UpdateEstimateSource,
              public SelectedMonitorSource,
              public MonitorSelectionOwner {
 public:
  unsigned EstimateUpdateMinutes() override { return 6; }
  std::string SelectedModelName() override { return "LF2730"; }
  std::string SelectedSerialNumber() override { return "12345678"; }
  MonitorIdentity& SelectedMonitor() override { return identity_; }
  int ShowResultMessage(ResultCode) override { return 1; }

 private:
  MonitorIdentity identity_;
};

// Two monitors for the selection to list, on the emulated bus in virtual time.
class TwoMonitors {
 public:
  // Two monitors with different models and serials give the selection list two rows, which the
  // rendering test checks.
  TwoMonitors() {
    hid::InstallHidBus(&bus_);
    sim::MonitorConfig config;
    config.model = "KT304A";
    config.serial = "12345678";
    bus_.AddMonitor(config);
    config.model = "KT305A";
    config.serial = "23456789";
    bus_.AddMonitor(config);
  }
  TwoMonitors(const TwoMonitors&) = delete;
  TwoMonitors& operator=(const TwoMonitors&) = delete;
  // The device list is emptied of every class before the bus is uninstalled.
  ~TwoMonitors() {
    RemoveDevices(kClassAll);
    hid::InstallHidBus(nullptr);
  }

 private:
  // Declared before the bus, so the virtual clock is in place before the bus is built and stays
  // until after it is destroyed.
  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
};

// The characters of text that the font (with its fallbacks) draws with no glyph (glyph 0),
// as "U+XXXX", each once.
std::string MissingGlyphs(const QString& text, const QFont& font) {
  std::string missing;
  QSet<char32_t> seen;
  for (const char32_t c : text.toUcs4()) {
    // Control characters, mnemonic ampersands and characters already checked are skipped, so each
    // character is reported at most once.
    if (c < 0x20 || c == '&' || seen.contains(c))
      continue;  // '&' marks a mnemonic
    seen.insert(c);
    // Each character is laid out on its own, so the glyph runs show which font, fallbacks
    // included, drew it.
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      // Glyph index 0 is the font's missing-glyph box.
      if (run.glyphIndexes().contains(0)) {
        // Written as four or more uppercase hex digits with a trailing space; for example, U+00E9
        // for é, and U+3042 for あ.
        missing +=
            QString("U+%1 ").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper().toStdString();
      }
    }
  }
  return missing;
}

struct ShownText {
  QString text;
  QFont font;
};

// Only direct children are read. Labels, buttons and plain text edits give one text each, and a
// combo box gives one per row, all with that widget's font.
std::vector<ShownText> TextsOf(const QWidget& dialog) {
  std::vector<ShownText> texts;
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (auto* label = qobject_cast<QLabel*>(child))
      texts.push_back({label->text(), label->font()});
    if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      texts.push_back({button->text(), button->font()});
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(child)) {
      texts.push_back({edit->toPlainText(), edit->font()});
    }
    if (auto* list = qobject_cast<QComboBox*>(child)) {
      // Each row is checked with the list's font, since that is the font its rows are shown in.
      for (int i = 0; i < list->count(); ++i)
        texts.push_back({list->itemText(i), list->font()});
    }
  }
  return texts;
}

struct DialogCase {
  const char* name;
  std::function<std::unique_ptr<CTemplateDialog>(Owner*)> make;
};

// The dialogs rendered, with names used in the failure messages and screenshot file names. Each
// one is built fresh for every language so that its texts are loaded in that language.
const DialogCase kDialogs[] = {
    {"pre_warning", [](Owner* o) { return std::make_unique<CPreWarningDlg>(o); }},
    {"warning",
     [](Owner* o) {
       auto dialog = std::make_unique<CWarningDlg>(o);
       dialog->SetBeepFunction(nullptr);
       return dialog;
     }},
    {"reboot",
     [](Owner* o) {
       auto dialog = std::make_unique<CRebootDlg>(o);
       dialog->SetBeepFunction(nullptr);
       return dialog;
     }},
    {"select_monitor", [](Owner* o) { return std::make_unique<CSelectMonitorUserDlg>(o); }},
};

// The dialog as the user sees it, with a drop-down list dropped so that its rows show.
QPixmap Screenshot(QWidget& dialog) {
  // Without a list, or with an empty one, the dialog is grabbed alone.
  auto* list = dialog.findChild<QComboBox*>();
  if (list == nullptr || list->count() == 0)
    return dialog.grab();
  list->showPopup();
  QWidget* popup = list->view()->window();
  // The dialog's rectangle in global coordinates, so that it and the popup's geometry share one
  // coordinate space.
  const QRect client(dialog.mapToGlobal(QPoint(0, 0)), dialog.size());
  // The canvas is the union of both rectangles, and each is drawn offset from the union's
  // top-left. Example: dialog at (100, 100) sized 300×200 and popup at (110, 250) sized 150×80
  // give a 300×230 shot with the popup drawn at (10, 150).
  const QRect all = client.united(popup->geometry());
  QPixmap shot(all.size());
  shot.fill(dialog.palette().color(QPalette::Window));
  QPainter painter(&shot);
  painter.drawPixmap(client.topLeft() - all.topLeft(), dialog.grab());
  painter.drawPixmap(popup->geometry().topLeft() - all.topLeft(), popup->grab());
  painter.end();
  list->hidePopup();
  return shot;
}

QString ScreenshotDir() {
  // A non-empty environment variable overrides the folder built in at compile time.
  const QString chosen = qEnvironmentVariable("LF_SCREENSHOT_DIR");
  return chosen.isEmpty() ? QString(LF_SCREENSHOT_DIR) : chosen;
}

TEST(DialogRendering, EveryCharacterHasAGlyphInBothLanguages) {
  const std::pair<TextLanguage, const char*> languages[] = {{TextLanguage::kEnglish, "en"},
                                                            {TextLanguage::kJapanese, "ja"}};
  // mkpath creates the folder and any missing parents, and succeeds if they already exist.
  ASSERT_TRUE(QDir().mkpath(ScreenshotDir()));
  TwoMonitors monitors;
  Owner owner;
  // English first, then Japanese; each dialog is opened, checked and screenshotted once per
  // language.
  for (const auto& [language, code] : languages) {
    SetTextLanguage(language);
    for (const DialogCase& c : kDialogs) {
      std::unique_ptr<CTemplateDialog> dialog = c.make(&owner);
      ASSERT_TRUE(dialog->OpenModal()) << c.name;
      // Only a dialog with a drop-down list is checked for its rows; it must list both scripted
      // monitors.
      if (const auto* list = dialog->findChild<QComboBox*>()) {
        EXPECT_EQ(list->count(), 2) << c.name << ": both monitors are listed";
      }
      const std::vector<ShownText> texts = TextsOf(*dialog);
      EXPECT_GE(texts.size(), 3u) << c.name;
      for (const ShownText& shown : texts) {
        EXPECT_FALSE(shown.text.isEmpty()) << c.name << " " << code;
        EXPECT_EQ(MissingGlyphs(shown.text, shown.font), "")
            << c.name << " " << code << ", font " << shown.font.families().join(", ").toStdString();
      }
      // findChildren searches recursively here, unlike TextsOf, so nested labels are checked for
      // fit too.
      for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        EXPECT_TRUE(LabelTextFits(*label))
            << c.name << " " << code << ": text of " << label->objectName().toStdString()
            << " needs more room than its rectangle";
      }
      // The file name is the dialog name and the language code, for example select_monitor_ja.png.
      const QString file = QString("%1/%2_%3.png").arg(ScreenshotDir(), c.name, code);
      EXPECT_TRUE(Screenshot(*dialog).save(file)) << file.toStdString();
      dialog->EndDialog(CTemplateDialog::kIdCancel);
    }
  }
  // Restores the default language so that later tests do not inherit Japanese.
  ClearTextLanguage();
}

}  // namespace
}  // namespace lf
