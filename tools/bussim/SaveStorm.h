#pragma once

// Messages that make a display save its files, one kind after the other: channel and
// group titles ("headings.json"), lighting levels, the preferred source of a channel
// and the bearing mode ("config.ini", the bearing mode also "headings.json"), and a
// true wind angle that swings across the page-switching limits, which changes the page
// ("config.json" and "config.ini") on a display whose configuration switches pages.

#include <QByteArray>

class SaveStorm
{
public:
    struct Message
    {
        bool native = false; // a native service text, else a Fastnet frame
        quint8 subtype = 0; // service subtype of a native text
        QByteArray bytes; // the frame or the text
    };

    explicit SaveStorm(quint8 node);

    // Only titles from now on (channel label, subset channel title, group title), each
    // text followed by a round number: titles in a script the display's fonts lack make
    // its text engine warn at every title.
    void onlyTitles(const QByteArray &text);
    // Only settings and pages from now on: lighting levels, the preferred source, the
    // bearing mode and the page-switching angle, no titles.
    void onlySettings();

    // The next message; every kind comes round once in kinds() steps.
    [[nodiscard]] Message next();
    [[nodiscard]] static int kinds();

private:
    [[nodiscard]] quint8 nextLightingLevel();

    quint8 m_node;
    QByteArray m_titleText;
    bool m_onlySettings = false;
    qint64 m_step = 0;
    qint64 m_lightings = 0;
};
