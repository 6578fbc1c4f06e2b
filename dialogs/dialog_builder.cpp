/*
 * Turns a parsed dialog template into child widgets of the dialog. BuildDialog fixes the dialog's
 * size from the font's base units. For each control, CreateControl picks a widget class by kind,
 * applies the style flags, text, focus policy and object name, and BuildDialog then converts the
 * rectangle to pixels and applies it. Drop-down lists and icons follow their own placement rules,
 * and labels with template text go through FitLabelText once their geometry is set.
 */
#include "dialogs/dialog_builder.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "dialogs/bitmap_button_sub.h"
#include "dialogs/dialog_units.h"
#include "dialogs/label_fit.h"
#include "dialogs/program_icon.h"

namespace lf {

namespace {

QWidget* CreateStatic(QWidget* parent, unsigned style) {
  auto* label = new QLabel(parent);
  // Texts are shown as they are, never read as markup ("<Preparation>").
  label->setTextFormat(Qt::PlainText);
  // "left" needs no test of its own: any text that is not centred starts at the left.
  Qt::Alignment alignment = (style & kStyleCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
  alignment |= (style & kStyleVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
  label->setAlignment(alignment);
  // Text that is not centred vertically wraps at words; vertically centred text stays on one line.
  label->setWordWrap(!(style & kStyleVCenter));
  return label;
}

QWidget* CreateEdit(QWidget* parent, unsigned style) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setReadOnly(style & kStyleReadOnly);
  // Without "multiline" the text runs on in one line, and no horizontal scroll bar is ever
  // offered.
  edit->setLineWrapMode((style & kStyleMultiline) ? QPlainTextEdit::WidgetWidth
                                                  : QPlainTextEdit::NoWrap);
  // The vertical bar is shown always or never, by the "vscroll" flag, rather than as needed.
  edit->setVerticalScrollBarPolicy((style & kStyleVScroll) ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setFrameShape((style & kStyleBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
  // A read-only box still takes focus so that the keyboard can scroll it.
  edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  return edit;
}

QWidget* CreateDropDownList(QWidget* parent, unsigned style) {
  auto* list = new QComboBox(parent);
  list->setEditable(false);
  list->setInsertPolicy(QComboBox::NoInsert);  // rows stay in the order they are added
  list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Without "vscroll" the dropped list gets no vertical scroll bar.
  if (!(style & kStyleVScroll))
    list->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

// A drop-down list's template rectangle holds the one-line field and the list dropped below
// it: the field keeps its own height and the rest of the rectangle decides how many rows
// the dropped list shows.
void PlaceDropDownList(QComboBox* list, const QRect& rect) {
  // Example: rect height 100, field 24 and row 16 give (100 - 24) / 16 = 4 visible rows and a
  // field 24 high. A rect 20 high gives -4 / 16 = 0, raised to 1 row, and a field cut to 20.
  const int field = list->sizeHint().height();
  const int row = std::max(1, list->fontMetrics().height());
  list->setMaxVisibleItems(std::max(1, (rect.height() - field) / row));
  list->setGeometry(rect.x(), rect.y(), rect.width(), std::min(field, rect.height()));
}

// An icon control takes the size of the icon's large image, as the platform's icon
// statics do; the template's width and height are not used.
QWidget* CreateIcon(QWidget* parent, int image) {
  auto* label = new QLabel(parent);
  label->setPixmap(ProgramIcon(image).pixmap(kLargeIconSize));
  return label;
}

QWidget* CreateProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  return bar;
}

QWidget* CreatePushButton(QWidget* parent, unsigned style) {
  auto* button = new QPushButton(parent);
  // With auto-default off, a button does not become the Enter target just because it has focus;
  // only the one marked "default" does.
  button->setAutoDefault(false);
  button->setDefault(style & kStyleDefault);
  return button;
}

QWidget* CreateControl(QWidget* parent, const ControlTemplate& control) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::kStatic:
      widget = CreateStatic(parent, control.style);
      break;
    case ControlKind::kEdit:
      widget = CreateEdit(parent, control.style);
      break;
    case ControlKind::kButton:
      widget = CreatePushButton(parent, control.style);
      break;
    case ControlKind::kCheckBox:
      // A QCheckBox toggles itself when clicked, which is what "auto" names, so that flag needs no
      // handling.
      widget = new QCheckBox(parent);
      break;
    case ControlKind::kDropDownList:
      widget = CreateDropDownList(parent, control.style);
      break;
    case ControlKind::kIcon:
      widget = CreateIcon(parent, control.image);
      break;
    case ControlKind::kProgress:
      widget = CreateProgress(parent);
      break;
    case ControlKind::kBitmapButton:
      // The bitmap button starts with no pictures, and its style flags are not used.
      widget = new CBitmapButtonSub(parent);
      break;
  }
  // Only labels and buttons (check boxes and bitmap buttons included) take the template text;
  // edits, lists, icons and progress bars ignore it.
  if (!control.text.isEmpty()) {
    if (auto* label = qobject_cast<QLabel*>(widget))
      label->setText(control.text);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      button->setText(control.text);
  }
  // Statics, icons and progress bars keep their default focus policy. Every other control takes
  // focus on a click, and only "tabstop" ones are also reached with Tab.
  if (control.kind != ControlKind::kStatic && control.kind != ControlKind::kIcon &&
      control.kind != ControlKind::kProgress) {
    widget->setFocusPolicy((control.style & kStyleTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
  }
  // Control 1001 becomes "1001", so code can find the widget with findChild by its ID.
  widget->setObjectName(QString::number(control.id));
  return widget;
}

}  // namespace

void BuildDialog(QWidget* dialog, const DialogTemplate& dialogTemplate, const QFont& font) {
  dialog->setWindowTitle(dialogTemplate.caption);
  dialog->setFont(font);
  const DialogBaseUnits base = BaseUnitsOf(font);
  // The dialog cannot be resized: its size comes only from the template and the font.
  dialog->setFixedSize(DialogUnitsToPixels(dialogTemplate.size, base));
  for (const ControlTemplate& control : dialogTemplate.controls) {
    QWidget* widget = CreateControl(dialog, control);
    QRect rect = DialogUnitsToPixels(control.rect, base);
    // Only the icon's position comes from the template; its size is the icon's large image.
    if (control.kind == ControlKind::kIcon)
      rect.setSize(kLargeIconSize);
    if (auto* list = qobject_cast<QComboBox*>(widget))
      PlaceDropDownList(list, rect);
    else
      widget->setGeometry(rect);
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !control.text.isEmpty())
      FitLabelText(label);
    // Children added to a dialog that is already visible stay hidden unless they are shown.
    widget->show();
  }
}

}  // namespace lf
