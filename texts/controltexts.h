#pragma once

#include <QString>

namespace velmora {

// The captions of the window's controls, menus and buttons, and the open
// dialog's, beside the tooltips and reports (windowtexts.h, addmessages.h).

QString fileMenuTitle();
QString restoreItem();
QString helpItem();
QString aboutItem();
QString browseButton();
QString addButton();
// What a screen reader says of the path box.
QString pathBoxName();

// The buttons of a question.
QString yesButton();
QString noButton();

QString openDialogTitle();
// The open dialog's one filter: the game's file, by name.
QString openDialogFilter();

} // namespace velmora
