// One QApplication for a GoogleTest binary, on the offscreen platform unless the caller
// chose another, and helpers to drive dialogs through their controls.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTest>

namespace lf::test {

// Clicks a button the way a user does, with mouse press and release: a push button at its
// centre, a check box on its box (a click on the empty width after its text is no click).
inline void Click(QAbstractButton* button) {
  const QPoint centre = button->rect().center();
  const QPoint at = qobject_cast<QCheckBox*>(button) != nullptr ? QPoint(4, centre.y()) : centre;
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace lf::test
