#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The board's sensors (humidity and internal temperature over I2C, CPU and PMIC
// temperature, supply voltage and the hardware-version strap from sysfs) and the
// run-time counter kept in the file "runtime". Every getter takes a fresh reading and
// raises its warning signal when the value is past its limit; a failed read's stand-in
// value neither starts nor ends a temperature or humidity warning.
class Statistics : public QObject
{
    Q_OBJECT

public:
    explicit Statistics(QObject *parent);

    [[nodiscard]] virtual double getHumidity(); // % relative humidity, 0..100
    [[nodiscard]] virtual double getInternalTemperature(); // °C
    [[nodiscard]] virtual double getCPUTemperature(); // °C
    [[nodiscard]] virtual double getPMICTemperature(); // °C
    [[nodiscard]] virtual double getVoltage(); // V
    [[nodiscard]] virtual QString getHardwareVersion();
    [[nodiscard]] virtual int getRuntime(); // minutes over all runs, those not yet saved too
    // Raw humidity in the high 16 bits, raw temperature in the low 16 bits; 0 on failure.
    [[nodiscard]] virtual quint32 readI2C();
    // Whether the sensor behind the last getter could not be read (the I2C exchange
    // failed, or its sysfs file is missing or holds no number), so that its value is the
    // stand-in for a failed read and no measurement.
    [[nodiscard]] bool lastReadFailed() const { return m_lastReadFailed; }

    // A lasting condition (a value past its limit, a sensor that does not answer) is logged
    // when it starts, every ten minutes while it lasts and when it ends, whichever
    // instance reads it. Forgets them all, as at process start.
    static void ForgetConditions();

    // Starts the process-wide run-time counter, which also writes the minutes held since a
    // refused save at the orderly end; later calls do nothing.
    static void StartUpTimer();
    // One minute of run time: "runtime" is replaced by its count plus one, plus the
    // minutes of earlier ticks whose save the disk refused (held until a save succeeds).
    static void UpdateRunningTime();
    // Sets the run-time counter back to 0 minutes; false when the file could not be saved.
    static bool ResetRunningTime();
    // Forgets the minutes not yet saved, as at process start.
    static void ForgetUnsavedRunTime();
    // The run-time counter's timer; nullptr until StartUpTimer.
    [[nodiscard]] static QTimer *upTimer();

signals:
    void highTemperatureWarning();
    void highHumidityWarning();
    void lowVoltageWarning();

private slots:
    void poll();

private:
    // The first line of a sysfs file as a number; 0 when it does not open or holds none.
    double sysfsNumber(const QString &path);

    QTimer pollTimer; // a child too, so that tests can find it
    bool m_lastReadFailed = false;
};
