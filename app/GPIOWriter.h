#pragma once

#include "app/Gpio.h"

#include <QObject>

#include <memory>

// Drives the board's alarm output line. Every failure is logged once at info level
// and leaves the writer silent, so a board without the line runs on.
class GPIOWriter : public QObject
{
    Q_OBJECT

public:
    // Opens the variant's chip and requests the line as an output, initially low.
    explicit GPIOWriter(QObject *parent = nullptr);
    ~GPIOWriter() override;

    virtual void setHigh();
    virtual void setLow();
    virtual void setValue(bool value);

private:
    std::unique_ptr<gpio::chip> gpioChip;
    std::unique_ptr<gpio::line_request> gpioRequest;
    gpio::line::offset lineOffset = 0;
};
