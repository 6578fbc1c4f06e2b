// Fitting a static text into the rectangle its template gives it. The templates were laid
// out for the platform's own dialog fonts; with the fonts available here a text can need
// more room than its rectangle (Japanese texts most of all), and a word-wrapped label would
// then hide its last line. Such a label is drawn a little smaller instead.
#pragma once

class QLabel;

namespace lf {

// Shrinks the label's font one step (a point, or a pixel for a font sized in pixels) at a
// time, down to 70 % of its own size, until its text fits the label's rectangle; gives the
// label its own font back when the text fits as it is. The label's own font is the one it
// inherits or was given (a label with a face of its own keeps that face); a label whose
// font an earlier fitting made smaller starts again from the font that fitting started from.
void FitLabelText(QLabel* label);

// Whether the label's text, laid out as the label lays it out, fits inside its rectangle.
bool LabelTextFits(const QLabel& label);

}  // namespace lf
