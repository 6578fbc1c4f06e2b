// Dialog templates: a dialog's caption, size, font and controls in dialog units, kept as
// data under res/dialogs/<template id>.json and compiled into the program as resources.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

namespace lf {

enum class ControlKind {
  kStatic,
  kEdit,
  kButton,
  kCheckBox,
  kDropDownList,  // "dropdownlist": a list that drops down from a one-line field, not
                  // sorted; the rectangle's height includes the dropped list
  kIcon,          // "icon": the program icon the control's "image" names
  kProgress,      // "progress": a progress bar
  kBitmapButton,  // "bitmapbutton": a push button drawn as pictures (CBitmapButtonSub)
};

// Style flags of a control, named in the template files as the strings in brackets.
enum ControlStyle : unsigned {
  kStyleLeft = 1u << 0,       // "left": text from the top-left corner, wrapped at words
  kStyleCenter = 1u << 1,     // "center": text centred horizontally
  kStyleVCenter = 1u << 2,    // "vcenter": text centred vertically
  kStyleMultiline = 1u << 3,  // "multiline"
  kStyleReadOnly = 1u << 4,   // "readonly"
  kStyleVScroll = 1u << 5,    // "vscroll": a vertical scroll bar
  kStyleBorder = 1u << 6,     // "border"
  kStyleTabStop = 1u << 7,    // "tabstop": reached with the Tab key
  kStyleAuto = 1u << 8,       // "auto": a check box that toggles itself when clicked (the
                              // only kind of check box there is here)
  kStyleDefault = 1u << 9,    // "default": the push button Enter presses
};

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  QRect rect;  // dialog units
  unsigned style = 0;
  QString text;   // the caption the template itself gives, empty for most controls
  int image = 0;  // the icon an icon control shows
};

struct TemplateFont {
  QString face;
  int points = 8;
};

struct DialogTemplate {
  int id = 0;
  QString caption;
  QSize size;  // dialog units
  TemplateFont font;
  bool systemMenu = false;
  std::vector<ControlTemplate> controls;
};

// Reads a template from its JSON form. False, with the reason in *error, for anything
// malformed: missing fields, unknown kinds or styles, negative or huge sizes, duplicate
// control IDs.
bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* out, QString* error);

// The template compiled into the program under its ID, in the current text language: a
// template that differs between the languages has a file "<id>-<language id>.json" (for
// example 100-1041.json) beside the one every other language uses.
bool LoadDialogTemplate(int templateId, DialogTemplate* out, QString* error);

}  // namespace lf
