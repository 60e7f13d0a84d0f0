#include "app/PICCommunication.h"

#include "Variant.h"
#include "app/DescriptorWait.h"
#include "app/SingleShotTimer.h"
#include "data/Seams.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <poll.h>

namespace {

const QString hexFilePath = QStringLiteral("/opt/Zelvo/main.hex");
const QString kHexHeader = QStringLiteral("; VKT dsPIC ");

constexpr int kHeartbeatMs = 5000;
constexpr int kMaxLogEntries = 50;
constexpr int kVersionTries = 5;
constexpr int kReadsPerVersionTry = 3;
constexpr int kReadsAfterBoot = 5;
constexpr int kSendsPerRecord = 3;
constexpr long kMaxBacklightLevel = 700;
const QByteArray kAck(1, '\x06');

QByteArray number(int value)
{
    return QByteArray::number(value);
}

// What the log says of a line whose device is gone, and whether a write or a read found it
// so. A hung-up line's reads find nothing, and the port's error text is then an older
// call's: only a failed read's or write's error is its own.
QString lossReason(DescriptorLoss loss, bool written, const QString &error)
{
    const QString failed
        = written ? QStringLiteral("write error: ") : QStringLiteral("read error: ");
    switch (loss) {
    case DescriptorLoss::HungUp:
        return QStringLiteral("the line hung up");
    case DescriptorLoss::NotOpen:
        return failed + QStringLiteral("the descriptor is not open");
    case DescriptorLoss::Failed:
        return failed + error;
    case DescriptorLoss::None:
        break;
    }
    return {};
}

} // namespace

PICCommunication::PICCommunication(QObject *parent, const PICTiming &timing)
    : QObject(parent)
    , serialPort(std::make_unique<QSerialPort>())
    , heartbeatTimer(SingleShotTimer::create(this))
    , quietLineTimer(SingleShotTimer::create(this))
    , reopenTimer(SingleShotTimer::create(this))
    , timing(timing)
{
    const QString device
        = SystemPaths::get("ZELVO_SERIAL_DEVICE", QString::fromLatin1(Variant::cSerialDevice));
    serialPort->setPortName(device);
    serialPort->setBaudRate(QSerialPort::Baud57600);
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setParity(QSerialPort::NoParity);
    serialPort->setStopBits(QSerialPort::OneStop);
    serialPort->setFlowControl(QSerialPort::SoftwareControl);
    if (!serialPort->open(QIODevice::ReadWrite))
        qWarning() << "Error opening port:" << serialPort->errorString() << device;

    sendMessage("\nS" + number(keySensitivity) + "\n");
    checkBootload();
    resetExpected = true;
    connect(serialPort.get(), &QSerialPort::readyRead, this, &PICCommunication::process);
    connect(serialPort.get(), &QSerialPort::errorOccurred, this,
            &PICCommunication::handlePortError);
    connect(quietLineTimer, &SingleShotTimer::timeout, this, &PICCommunication::handleQuietLine);
    connect(reopenTimer, &SingleShotTimer::timeout, this, &PICCommunication::reopenLine);
    sendMessage("V\n");
    sendMessage("O\n");
    sendMessage("R\n");

    connect(heartbeatTimer, &SingleShotTimer::timeout, this,
            [] { qWarning() << "PIC heart beat not recieved in 5 seconds"; });
    heartbeatTimer->start(kHeartbeatMs);
}

PICCommunication::~PICCommunication()
{
    // Only the shut-down text goes out now. What the microcontroller still says would be
    // read while it is written, and a heartbeat answered would start a timer after the
    // event loop is gone.
    disconnect(serialPort.get(), nullptr, this, nullptr);
    heartbeatTimer->stop();
    quietLineTimer->stop();
    reopenTimer->stop();
    sendMessage("\n");
    sendMessage("WDOFF\n");
}

QString PICCommunication::getLogText() const
{
    return serialLog.join(QLatin1Char('\n'));
}

void PICCommunication::sendMessage(const QByteArray &bytes)
{
    if (!serialPort->isOpen())
        return;
    // Logged first, so that a failed write shows on the test page too.
    logMessage(QStringLiteral("TX"), bytes);
    const qint64 written = serialPort->write(bytes);
    writeOut();
    if (written != bytes.size())
        qWarning() << "PIC write failed: " << serialPort->errorString();
}

// Puts what waits in the port's buffer on the line, waiting for the line to take it until
// the write time has passed. The port's own wait would read the line meanwhile; see
// DescriptorWait.h.
void PICCommunication::writeOut()
{
    const QScopedValueRollback<bool> writing(writingOut, true);
    const QDeadlineTimer deadline(timing.writeMs);
    while (serialPort->bytesToWrite() > 0 && !deadline.hasExpired()
           && waitForDescriptor(serialPort->handle(), POLLOUT, int(deadline.remainingTime()))
           && serialPort->flush()) { }
}

// Bytes have come that no read has taken yet.
bool PICCommunication::bytesWaiting() const
{
    return serialPort->bytesAvailable() > 0 || waitForDescriptor(serialPort->handle(), POLLIN, 0);
}

QByteArray PICCommunication::recieveMessage()
{
    if (!serialPort->isOpen())
        return {};
    if (serialPort->bytesAvailable() == 0)
        serialPort->waitForReadyRead(timing.readMs);
    return serialPort->readAll();
}

void PICCommunication::logMessage(const QString &direction, const QByteArray &data)
{
    QString text = QString::fromUtf8(data);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (serialLog.size() >= kMaxLogEntries)
        serialLog.removeFirst();
    serialLog << QStringLiteral("[%1] %2").arg(direction, text.trimmed());
}

void PICCommunication::process()
{
    // The upload reads its acknowledgements itself.
    if (uploading)
        return;
    // One reader at a time: what a reply's handling lets the port read waits in its buffer
    // until the replies before it are done, and is read by the loop below.
    if (acting)
        return;
    const QScopedValueRollback<bool> oneReader(acting, true);

    // A read of an empty buffer also turns the port's read notification back on (see
    // handlePortError); it is no read, and must not start the quiet time again.
    for (QByteArray bytes = serialPort->readAll(); !bytes.isEmpty();
         bytes = serialPort->readAll()) {
        handleReplies(replyParser.parse(bytes));
        // A line cut by the read waits for its end, or for the line to fall quiet.
        if (replyParser.keepsUnendedLine())
            quietLineTimer->start(kReplyQuietMs);
        else
            quietLineTimer->stop();
    }
}

void PICCommunication::handleQuietLine()
{
    // Bytes that came in the meantime say the line was not quiet: their read starts the
    // quiet time again.
    if (acting || bytesWaiting()) {
        quietLineTimer->start(kReplyQuietMs);
        return;
    }
    const QScopedValueRollback<bool> oneReader(acting, true);
    handleReplies(replyParser.flush());
}

// Qt's port takes a read that finds nothing for a lost device: it turns its read
// notification off, and the line would never be read again. Such a read comes when a wait
// (the firmware upload's reads) took the bytes that the event loop had seen arrive. A line
// that has really gone (hung up) is closed instead: its reads would find nothing, and its
// reads and writes fail, for ever.
void PICCommunication::handlePortError(QSerialPort::SerialPortError error)
{
    const bool failed = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
        || error == QSerialPort::WriteError;
    if (!failed || !serialPort->isOpen())
        return;
    // Decided here, right after the read or write: its error is still the port's error text.
    // Closed later, not from inside the port's own handling: closing it there would delete
    // its notifiers.
    const DescriptorLoss loss = descriptorLoss(serialPort->handle());
    if (loss != DescriptorLoss::None) {
        // A write's EIO or EBADF comes with a read's kind. The port's own writes (its write
        // notification, its read wait) find a gone descriptor only as a hang-up: the event
        // loop drops a closed descriptor's notifiers, the wait polls it before it writes,
        // and a terminal does not fail without hanging up.
        const bool written = error == QSerialPort::WriteError
            || (error == QSerialPort::ResourceError && writingOut);
        QMetaObject::invokeMethod(
            this,
            [this, reason = lossReason(loss, written, serialPort->errorString())] {
                loseLine(reason);
            },
            Qt::QueuedConnection);
        return;
    }
    // A read error leaves the notification on.
    if (error == QSerialPort::ResourceError) {
        serialPort->clearError();
        QMetaObject::invokeMethod(this, &PICCommunication::process, Qt::QueuedConnection);
    }
}

// Said once a loss: a second error before the line is closed queues a second call,
// which finds the line closed.
void PICCommunication::loseLine(const QString &reason)
{
    if (!serialPort->isOpen())
        return;
    qWarning().noquote() << "PIC serial line lost:" << reason;
    serialPort->close();
    replyParser.clear();
    quietLineTimer->stop();
    reopenTimer->start(kReopenMs);
}

void PICCommunication::reopenLine()
{
    if (!serialPort->open(QIODevice::ReadWrite)) {
        reopenTimer->start(kReopenMs);
        return;
    }
    qInfo() << "PIC serial line open again";
    // What was set while the line was gone never reached the microcontroller.
    sendState(QStringLiteral("PIC line open again"));
}

void PICCommunication::handleReplies(const QList<PICReplyParser::Reply> &replies)
{
    for (const PICReplyParser::Reply &reply : replies) {
        if (!reply.received.isEmpty())
            logMessage(QStringLiteral("RX"), reply.received);
        QString text = reply.line;
        switch (reply.kind) {
        case PICReplyParser::Kind::Keys:
            if (!keysIgnored)
                emit buttonString(text.remove(QStringLiteral("KB")));
            break;
        case PICReplyParser::Kind::Restarted:
            // The microcontroller settles first. What it says meanwhile is not read here: it
            // is read, and acted on, after the replies before it.
            if (serialPort->bytesAvailable() == 0)
                static_cast<void>(
                    waitForDescriptor(serialPort->handle(), POLLIN, timing.restartWaitMs));
            sendState(QStringLiteral("PIC restart"));
            break;
        case PICReplyParser::Kind::Heartbeat:
            sendMessage("WD\n");
            if (!heartbeatTimer->isActive())
                qInfo() << "Recieved PIC heartbeat";
            heartbeatTimer->start(kHeartbeatMs);
            break;
        case PICReplyParser::Kind::MainVersion:
            emit PICMain(text.remove(QStringLiteral("MV")));
            break;
        case PICReplyParser::Kind::BootVersion:
            emit PICBoot(text.remove(QStringLiteral("BV")));
            break;
        case PICReplyParser::Kind::Offset:
            offsetLine = text.remove(QLatin1Char('\r'));
            break;
        case PICReplyParser::Kind::I2CCrash:
            qWarning() << "PIC Error - I2C crash";
            break;
        case PICReplyParser::Kind::ResetCause:
            logResetCause(PICReplyParser::number(text.remove(QStringLiteral("RC"))));
            break;
        case PICReplyParser::Kind::WatchdogOn:
        case PICReplyParser::Kind::Pending:
        case PICReplyParser::Kind::Ignored:
            break;
        }
    }
}

void PICCommunication::sendState(const QString &source)
{
    sendScreenLighting(screenPercent, source);
    sendButtonLighting(buttonLevel, buttonColour);
    sendMessage("S" + number(keySensitivity) + "\n");
    sendMessage("V\n");
    sendMessage("O\n");
}

void PICCommunication::logResetCause(int cause)
{
    switch (cause) {
    case 0:
        qInfo() << "PIC power up - Normal";
        break;
    case 1:
        qCritical() << "PIC power up - Brownout";
        break;
    case 4:
        qCritical() << "PIC power up - Internal Watchdog";
        break;
    case 6:
        if (resetExpected)
            qInfo() << "PIC power up - Reset/Update";
        else
            qWarning() << "PIC power up - Watchdog Timeout";
        resetExpected = false;
        break;
    case 7:
        qCritical() << "PIC power up - MCLR";
        break;
    case 9:
        qCritical() << "PIC power up - Config mismatch";
        break;
    case 14:
        qCritical() << "PIC power up - Illegal op";
        break;
    case 15:
        qCritical() << "PIC power up - Trap conflict";
        break;
    case 16:
        qWarning() << "PIC power up - None";
        break;
    default:
        break;
    }
}

void PICCommunication::sendScreenLighting(unsigned char percent, QString source)
{
    screenPercent = percent;
    const int effective = powerSave ? 0 : percent;
    const double brightness = effective / 100.0;
    // The microcontroller's scale is perceptual: 1 at 0 %, 600 at 100 %, 700 at most.
    const long level = std::min(
        std::lround((0.75 * std::pow(brightness, 1.55) + 0.25 * std::pow(brightness, 8.4)) * 599
                    + 1),
        kMaxBacklightLevel);
    sendMessage(QStringLiteral("L%1\n").arg(level, 4, 10, QLatin1Char('0')).toLatin1());
    qInfo() << "Lighting set to" << effective << "% by" << source;
}

void PICCommunication::sendButtonLighting(unsigned char level, ButtonLighting colour)
{
    buttonLevel = level;
    buttonColour = colour;
    const char letter = level == 0 ? char(BUTTON_OFF) : char(colour);
    sendMessage("K" + number(level) + "\nK" + QByteArray(1, letter) + "\n");
    qInfo() << "Button lighting set to level" << int(level) << ", colour " << char(colour);
}

void PICCommunication::handlePowerSave(bool active)
{
    powerSave = active;
    if (screenPercent != 0)
        sendScreenLighting(screenPercent, QStringLiteral("Power Save Mode"));
}

void PICCommunication::PICReset()
{
    resetExpected = true;
    sendMessage("RPIC\n");
}

void PICCommunication::KeyboardReset()
{
    sendMessage("RKBD\n");
}

void PICCommunication::setKeySensitivity(unsigned char sens)
{
    if (sens == 0) {
        keysIgnored = true;
        return;
    }
    keysIgnored = false;
    keySensitivity = sens;
    sendMessage("S" + number(sens) + "\n");
}

void PICCommunication::checkBootload()
{
    if (!serialPort->isOpen())
        return;
    sendMessage("\n");

    QFile hexFile(Home::resolve(hexFilePath));
    if (!hexFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qInfo() << "No Hex file present - skip PIC update";
        return;
    }
    QTextStream hex(&hexFile);
    const QString fileVersion = hex.readLine().remove(kHexHeader);
    hexFile.close();

    static const QRegularExpression versionPattern(QStringLiteral("MV(\\d\\.\\d{2})"));
    recieveMessage();
    for (int attempt = 1; attempt <= kVersionTries; ++attempt) {
        sendMessage("V\n");
        QByteArray reply;
        for (int read = 0; read < kReadsPerVersionTry; ++read)
            reply += recieveMessage();
        const QString replyText = QString::fromUtf8(reply);

        if (!reply.isEmpty() && replyText.contains(QStringLiteral("MV"))) {
            const QString picVersion = versionPattern.match(replyText).captured(1);
            const double picNumber = picVersion.toDouble();
            const double fileNumber = fileVersion.toDouble();
            if (picNumber == fileNumber) {
                qInfo() << "Hex File found - versions match - no update needed";
                qInfo() << "PMMC version - " << fileVersion;
                return;
            }
            if (picNumber < fileNumber) {
                qInfo() << "Hex File found - versions outdated - no update needed";
                return;
            }
            qInfo() << "Hex File found - versions mismatch - attempting update";
            qInfo() << "Update version - " << picVersion << " to " << fileVersion;
            break;
        }
        if (attempt == kVersionTries) {
            qWarning() << "Hex File found - PIC not responding - attempting update";
            qInfo() << "Loading version - " << fileVersion;
            break;
        }
        QThread::msleep(static_cast<unsigned long>(timing.retryPauseMs));
    }
    handleBootload();
}

void PICCommunication::handleBootload()
{
    if (!serialPort->isOpen())
        return;
    // While set, process() leaves the replies in the port for the reads below.
    const QScopedValueRollback<bool> uploadRunning(uploading, true);
    sendMessage("\n");

    QFile hexFile(Home::resolve(hexFilePath));
    if (!hexFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qInfo() << "No Hex file present - skip PIC update";
        return;
    }
    resetExpected = true;
    // From here the upload reads the line and the microcontroller restarts in its boot
    // loader: a reply kept from before is never completed.
    replyParser.clear();
    quietLineTimer->stop();
    QTextStream hex(&hexFile);
    hex.readLine(); // the header is ours, not the boot loader's

    recieveMessage();
    sendMessage("BOOT\n");
    for (int read = 0; read < kReadsAfterBoot; ++read)
        recieveMessage();
    sendMessage("\r");

    while (!hex.atEnd()) {
        const QString line = hex.readLine();
        if (line.isEmpty())
            continue;
        const QByteArray bytes = line.toUtf8() + '\r';
        sendMessage(bytes);
        // Records must each be acknowledged; other lines are not answered.
        if (line.startsWith(QLatin1Char(':'))) {
            bool acknowledged = recieveMessage() == kAck;
            for (int send = 1; !acknowledged && send < kSendsPerRecord; ++send) {
                sendMessage(bytes);
                acknowledged = recieveMessage() == kAck;
            }
            if (!acknowledged) {
                qWarning() << "Checksum failed or PIC not responding - skip PIC update";
                return;
            }
        }
        heartbeatTimer->start(kHeartbeatMs);
    }
    qInfo() << "PIC updated";
}
