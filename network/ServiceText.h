#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// A service text of the display network, "{" key "~" value "}".
namespace ServiceText {

// The text without its first and last byte (the braces, unchecked), split at every "~";
// empty parts stay. A payload of fewer than two bytes gives one empty part.
[[nodiscard]] QList<QByteArray> parts(QByteArrayView payload);

} // namespace ServiceText
