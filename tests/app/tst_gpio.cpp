/*
 * Tests the gpio wrapper's chip, line settings, line requests and edge-event buffer, and then
 * GPIOWriter on top of them. The first test makes real kernel calls on a missing path and on
 * /dev/null. The rest open a FakeGpioChip, whose per-line record (requested, consumer, flags,
 * value, valueWrites) shows what each request and write reached. Its failRequest and failSetValue
 * fields make requests or writes fail with a given errno. GPIOWriter takes its chip from
 * ZELVO_ALARM_GPIO_CHIP, so each writer test sets that through ScopedEnv before constructing the
 * writer, which requests its line at once.
 */
#include "Variant.h"
#include "app/GPIOWriter.h"
#include "app/Gpio.h"
#include "tests/support/FakeGpioChip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnv.h"

#include <QTest>

#include <system_error>

namespace {

// The kernel flags for a key line: an input with pull-up whose edge detection BOTH shows as the
// rising and falling flags together.
const quint64 kKeyFlags = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_UP
    | GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;

} // namespace

// Lets line_settings be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(gpio::line_settings)

class TestGpio : public QObject
{
    Q_OBJECT

private slots:
    // The real kernel calls: a board without its chips must say which one is missing.
    void missingOrWrongChipIsNamed_data()
    {
        // Each row gives a path, the errno expected in the thrown std::system_error and its exact
        // what() text. A missing path fails at open, while /dev/null opens but fails the chip
        // ioctl with ENOTTY.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("what");
        QTest::newRow("no such device") << "/nonexistent/gpiochip7" << ENOENT
                                        << "unable to open GPIO chip /nonexistent/gpiochip7: "
                                           "No such file or directory";
        QTest::newRow("not a GPIO chip") << "/dev/null" << ENOTTY
                                         << "/dev/null is not a GPIO chip: "
                                            "Inappropriate ioctl for device";
    }
    void missingOrWrongChipIsNamed()
    {
        QFETCH(QString, path);
        QFETCH(int, error);
        QFETCH(QString, what);
        try {
            gpio::chip chip(path.toStdString());
            // Reached only if the constructor did not throw.
            QFAIL("opened a chip that is not there");
        } catch (const std::system_error &e) {
            // qemu-user answers ioctls it does not know itself, without the kernel.
            if (e.code().value() == ENOSYS && error == ENOTTY)
                QSKIP("GPIO ioctls do not reach the kernel under qemu-user");
            // The error code is checked before the message, so a wrong errno is reported as such.
            QCOMPARE(e.code().value(), error);
            QCOMPARE(QString::fromLocal8Bit(e.what()), what);
        }
    }

    void settingsReachTheKernel_data()
    {
        // Each row pairs the settings with the flags the fake should record and the line's
        // resulting value.
        QTest::addColumn<gpio::line_settings>("settings");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<bool>("value");
        QTest::newRow("key: input, pull-up, both edges")
            << gpio::line_settings()
                   .set_direction(gpio::line::direction::INPUT)
                   .set_bias(gpio::line::bias::PULL_UP)
                   .set_edge_detection(gpio::line::edge::BOTH)
            << kKeyFlags << false;
        QTest::newRow("falling edge, pull-down")
            << gpio::line_settings()
                   .set_direction(gpio::line::direction::INPUT)
                   .set_bias(gpio::line::bias::PULL_DOWN)
                   .set_edge_detection(gpio::line::edge::FALLING)
            << quint64(GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN
                       | GPIO_V2_LINE_FLAG_EDGE_FALLING)
            << false;
        // An output given no output value is expected to read inactive.
        QTest::newRow("output, inactive")
            << gpio::line_settings().set_direction(gpio::line::direction::OUTPUT)
            << quint64(GPIO_V2_LINE_FLAG_OUTPUT) << false;
        // An active output value shows in the line's value, not in its flags, which match the
        // inactive row.
        QTest::newRow("output, active") << gpio::line_settings()
                                               .set_direction(gpio::line::direction::OUTPUT)
                                               .set_output_value(gpio::line::value::ACTIVE)
                                        << quint64(GPIO_V2_LINE_FLAG_OUTPUT) << true;
    }
    void settingsReachTheKernel()
    {
        QFETCH(gpio::line_settings, settings);
        QFETCH(quint64, flags);
        QFETCH(bool, value);
        FakeGpioChip fake;
        gpio::chip chip(fake.path().toStdString());
        gpio::line_request request = chip.prepare_request()
                                         .set_consumer("probe")
                                         .add_line_settings(3, settings)
                                         .do_request();

        QVERIFY(fake.line(3).requested);
        QCOMPARE(fake.line(3).consumer, QByteArray("probe"));
        QCOMPARE(fake.line(3).flags, flags);
        QCOMPARE(fake.line(3).value, value);

        // Releasing the request must free the line in the fake.
        request.release();
        QVERIFY(!fake.line(3).requested);
    }

    void linesWithDifferentSettingsShareOneRequest()
    {
        FakeGpioChip fake;
        gpio::chip chip(fake.path().toStdString());
        const auto input = gpio::line_settings()
                               .set_direction(gpio::line::direction::INPUT)
                               .set_bias(gpio::line::bias::PULL_UP)
                               .set_edge_detection(gpio::line::edge::BOTH);
        const auto output = gpio::line_settings()
                                .set_direction(gpio::line::direction::OUTPUT)
                                .set_output_value(gpio::line::value::ACTIVE);
        gpio::line_request request = chip.prepare_request()
                                         .add_line_settings(2, input)
                                         .add_line_settings(5, output)
                                         .add_line_settings(9, output)
                                         .do_request();
        QCOMPARE(fake.line(2).flags, kKeyFlags);
        QCOMPARE(fake.line(5).flags, quint64(GPIO_V2_LINE_FLAG_OUTPUT));
        QCOMPARE(fake.line(9).flags, quint64(GPIO_V2_LINE_FLAG_OUTPUT));
        QVERIFY(!fake.line(2).value);
        QVERIFY(fake.line(5).value && fake.line(9).value);

        request.set_value(9, gpio::line::value::INACTIVE);
        QVERIFY(fake.line(5).value);
        QVERIFY(!fake.line(9).value);
        QCOMPARE(request.get_value(9), gpio::line::value::INACTIVE);
        QVERIFY_THROWS_EXCEPTION(std::system_error,
                                 request.set_value(4, gpio::line::value::ACTIVE));
    }

    void edgeEventsArriveInOrder()
    {
        FakeGpioChip fake;
        gpio::chip chip(fake.path().toStdString());
        gpio::line_request request
            = chip.prepare_request()
                  .add_line_settings(22,
                                     gpio::line_settings()
                                         .set_direction(gpio::line::direction::INPUT)
                                         .set_edge_detection(gpio::line::edge::BOTH))
                  .do_request();
        fake.edge(22, false);
        fake.edge(22, true);
        fake.edge(22, false);

        // The buffer holds at most two events. The first read takes the oldest two in order, and
        // the second takes the remaining one. After that the buffer holds one event, so index 1
        // throws std::out_of_range.
        gpio::edge_event_buffer buffer(2);
        QCOMPARE(request.read_edge_events(buffer), std::size_t(2));
        QCOMPARE(buffer.get_event(0).type(), gpio::edge_event::event_type::FALLING_EDGE);
        QCOMPARE(buffer.get_event(1).type(), gpio::edge_event::event_type::RISING_EDGE);
        QCOMPARE(buffer.get_event(1).line_offset(), 22u);
        QCOMPARE(request.read_edge_events(buffer), std::size_t(1));
        QCOMPARE(buffer.get_event(0).type(), gpio::edge_event::event_type::FALLING_EDGE);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, (void)buffer.get_event(1));
    }

    // The alarm output line.
    void writerStartsLowAndFollowsCalls()
    {
        // Created before the writer so that the writer's start-up message is captured.
        LogCapture log;
        FakeGpioChip fake;
        const ScopedEnv chip("ZELVO_ALARM_GPIO_CHIP", fake.path().toLocal8Bit());
        const unsigned line = Variant::cAlarmGpioLine;
        GPIOWriter writer;

        QVERIFY(fake.line(line).requested);
        QCOMPARE(fake.line(line).consumer, QByteArray("GPIOWriter"));
        QCOMPARE(fake.line(line).flags, quint64(GPIO_V2_LINE_FLAG_OUTPUT));
        QVERIFY(!fake.line(line).value);
        QCOMPARE(log.texts(),
                 QStringList { QStringLiteral("GPIOWriter initialized on line %1").arg(line) });

        // Each setHigh reaches the line even when the value is already high, so two calls give two
        // writes.
        writer.setHigh();
        QVERIFY(fake.line(line).value);
        writer.setHigh();
        QVERIFY(fake.line(line).value);
        QCOMPARE(fake.line(line).valueWrites, 2);
        writer.setLow();
        QVERIFY(!fake.line(line).value);
        writer.setValue(true);
        QVERIFY(fake.line(line).value);
        // Writes log nothing; the only entry is still the start-up message.
        QCOMPARE(log.texts().size(), 1);
    }

    void writerLineFromTheEnvironment()
    {
        FakeGpioChip fake;
        const ScopedEnv chip("ZELVO_ALARM_GPIO_CHIP", fake.path().toLocal8Bit());
        const ScopedEnv line("ZELVO_ALARM_GPIO_LINE", "7");
        GPIOWriter writer;
        writer.setHigh();
        QVERIFY(fake.line(7).value);
    }

    void writerFailuresAreLogged()
    {
        FakeGpioChip fake;
        const ScopedEnv chip("ZELVO_ALARM_GPIO_CHIP", fake.path().toLocal8Bit());
        const unsigned line = Variant::cAlarmGpioLine;
        GPIOWriter writer;
        // Created after the writer so that only the failure message is captured.
        LogCapture log;

        // The fake fails one value write with EIO, which is logged at info level naming the line.
        // The line stays low, and the next setHigh succeeds, so a failed write does not stop later
        // writes.
        fake.failSetValue = EIO;
        writer.setHigh();
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().at(0).type, QtInfoMsg);
        QCOMPARE(log.entries().at(0).message,
                 QStringLiteral("Failed to write GPIO value: unable to set the value of line %1: "
                                "Input/output error")
                     .arg(line));
        QVERIFY(!fake.line(line).value);
        writer.setHigh();
        QVERIFY(fake.line(line).value);
    }

    void writerWithoutItsLineIsSilent_data()
    {
        QTest::addColumn<QByteArray>("chipPath");
        QTest::addColumn<int>("requestError");
        QTest::addColumn<QString>("message");
        // The "no chip" row opens a real missing path and needs no request error. The "line taken"
        // row leaves chipPath empty, so the fake chip is used but its line request fails with
        // EBUSY.
        QTest::newRow("no chip") << QByteArray("/nonexistent/gpiochip3") << 0
                                 << "Failed to open/write GPIO: unable to open GPIO chip "
                                    "/nonexistent/gpiochip3: No such file or directory";
        QTest::newRow("line taken") << QByteArray() << EBUSY
                                    << "Failed to open/write GPIO: unable to request lines from "
                                       "/dev/fake-gpiochip: Device or resource busy";
    }
    void writerWithoutItsLineIsSilent()
    {
        QFETCH(QByteArray, chipPath);
        QFETCH(int, requestError);
        QFETCH(QString, message);
        FakeGpioChip fake;
        fake.failRequest = requestError;
        const ScopedEnv chip("ZELVO_ALARM_GPIO_CHIP",
                             chipPath.isEmpty() ? fake.path().toLocal8Bit() : chipPath);
        LogCapture log;
        GPIOWriter writer;
        writer.setHigh();
        writer.setLow();
        writer.setValue(true);

        // However setup fails, the three later calls add no log entries and reach no line: one
        // message in all, and zero writes.
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().at(0).type, QtInfoMsg);
        QCOMPARE(log.entries().at(0).message, message);
        QCOMPARE(fake.line(Variant::cAlarmGpioLine).valueWrites, 0);
    }
};

QTEST_GUILESS_MAIN(TestGpio)
#include "tst_gpio.moc"
