#pragma once

// The reading rules of the configuration document in one place: a value of the wrong
// type never fails, it gives the reader's fallback.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace JsonRead {

// A JSON number with a whole value inside the 32-bit range; anything else is fallback.
[[nodiscard]] int integer(const QJsonValue &value, int fallback);
// The same, telling "no integer" apart from every value.
[[nodiscard]] std::optional<int> wholeNumber(const QJsonValue &value);
// Any JSON number; anything else is fallback.
[[nodiscard]] double number(const QJsonValue &value, double fallback);
// JSON true or false; anything else is fallback.
[[nodiscard]] bool boolean(const QJsonValue &value, bool fallback);
// A JSON string; anything else is the empty text.
[[nodiscard]] QString text(const QJsonValue &value);
// A JSON object or array; anything else is an empty one.
[[nodiscard]] QJsonObject object(const QJsonValue &value);
[[nodiscard]] QJsonArray array(const QJsonValue &value);

// One part of a "pos" or layout text: a decimal integer that fits 32 bits, else 0.
[[nodiscard]] int decimal(const QString &part);

} // namespace JsonRead
