// Creates a dialog's controls from its template: each control becomes a child widget
// placed in pixels from the dialog font's base units, with its numeric ID as object name.
#pragma once

#include <QFont>
#include <QWidget>

#include "dialogs/dialog_template.h"

namespace lf {

// Sets the dialog's caption, font and fixed client size and creates every control.
void BuildDialog(QWidget* dialog, const DialogTemplate& dialogTemplate, const QFont& font);

}  // namespace lf
