/*
 * Declares the titles and texts of the help and about boxes.
 */
#pragma once

#include <QString>

namespace velmora {

QString helpTitle();
QString helpText();
QString aboutTitle();
QString aboutText();

} // namespace velmora
