/*
 * Turns a template's JSON text into a DialogTemplate and checks every field on the way.
 * ParseDialogTemplate reads the header through ReadHeader, then each control through ReadControl,
 * which relies on small readers for ranged integers, fixed-length integer arrays, kind names and
 * style names. The first problem stops the parse with a message that names the control. The result
 * is built in a local and moved into *out only at the end, so a failed parse leaves an empty
 * template. LoadDialogTemplate prefers the language-specific resource when it exists.
 */
#include "dialogs/dialog_template.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "text/text_catalogue.h"

namespace lf {

namespace {

// Limits that keep every later pixel computation far from overflow.
constexpr int kMaxUnits = 32767;
// IDs fit in 16 bits, and the readers refuse zero, so 0 never names a control or a template.
constexpr int kMaxId = 65535;

struct StyleName {
  const char* name;
  ControlStyle flag;
};

// Names match exactly and with case: "Center" counts as unknown.
constexpr StyleName kStyleNames[] = {
    {"left", kStyleLeft},           {"center", kStyleCenter},     {"vcenter", kStyleVCenter},
    {"multiline", kStyleMultiline}, {"readonly", kStyleReadOnly}, {"vscroll", kStyleVScroll},
    {"border", kStyleBorder},       {"tabstop", kStyleTabStop},   {"auto", kStyleAuto},
    {"default", kStyleDefault},
};

struct KindName {
  const char* name;
  ControlKind kind;
};

constexpr KindName kKindNames[] = {
    {"static", ControlKind::kStatic},
    {"edit", ControlKind::kEdit},
    {"button", ControlKind::kButton},
    {"checkbox", ControlKind::kCheckBox},
    {"dropdownlist", ControlKind::kDropDownList},
    {"icon", ControlKind::kIcon},
    {"progress", ControlKind::kProgress},
    {"bitmapbutton", ControlKind::kBitmapButton},
};

// Accepts only JSON numbers that are whole and lie in low..high: 3.0 gives 3, while 3.5 and "3"
// are refused.
bool ReadInt(const QJsonValue& value, int low, int high, int* out) {
  if (!value.isDouble())
    return false;
  const double number = value.toDouble();
  if (number != static_cast<int>(number) || number < low || number > high)
    return false;
  *out = static_cast<int>(number);
  return true;
}

// Needs an array of exactly count entries, each a whole number in 0..high. A missing value reads
// as an empty array, so it fails for any count above zero.
bool ReadInts(const QJsonValue& value, qsizetype count, int high, std::vector<int>* out) {
  const QJsonArray array = value.toArray();
  if (!value.isArray() || array.size() != count)
    return false;
  out->clear();
  for (const QJsonValue& item : array) {
    int number = 0;
    if (!ReadInt(item, 0, high, &number))
      return false;
    out->push_back(number);
  }
  return true;
}

bool ReadKind(const QString& name, ControlKind* kind) {
  const auto known = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                  [&](const KindName& k) { return name == k.name; });
  if (known == std::end(kKindNames))
    return false;
  *kind = known->kind;
  return true;
}

// A missing style means no flags. Anything else must be an array of known names, and the first
// unknown one is reported. A non-string entry reads as an empty name and is reported as unknown.
bool ReadStyle(const QJsonValue& value, unsigned* style, QString* unknown) {
  *style = 0;
  if (value.isUndefined())
    return true;
  if (!value.isArray())
    return false;
  for (const QJsonValue& item : value.toArray()) {
    const QString name = item.toString();
    const auto known = std::find_if(std::begin(kStyleNames), std::end(kStyleNames),
                                    [&](const StyleName& s) { return name == s.name; });
    if (known == std::end(kStyleNames)) {
      *unknown = name;
      return false;
    }
    *style |= known->flag;
  }
  return true;
}

// The checks run in order and stop at the first failure, so the later fields of a bad control are
// never examined. Fields are written into *control as they are read, so it may be partly filled
// when false is returned. "image" is read only for icons.
bool ReadControl(const QJsonObject& object, ControlTemplate* control, QString* error) {
  std::vector<int> rect;
  QString unknownStyle;
  if (!ReadInt(object["id"], 1, kMaxId, &control->id)) {
    *error = "a control has no valid id";
  } else if (!ReadKind(object["kind"].toString(), &control->kind)) {
    *error = QString("control %1 has an unknown kind").arg(control->id);
  } else if (!ReadInts(object["rect"], 4, kMaxUnits, &rect)) {
    *error =
        QString("control %1 needs a rect of four numbers 0..%2").arg(control->id).arg(kMaxUnits);
  } else if (!ReadStyle(object["style"], &control->style, &unknownStyle)) {
    *error = QString("control %1 has an unknown style \"%2\"").arg(control->id).arg(unknownStyle);
  } else if (!object["text"].isUndefined() && !object["text"].isString()) {
    *error = QString("control %1 has a text that is no string").arg(control->id);
  } else if (control->kind == ControlKind::kIcon &&
             !ReadInt(object["image"], 1, kMaxId, &control->image)) {
    *error = QString("icon control %1 names no image").arg(control->id);
  } else {
    // A missing text becomes an empty string.
    control->text = object["text"].toString();
    // The order is x, y, width, height. None can be negative, and a zero width or height is
    // accepted here, unlike the dialog's size.
    control->rect = QRect(rect[0], rect[1], rect[2], rect[3]);
    return true;
  }
  return false;
}

// Both sides of the size must be above zero. The font face must be a string and is kept as given,
// and the point size must be 1..72.
bool ReadHeader(const QJsonObject& root, DialogTemplate* out, QString* error) {
  std::vector<int> size;
  const QJsonObject font = root["font"].toObject();
  if (!ReadInt(root["id"], 1, kMaxId, &out->id)) {
    *error = "no valid template id";
  } else if (!root["caption"].isString()) {
    *error = "no caption";
  } else if (!ReadInts(root["size"], 2, kMaxUnits, &size) || size[0] == 0 || size[1] == 0) {
    *error = "no valid size";
  } else if (!font["face"].isString() || !ReadInt(font["points"], 1, 72, &out->font.points)) {
    *error = "no valid font";
  } else {
    out->caption = root["caption"].toString();
    out->size = QSize(size[0], size[1]);
    out->font.face = font["face"].toString();
    // True only when a "style" array holds "sysmenu". Any other header style is ignored, and a
    // missing style gives false.
    out->systemMenu = root["style"].toArray().contains(QJsonValue("sysmenu"));
    return true;
  }
  return false;
}

}  // namespace

bool ParseDialogTemplate(const QByteArray& json, DialogTemplate* out, QString* error) {
  *out = DialogTemplate();
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  // A document that parses but is an array or a scalar is refused as well.
  if (doc.isNull() || !doc.isObject()) {
    *error = "not a JSON object: " + parseError.errorString();
    return false;
  }
  DialogTemplate result;
  const QJsonObject root = doc.object();
  if (!ReadHeader(root, &result, error))
    return false;
  std::set<int> ids;
  // A missing or non-array "controls" reads as empty and gives a dialog with no controls. A
  // non-object entry reads as an empty object and fails on its id.
  for (const QJsonValue& item : root["controls"].toArray()) {
    ControlTemplate control;
    if (!ReadControl(item.toObject(), &control, error))
      return false;
    // insert reports false for an ID already seen; for example, two controls with id 1001 stop the
    // parse at the second.
    if (!ids.insert(control.id).second) {
      *error = QString("control %1 appears twice").arg(control.id);
      return false;
    }
    result.controls.push_back(control);
  }
  *out = std::move(result);
  return true;
}

bool LoadDialogTemplate(int templateId, DialogTemplate* out, QString* error) {
  // Example: template 100 in language 1041 tries ":/dialogs/100-1041.json" first and then
  // ":/dialogs/100.json".
  QFile file(QString(":/dialogs/%1-%2.json")
                 .arg(templateId)
                 .arg(static_cast<unsigned>(CurrentTextLanguage())));
  if (!file.exists())
    file.setFileName(QString(":/dialogs/%1.json").arg(templateId));
  // When neither resource exists, open fails, and *out is reset here because ParseDialogTemplate
  // is never reached.
  if (!file.open(QIODevice::ReadOnly)) {
    *out = DialogTemplate();
    *error = QString("no template %1").arg(templateId);
    return false;
  }
  return ParseDialogTemplate(file.readAll(), out, error);
}

}  // namespace lf
