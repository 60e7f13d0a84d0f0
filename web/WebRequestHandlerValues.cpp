// WebRequestHandler: the keys that read channel values, device status and history.

#include "web/WebRequestHandler.h"

#include "app/Statistics.h"
#include "data/DataStore.h"
#include "graphs/GraphDataStore.h"
#include "network/ProtocolHandler.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTime>

#include <cmath>
#include <optional>

namespace {

// Channels 1..256: the Fastnet channels and the boat position.
constexpr int kFirstChannel = 1;
// The range is inclusive. channelText answers " OFF" and channelValue 0 for any number outside it.
constexpr int kLastChannel = 256;
const QString kOff = QStringLiteral(" OFF");

bool isChannel(int channel)
{
    return channel >= kFirstChannel && channel <= kLastChannel;
}

// A channel number as the query writes it: C prefixes choose the base; 0 when unusable.
int channelNumber(const QString &text)
{
    bool ok = false;
    // Base 0 reads "0x10" as 16, "010" as 8 and "10" as 10. A name such as "uptime" fails and
    // gives 0. Negative numbers come back as they are, and callers test for > 0.
    const int number = text.toInt(&ok, 0);
    return ok ? number : 0;
}

QString twoDigits(qint64 n)
{
    // Zero-padded to at least two digits: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The span a "graph" value names; anything else is the 5-minute span.
GraphPeriod spanNamed(const QString &name)
{
    // Built once, on first use. Names match exactly, letter case included, so "Hour" gives the
    // 5-minute span.
    static const QMap<QString, GraphPeriod> spans {
        { QStringLiteral("5min"), PERIOD_5MIN }, { QStringLiteral("15min"), PERIOD_15MIN },
        { QStringLiteral("hour"), PERIOD_HOUR }, { QStringLiteral("halfday"), PERIOD_HALFDAY },
        { QStringLiteral("day"), PERIOD_DAY },   { QStringLiteral("week"), PERIOD_WEEK },
    };
    return spans.value(name, PERIOD_5MIN);
}

QString errorObject(const QString &message)
{
    // For example, "x" gives the compact text {"Error":"x"}.
    return QString::fromUtf8(QJsonDocument(QJsonObject { { QStringLiteral("Error"), message } })
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

// The board's readings for one request: each is taken when a member first names it, and
// every later member naming it, in whatever letter case, reuses it. Each sensor read
// holds up the event loop (the I2C sensor alone waits 10 ms), so a request cannot make
// hundreds of them.
class SensorReadings
{
public:
    // statistics must be non-null before any reading is taken; statusText checks m_statistics
    // before it asks for one.
    explicit SensorReadings(Statistics *statistics)
        : m_statistics(statistics)
    {
    }

    double humidity() { return once(m_humidity, &Statistics::getHumidity); }
    double internalTemperature()
    {
        return once(m_internalTemperature, &Statistics::getInternalTemperature);
    }
    double cpuTemperature() { return once(m_cpuTemperature, &Statistics::getCPUTemperature); }
    double voltage() { return once(m_voltage, &Statistics::getVoltage); }
    int runtime()
    {
        // The runtime is an int, so it cannot share once(), whose slots hold doubles.
        if (!m_runtime)
            m_runtime = m_statistics->getRuntime();
        return *m_runtime;
    }

private:
    // The slot is filled on the first call through the member-function pointer. A NaN reading is
    // kept too, since the optional then holds a value.
    double once(std::optional<double> &slot, double (Statistics::*read)())
    {
        if (!slot)
            slot = (m_statistics->*read)();
        return *slot;
    }

    Statistics *m_statistics;
    std::optional<double> m_humidity;
    std::optional<double> m_internalTemperature;
    std::optional<double> m_cpuTemperature;
    std::optional<double> m_voltage;
    std::optional<int> m_runtime;
};

QString WebRequestHandler::channelText(int channel) const
{
    // A missing store also gives " OFF".
    if (!isChannel(channel) || !m_store)
        return kOff;
    return m_store->GetChannelText(channel);
}

double WebRequestHandler::channelValue(int channel) const
{
    if (!isChannel(channel) || !m_store)
        return 0;
    return m_store->GetChannelData(channel);
}

int WebRequestHandler::RequestFields(Pairs &pairs, QString &response)
{
    // Empty items between commas parse to 0 and are skipped, as is any name other than a channel
    // number or uptime.
    const QStringList items = pairs.value(Request::cFields).split(QLatin1Char(','));
    for (const QString &item : items) {
        const int channel = channelNumber(item);
        if (channel > 0) {
            // The item is echoed as written and escaped, so "0x10" is shown while channel 16 is
            // read. The channel text is added unescaped.
            response
                += QStringLiteral("%1= %2\r\n").arg(item.toHtmlEscaped(), channelText(channel));
        } else if (item.toLower() == QLatin1String("uptime")) {
            // A clock time of the day: it wraps every 24 hours.
            const qint64 uptime = m_store ? m_store->GetUptime() : 0;
            // For example, 90,000,000 ms, which is 25 hours, shows as 01:00:00.
            const QTime clock = QTime(0, 0).addMSecs(static_cast<qint32>(uptime));
            response += QStringLiteral("%1= %2\r\n").arg(item, clock.toString(Qt::TextDate));
        }
    }
    return int(response.size());
}

QString WebRequestHandler::statusText(const QString &name, int channel,
                                      SensorReadings &readings) const
{
    // Any positive number, even one beyond 256, goes to channelText, which then answers " OFF".
    if (channel > 0)
        return channelText(channel);

    const QString key = name.toLower();
    if (key == QLatin1String("uptime")) {
        const qint64 ms = m_store ? m_store->GetUptime() : 0;
        // For example, 93,784,000 ms is 93,784 s, which gives "1 days 02:03:04".
        const qint64 seconds = ms / 1000;
        return QStringLiteral("%1 days %2:%3:%4\r\n")
            .arg(QString::number(seconds / 86400), twoDigits(seconds / 3600 % 24),
                 twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    }
    // The packet counts need no statistics, so they are handled before the m_statistics check.
    if (key == QLatin1String("packet_errors"))
        return QStringLiteral("%1\r\n").arg(m_protocol ? m_protocol->GetNumberOfPacketErrors() : 0);
    if (key == QLatin1String("total_packets"))
        return QStringLiteral("%1\r\n").arg(m_protocol ? m_protocol->GetTotalNumberOfPackets() : 0);
    if (!m_statistics)
        return {};
    if (key == QLatin1String("runtime")) {
        // The runtime is in minutes: 1,505 gives "1 days 01:05".
        const int minutes = readings.runtime();
        return QStringLiteral("%1 days %2:%3\r\n")
            .arg(QString::number(minutes / 1440), twoDigits(minutes / 60 % 24),
                 twoDigits(minutes % 60));
    }
    // No decimals are shown, so 23.6 gives "24°C". The voltage keeps one decimal: 12.34 gives
    // "12.3V".
    if (key == QLatin1String("temperature"))
        return QString::number(readings.internalTemperature(), 'f', 0) + QStringLiteral("°C");
    if (key == QLatin1String("cputemperature"))
        return QString::number(readings.cpuTemperature(), 'f', 0) + QStringLiteral("°C");
    if (key == QLatin1String("humidity"))
        return QString::number(readings.humidity(), 'f', 0) + QLatin1Char('%');
    if (key == QLatin1String("voltage"))
        return QString::number(readings.voltage(), 'f', 1) + QLatin1Char('V');
    // An unknown name gives empty text, not an error.
    return {};
}

int WebRequestHandler::RequestJSONFields(Pairs &pairs, QString &response)
{
    // Text that is not valid JSON gives a null document, which is not an object, so it takes the
    // error path.
    const QJsonDocument request
        = QJsonDocument::fromJson(pairs.value(Request::cJSONFields).toUtf8());
    if (!request.isObject()) {
        response += errorObject(QStringLiteral("Request not in JSON form"));
        qWarning("Failed to read QJsonDocument (not a valid JSON object)");
        return int(response.size());
    }

    const QJsonObject members = request.object();
    SensorReadings readings(m_statistics);
    QJsonObject result;
    // The first member whose value is not an object ends the request with one error object, and
    // the answers for earlier members are dropped.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        if (!it.value().isObject()) {
            response += errorObject(QStringLiteral("Invalid FieldJSON Structure"));
            qWarning("Failed to read QJsonValue (not a valid JSON object)");
            return int(response.size());
        }
        const QJsonObject asked = it.value().toObject();
        // The member name serves both as a channel number and as a status name; "0x1F" is channel
        // 31.
        const int channel = channelNumber(it.key());
        QJsonObject answer;
        if (asked.contains(QLatin1String("id")))
            answer.insert(QStringLiteral("id"), asked.value(QLatin1String("id")));
        // "da" is the display text and "ra" the raw channel value. For a status name the channel
        // is 0, so "ra" is 0.
        answer.insert(QStringLiteral("da"), statusText(it.key(), channel, readings));
        const double value = channelValue(channel);
        // JSON cannot hold NaN or infinity, so those values become null.
        answer.insert(QStringLiteral("ra"),
                      std::isfinite(value) ? QJsonValue(value) : QJsonValue());
        result.insert(it.key(), answer);
    }
    response += QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
    return int(response.size());
}

int WebRequestHandler::RequestGraph(Pairs &pairs, QString &response)
{
    const GraphPeriod span = spanNamed(pairs.value(Request::cGraph));
    bool ok = false;
    // A missing or unparsable channel gives 0, which is passed to getGraph as it is.
    int channel = pairs.value(Request::cChannel).toInt(&ok, 10);
    if (!ok)
        channel = 0;
    // Without a graph store, the response is returned unchanged.
    if (!m_graphs)
        return int(response.size());
    const QList<QPointF> points = m_graphs->getGraph(span, channel);
    for (const QPointF &point : points)
        response += QStringLiteral("%1,%2;").arg(QString::number(point.x(), 'g', 6),
                                                 QString::number(point.y(), 'g', 6));
    return int(response.size());
}
