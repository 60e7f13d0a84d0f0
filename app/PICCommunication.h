#pragma once

#include "app/CellTypes.h"
#include "app/PICReplyParser.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <memory>

class SingleShotTimer;

// How long the link waits on the serial line. Tests shorten them; the program uses
// the defaults.
struct PICTiming
{
    int readMs = 1000; // one read of the firmware check and upload
    int writeMs = 30000; // one command until it is written
    int retryPauseMs = 200; // between two version requests of the firmware check
    int restartWaitMs = 1000; // after "OK", for the restarted microcontroller to settle
};

// The display's end of the serial line to the power-management microcontroller: it
// forwards backlight, keypad-lighting and key-sensitivity settings, answers the
// heartbeat, passes key reports and firmware versions on, keeps a short traffic log
// for the keypad test page, and brings the microcontroller's firmware in line with
// "main.hex". All serial I/O is synchronous on the GUI thread.
class PICCommunication : public QObject
{
    Q_OBJECT

public:
    // Opens the port, checks (and may upload) the firmware, then sends the start-up
    // commands; the program runs on without a port.
    explicit PICCommunication(QObject *parent = nullptr, const PICTiming &timing = PICTiming());
    ~PICCommunication() override;

    // The serial log, oldest entry first, one entry a line.
    [[nodiscard]] QString getLogText() const;

    // The last complete "OFFSET" reply without its carriage returns.
    QString offsetLine;

    // A reply whose line end has not come is taken as whole once the line has been quiet
    // this long: a whole reply takes about a millisecond at 57600 baud, and a key report
    // is held no longer than this.
    static constexpr int kReplyQuietMs = 50;
    // A line whose device has gone (a hang-up) is tried again this often, until it opens.
    static constexpr int kReopenMs = 1000;

signals:
    void buttonString(QString message);
    void PICBoot(QString version);
    void PICMain(QString version);

public slots:
    void sendScreenLighting(unsigned char percent, QString source);
    void sendButtonLighting(unsigned char level, ButtonLighting colour);
    void handlePowerSave(bool active);
    void PICReset();
    void KeyboardReset();
    void setKeySensitivity(unsigned char sens);
    void handleBootload();
    void process();

private:
    void sendMessage(const QByteArray &bytes);
    void writeOut();
    [[nodiscard]] bool bytesWaiting() const;
    QByteArray recieveMessage();
    void logMessage(const QString &direction, const QByteArray &data);
    void checkBootload();
    void handleReplies(const QList<PICReplyParser::Reply> &replies);
    void handleQuietLine();
    void handlePortError(QSerialPort::SerialPortError error);
    void loseLine(const QString &reason);
    void reopenLine();
    void sendState(const QString &source);
    void logResetCause(int cause);

    QStringList serialLog;
    std::unique_ptr<QSerialPort> serialPort;
    bool powerSave = false;
    bool keysIgnored = false;
    // Until the data store's first settings arrive, a restarted microcontroller gets a
    // readable screen and an unlit keypad.
    unsigned char screenPercent = 100;
    ButtonLighting buttonColour = BUTTON_OFF;
    unsigned char buttonLevel = 0;
    unsigned char keySensitivity = 3;
    bool uploading = false;
    bool resetExpected = false;
    // Replies are being acted on: the port's reads wait until they are done.
    bool acting = false;
    // writeOut is putting bytes on the line: a failure the port reports meanwhile is a
    // write's.
    bool writingOut = false;
    SingleShotTimer *heartbeatTimer;
    SingleShotTimer *quietLineTimer;
    SingleShotTimer *reopenTimer;
    PICReplyParser replyParser;
    PICTiming timing;
};
