// Bus simulator: sends the values of a boat under sail (boat speed, wind, depth,
// heading, position, engine, time) as Fastnet data frames inside display-network
// datagrams, so that the display shows live values on a development machine.

#include "BoatModel.h"
#include "SaveStorm.h"
#include "Wire.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <cmath>
#include <cstdio>

namespace {

// Channel numbers of the bus.
enum Channel : quint8 {
    // These numbers fill the channel byte of the records tick() builds; SaveStorm keeps its own
    // copies of 65, 73, 77, 85, 89, 193 and 235, so changing one here does not change it there.
    kBoatSpeed = 65,
    kHeading = 73,
    kApparentWindSpeed = 77,
    kApparentWindAngle = 81,
    kTrueWindSpeed = 85,
    kTrueWindAngle = 89,
    kTrueWindDirection = 109,
    kDepth = 193,
    kLocalTime = 220,
    kCourseOverGround = 233,
    kSpeedOverGround = 235,
    kEngine = 56, // "Linear 1": engine revolutions in hundreds per minute
};

// Further channels for a busier bus (--extra-channels): rudder angle, load cells, linear
// inputs, temperatures and performance figures, each wandering on its own period. With
// all of them a data frame carries 50 channels and still fits the frame's 255 bytes.
const quint8 kExtraChannels[] = { 11, 3,  4,  5,  6,  7,  8,  9,  10, 15, 16, 17, 18,
                                  19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                  39, 41, 42, 43, 44, 45, 50, 51, 52, 53, 54, 55 };
// sizeof a quint8 array is its element count, 38; with all of them a data frame carries 12 + 38 =
// 50 records in 9 × 4 + 3 × 6 + 38 × 4 = 206 bytes.
constexpr int kMaxExtraChannels = int(sizeof kExtraChannels);

// How long --wall-clock-once speaks: long enough for a display started just after the
// simulator (tools/run.sh starts them so) to hear it.
constexpr qint64 kWallClockOnceMs = 10000;

qint16 tenths(double value)
{
    // Tenths for the one-decimal format: 6.43 kt becomes 64, and a qint16 holds up to 3276.7.
    return qint16(qRound(value * 10));
}

qint16 whole(double value)
{
    // Rounding 359.6 gives 360, which the modulo turns into 0, so an angle from 0 up to 360 never
    // reads 360.
    return qint16(qRound(value) % 360);
}

// Parsed and range-checked in main() before BusSimulator takes a copy.
struct Options
{
    QHostAddress address;
    quint16 port = 0;
    double rate = 0;
    qint64 count = 0;
    quint8 node = 0;
    quint8 senderId = 0;
    bool checkBytes = false;
    bool wallClock = false;
    bool wallClockOnce = false; // only at the start, as a time source lost after it spoke
    double saveRate = 0; // messages a second that make the display save; 0: none
    QByteArray titles; // when set, the saving messages are only titles of this text
    bool onlySettings = false; // the saving messages are only settings and pages
    int extraChannels = 0;
};

class BusSimulator : public QObject
{
public:
    // Everything runs from two timers: m_timer drives tick() at options.rate and, only when
    // saveRate is above 0, m_saveTimer drives sendSave(); both write through the one socket and
    // share the datagram sequence.
    explicit BusSimulator(const Options &options)
        : m_options(options)
        , m_saves(options.node)
    {
        if (!options.titles.isEmpty())
            m_saves.onlyTitles(options.titles);
        if (options.onlySettings)
            m_saves.onlySettings();
        if (options.address.isMulticast())
            m_socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1); // this link only
        connect(&m_timer, &QTimer::timeout, this, &BusSimulator::tick);
        m_timer.setTimerType(Qt::PreciseTimer);
        // The interval is 1000 / rate in whole milliseconds, at least 1: rate 5 gives 200 ms, rate
        // 3 gives 333 ms, slightly more than three a second.
        m_timer.start(qMax(1, int(1000.0 / options.rate)));
        // Started just before the first tick(), which so sees about 0 s; the --wall-clock-once
        // window is measured from here too.
        m_clock.start();
        if (options.saveRate > 0) {
            connect(&m_saveTimer, &QTimer::timeout, this, &BusSimulator::sendSave);
            m_saveTimer.setTimerType(Qt::PreciseTimer);
            m_saveTimer.start(qMax(1, int(1000.0 / options.saveRate)));
        }
        // The first data datagram goes out now, from the constructor, instead of one interval
        // later.
        tick();
    }

private:
    void tick()
    {
        // Model time comes from the monotonic m_clock, while the local time in the records and
        // datagram headers comes from the machine's clock.
        const double seconds = double(m_clock.elapsed()) / 1000.0;
        const QDateTime now = QDateTime::currentDateTime();
        const BoatState boat = m_model.at(seconds, now.time());

        QByteArray records;
        records += Wire::record16(kBoatSpeed, Wire::kOneDecimal, tenths(boat.boatSpeedKt));
        records += Wire::record16(kHeading, Wire::kWholeNumber, whole(boat.headingDeg));
        records += Wire::record16(kApparentWindSpeed, Wire::kOneDecimal, tenths(boat.apparentWindSpeedKt));
        records += Wire::record32(kApparentWindAngle, Wire::kArrowAngle,
                                  Wire::arrowAngle(qRound(boat.apparentWindAngleDeg)));
        records += Wire::record16(kTrueWindSpeed, Wire::kOneDecimal, tenths(boat.trueWindSpeedKt));
        records += Wire::record32(kTrueWindAngle, Wire::kArrowAngle,
                                  Wire::arrowAngle(qRound(boat.trueWindAngleDeg)));
        records += Wire::record16(kTrueWindDirection, Wire::kWholeNumber, whole(boat.trueWindDirectionDeg));
        records += Wire::record16(kDepth, Wire::kOneDecimal, tenths(boat.depthM));
        records += Wire::record16(kCourseOverGround, Wire::kWholeNumber, whole(boat.courseOverGroundDeg));
        records += Wire::record16(kSpeedOverGround, Wire::kOneDecimal, tenths(boat.speedOverGroundKt));
        records += Wire::record16(kEngine, Wire::kOneDecimal, tenths(boat.engineRevsHundreds));
        records += Wire::record32(kLocalTime, Wire::kTimeOfDay, Wire::timeOfDay(boat.localTime));
        // Extras follow the fixed twelve in array order, so --extra-channels 1 adds only the
        // rudder, within ±25; each other one stays within 10..90 with its own period of 2π(2 +
        // 0.37 i) s.
        for (int i = 0; i < m_options.extraChannels; ++i) {
            // The rudder swings within its stops; the others wander between 0 and 100.
            const double value = i == 0 ? 25 * std::sin(seconds / 3.0)
                                        : 50 + 40 * std::sin(seconds / (2.0 + 0.37 * i) + i);
            records += Wire::record16(kExtraChannels[i], Wire::kOneDecimal, tenths(value));
        }
        send(Wire::frame(Wire::kBroadcast, m_options.node, Wire::kCommandData, records), now);

        // The position once a second; the network time with it (--wall-clock), or with
        // every data datagram of the first seconds (--wall-clock-once), always the time of
        // the sending: a display that hears it later stamps its history with it.
        const bool everySecond = m_sent % qMax<qint64>(1, qRound64(m_options.rate)) == 0;
        if (everySecond)
            send(Wire::frame(Wire::kBroadcast, m_options.node, Wire::kCommandPosition,
                             Wire::positionBody(boat.latitudeDeg, boat.longitudeDeg)),
                 now);
        // With --wall-clock-once at rate 5, about 50 wall-clock datagrams follow the data
        // datagrams of the first 10 s, then none.
        if ((m_options.wallClock && everySecond)
            || (m_options.wallClockOnce && m_clock.elapsed() < kWallClockOnceMs))
            sendWallClock(now);

        // Incremented after the checks above, so the first tick, with m_sent 0, already sends the
        // position and, with --wall-clock, the time.
        ++m_sent;
        // --count counts data datagrams only; save messages are not counted, but their timer stops
        // here as well.
        if (m_options.count > 0 && m_sent >= m_options.count) {
            m_timer.stop();
            m_saveTimer.stop();
            QCoreApplication::quit();
        }
    }

    void send(const QByteArray &frame, const QDateTime &now)
    {
        write(Wire::fastnetDatagram(header(now), frame));
    }

    void sendSave()
    {
        // SaveStorm picks the kind in turn; native lighting texts go out as native service
        // datagrams, every other kind is a Fastnet frame sent like a data frame.
        const SaveStorm::Message message = m_saves.next();
        const QDateTime now = QDateTime::currentDateTime();
        if (message.native)
            write(Wire::nativeServiceDatagram(header(now), message.subtype, message.bytes));
        else
            send(message.bytes, now);
    }

    void sendWallClock(const QDateTime &now)
    {
        write(Wire::wallClockDatagram(header(now), now.toMSecsSinceEpoch()));
    }

    Wire::DatagramHeader header(const QDateTime &now)
    {
        Wire::DatagramHeader header;
        // Every datagram, whether data, position, time or save message, takes the next number; the
        // first is 1, and it wraps from 255 to 0.
        header.sequence = ++m_sequence;
        header.senderId = m_options.senderId;
        header.senderInstance = m_options.node;
        // Local time of day, so it starts again at midnight and never exceeds 86,399,999 ms.
        header.timeOfDayMs = quint32(now.time().msecsSinceStartOfDay());
        header.checkBytes = m_options.checkBytes;
        return header;
    }

    void write(const QByteArray &datagram)
    {
        // A failed send is reported and skipped while the timers go on, so one failure does not
        // stop the simulator.
        if (m_socket.writeDatagram(datagram, m_options.address, m_options.port) < 0)
            std::fprintf(stderr, "bussim: send failed: %s\n", qPrintable(m_socket.errorString()));
    }

    Options m_options;
    BoatModel m_model;
    SaveStorm m_saves;
    QUdpSocket m_socket;
    QTimer m_timer;
    QTimer m_saveTimer;
    QElapsedTimer m_clock;
    qint64 m_sent = 0;
    quint8 m_sequence = 0;
};

} // namespace

// Parses and checks the options, prints what will be sent, then runs the event loop until --count
// is reached or the process is stopped; a bad option ends it with exit code 2.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelvo-bussim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Sends the instrument values of a boat under sail as Fastnet data frames inside "
            "display-network datagrams: boat speed (65), heading (73), apparent and true wind "
            "(77, 81, 85, 89, 109), depth (193), local time (220), course and speed over ground "
            "(233, 235), engine revolutions in hundreds per minute (56) and, once a second, "
            "the position. With --saves it also sends, in turn, what makes a display save its "
            "files: channel and group titles, lighting levels, the preferred heading source, the "
            "bearing mode and a true wind angle that swings across the page-switching limits."));
    parser.addHelpOption();
    // Defaults: loopback, port 2040, five datagrams a second, node 5 and sender id 14, the same id
    // DatagramHeader defaults to.
    const QCommandLineOption address({ "a", "address" }, "Destination address.", "address", "127.0.0.1");
    const QCommandLineOption port({ "p", "port" }, "Destination port.", "port", "2040");
    const QCommandLineOption rate({ "r", "rate" }, "Data datagrams a second.", "rate", "5");
    const QCommandLineOption count({ "n", "count" }, "Stop after this many data datagrams (0: never).",
                                   "count", "0");
    const QCommandLineOption node("node", "Fastnet node address of the sender.", "node", "5");
    const QCommandLineOption sender("sender-id", "Device type in the datagram header.", "id", "14");
    const QCommandLineOption check("check-bytes", "Send version 2 datagrams with check bytes.");
    // Off by default: a display run as root sets the machine's clock from it.
    const QCommandLineOption wallClock("wall-clock",
                                       "Also send the network time (wall-clock field) once a second.");
    // The window in the help text comes from kWallClockOnceMs, so it reads 10 s.
    const QCommandLineOption wallClockOnce(
            "wall-clock-once",
            QStringLiteral("Send the network time only at the start: the current time with "
                           "every data datagram of the first %1 s, then never again, as a time "
                           "source that is then lost.")
                    .arg(kWallClockOnceMs / 1000));
    const QCommandLineOption saves("saves",
                                   "Also send this many messages a second that make the "
                                   "display save titles, settings and pages (0: none).",
                                   "rate", "0");
    const QCommandLineOption titles("titles",
                                    "Make the saving messages only channel and group titles: "
                                    "this text and a round number (UTF-8).",
                                    "text");
    const QCommandLineOption settings("settings",
                                      "Make the saving messages only settings and pages: lighting "
                                      "levels, the preferred heading source, the bearing mode and "
                                      "the page-switching angle.");
    const QCommandLineOption extra("extra-channels",
                                   QStringLiteral("Also send this many further channels in every data "
                                                  "frame (0 to %1; rudder angle first).")
                                           .arg(kMaxExtraChannels),
                                   "count", "0");
    parser.addOptions(
            { address, port, rate, count, node, sender, check, wallClock, wallClockOnce, saves,
              titles, settings, extra });
    parser.process(app);

    Options options;
    // One flag for each numeric conversion below; any flag left false rejects the command line.
    bool ok[7] = {};
    options.address = QHostAddress(parser.value(address));
    options.port = parser.value(port).toUShort(&ok[0]);
    options.rate = parser.value(rate).toDouble(&ok[1]);
    options.count = parser.value(count).toLongLong(&ok[2]);
    // Base 0 accepts decimal, hex with 0x and octal with a leading 0, so "010" is node 8.
    const uint nodeValue = parser.value(node).toUInt(&ok[3], 0);
    const uint senderValue = parser.value(sender).toUInt(&ok[4], 0);
    options.checkBytes = parser.isSet(check);
    options.wallClock = parser.isSet(wallClock);
    options.wallClockOnce = parser.isSet(wallClockOnce);
    options.saveRate = parser.value(saves).toDouble(&ok[5]);
    options.titles = parser.value(titles).toUtf8();
    options.onlySettings = parser.isSet(settings);
    options.extraChannels = parser.value(extra).toInt(&ok[6]);
    // Port must be nonzero, both rates at most 1000, extras at most 38; --titles with --settings
    // is refused because SaveStorm::next() would then start at the third kind with three kinds in
    // all, leaving it 3 − 3 = 0 kinds to divide by.
    if (options.address.isNull() || !ok[0] || options.port == 0 || !ok[1] || options.rate <= 0
        || options.rate > 1000 || !ok[2] || options.count < 0 || !ok[3] || nodeValue > 255 || !ok[4]
        || senderValue > 255 || !ok[5] || options.saveRate < 0 || options.saveRate > 1000
        || !ok[6] || options.extraChannels < 0 || options.extraChannels > kMaxExtraChannels
        || (options.onlySettings && !options.titles.isEmpty())) {
        std::fprintf(stderr, "bussim: invalid option (see --help)\n");
        return 2;
    }
    // The range checks above keep these casts from cutting off bits.
    options.node = quint8(nodeValue);
    options.senderId = quint8(senderValue);

    // Twelve fixed channels, local time included, plus the extras.
    std::printf("bussim: sending to %s:%u, %g datagrams a second, from node 0x%02X, %d channels\n",
                qPrintable(options.address.toString()), options.port, options.rate, options.node,
                12 + options.extraChannels);
    if (options.saveRate > 0)
        std::printf("bussim: and %g messages a second that make the display save\n",
                    options.saveRate);
    // Flushed so these lines appear at once when stdout is a pipe or a file, before the event loop
    // takes over.
    std::fflush(stdout);
    // Its constructor starts both timers and sends the first datagram, so app.exec() only has to
    // keep them running.
    BusSimulator simulator(options);
    return app.exec();
}
