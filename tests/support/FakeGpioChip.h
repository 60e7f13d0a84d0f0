#pragma once

#include "app/GpioKernel.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// One GPIO chip behind the kernel calls of the GPIO layer. The program's requests
// land here as the kernel would see them; an input line's edge events come from the
// test through a real pipe, so a QSocketNotifier on the request works as on a board.
class FakeGpioChip final : public GpioKernel
{
public:
    struct Line
    {
        bool requested = false;
        QByteArray consumer;
        quint64 flags = 0; // GPIO_V2_LINE_FLAG_* as requested
        bool value = false;
        int valueWrites = 0;
    };

    explicit FakeGpioChip(const QString &path = QStringLiteral("/dev/fake-gpiochip"),
                          unsigned lineCount = 32);
    ~FakeGpioChip() override;
    FakeGpioChip(const FakeGpioChip &) = delete;
    FakeGpioChip &operator=(const FakeGpioChip &) = delete;

    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] Line line(unsigned offset) const { return m_lines.value(offset); }
    // An edge on a requested input line.
    void edge(unsigned offset, bool rising);
    // The file descriptor the program holds for the line's request; -1 when none.
    [[nodiscard]] int requestFd(unsigned offset) const;

    // errno for the next call of each kind to fail with; 0 lets them succeed.
    int failRequest = 0;
    int failSetValue = 0;
    int failRead = 0;

    int openChip(const char *path) override;
    int chipInfo(int chipFd, gpiochip_info *info) override;
    int requestLines(int chipFd, gpio_v2_line_request *request) override;
    int setValues(int requestFd, gpio_v2_line_values *values) override;
    int getValues(int requestFd, gpio_v2_line_values *values) override;
    ssize_t read(int fd, void *buffer, std::size_t size) override;
    int close(int fd) override;

private:
    struct Request
    {
        int writeFd = -1;
        QList<unsigned> offsets;
    };

    QString m_path;
    unsigned m_lineCount;
    QMap<unsigned, Line> m_lines;
    QList<int> m_chipFds;
    QMap<int, Request> m_requests; // by the read end handed out as the request's fd
    quint64 m_seqno = 0;
};
