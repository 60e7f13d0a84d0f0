/*
 * Requests the alarm line at the address GpioLines gives and keeps the request for setValue;
 * setHigh and setLow only forward to setValue.
 */
#include "app/GPIOWriter.h"

#include "app/GpioLines.h"

#include <QDebug>

#include <system_error>

GPIOWriter::GPIOWriter(QObject *parent)
    : QObject(parent)
{
    const GpioLineAddress line = GpioLines::alarm();
    lineOffset = line.offset;
    try {
        // If the chip opens but the request throws, gpioRequest stays empty, so setValue returns
        // early.
        gpioChip = std::make_unique<gpio::chip>(line.chip.toStdString());
        gpioRequest = std::make_unique<gpio::line_request>(
            gpioChip->prepare_request()
                .set_consumer("GPIOWriter")
                .add_line_settings(lineOffset,
                                   gpio::line_settings()
                                       .set_direction(gpio::line::direction::OUTPUT)
                                       .set_output_value(gpio::line::value::INACTIVE))
                .do_request());
        qInfo() << "GPIOWriter initialized on line" << lineOffset;
    } catch (const std::system_error &error) {
        qInfo() << "Failed to open/write GPIO:" << error.what();
    }
}

GPIOWriter::~GPIOWriter()
{
    // The request is released before the chip that made it.
    gpioRequest.reset();
    gpioChip.reset();
}

void GPIOWriter::setHigh()
{
    setValue(true);
}

void GPIOWriter::setLow()
{
    setValue(false);
}

void GPIOWriter::setValue(bool value)
{
    // Without a request every write is a no-op, so a failed constructor silences the writer for
    // good.
    if (!gpioRequest)
        return;
    try {
        gpioRequest->set_value(lineOffset,
                               value ? gpio::line::value::ACTIVE : gpio::line::value::INACTIVE);
    } catch (const std::system_error &error) {
        qInfo() << "Failed to write GPIO value:" << error.what();
    }
}
