// The font a dialog template names, mapped to fonts present on the system: the template
// faces are those of another platform, so a sans-serif face of the same point size that
// covers the texts of the language in use stands in for them.
#pragma once

#include <QFont>

#include "dialogs/dialog_template.h"
#include "text/text_catalogue.h"

namespace lf {

QFont DialogFont(const TemplateFont& templateFont, TextLanguage language);

}  // namespace lf
