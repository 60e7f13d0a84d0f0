/*
 * Implements the JsonRead helpers. Each one checks the JSON type first and returns the caller's
 * fallback, or an empty value, when the type does not match. Wrong-typed input is therefore never
 * converted, and reading it never fails.
 */
#include "data/JsonRead.h"

#include <cmath>
#include <limits>

std::optional<int> JsonRead::wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Rejects NaN, infinities, fractions and numbers outside int: 3.0 gives 3, while 3.5 or 3e10
    // give nullopt. This keeps the cast below defined.
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

int JsonRead::integer(const QJsonValue &value, int fallback)
{
    return wholeNumber(value).value_or(fallback);
}

double JsonRead::number(const QJsonValue &value, double fallback)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

bool JsonRead::boolean(const QJsonValue &value, bool fallback)
{
    return value.isBool() ? value.toBool() : fallback;
}

QString JsonRead::text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

QJsonObject JsonRead::object(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QJsonArray JsonRead::array(const QJsonValue &value)
{
    return value.isArray() ? value.toArray() : QJsonArray();
}

int JsonRead::decimal(const QString &part)
{
    bool ok = false;
    // Base 10 only. Text such as "12a", "" or "99999999999" fails and yields 0, so a stored 0 and
    // a failure read the same.
    const int result = part.toInt(&ok, 10);
    return ok ? result : 0;
}
