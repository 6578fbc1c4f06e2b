// Fitting a static text into the rectangle its template gives it. The templates were laid
// out for the platform's own dialog fonts; with the fonts available here a text can need
// more room than its rectangle (Japanese texts most of all), and a word-wrapped label would
// then hide its last line. Such a label is drawn a little smaller instead.
#pragma once

class QLabel;

namespace lf {

// Shrinks the label's font one point at a time, down to 70 % of the dialog font, until its
// text fits the label's rectangle; restores the dialog font when the text fits as it is.
void FitLabelText(QLabel* label);

// Whether the label's text, laid out as the label lays it out, fits inside its rectangle.
bool LabelTextFits(const QLabel& label);

}  // namespace lf
