#pragma once
// Pictures of the editor's tool buttons, drawn at start.

#include <QIcon>
#include <QString>

namespace travon {

// The symbol of a track element type (1..11) as the diagram draws it.
QIcon ElementToolIcon(int type);
// A short text on a light button face.
QIcon GlyphToolIcon(const QString& text);

}  // namespace travon
