/*
 * Builds a MenuHandler and a QMLStateMachine on the parts MachineParts provides, and connects the
 * menu's signals and Backend's published models and properties to append to timeline. It then
 * starts the machine and clears the timeline, so only the test's own events remain. press turns
 * key letters into keypad-reader signals and +N into advancing the sandbox clock and the fake
 * timers. ScopedMenuPage puts a page into a tree list for one scope. dropdownRow and numericRow
 * make rows whose value lives in a caller's int.
 */
#include "tests/support/MenuDriver.h"

#include <QMetaEnum>
#include <QTest>

MenuDriver::MenuDriver(const QJsonObject &config)
    : MachineParts(config)
{
    // The menu comes first because the machine takes it as a constructor argument.
    menu = std::make_unique<MenuHandler>(backend.get(), store.get(), nullptr);
    machine = std::make_unique<QMLStateMachine>(
        backend.get(), store.get(), keys.get(), fastnet.get(), sender.get(), protocol.get(),
        statistics.get(), nullptr, alarmOutput.get(), menu.get(), nullptr);
    // Connecting before start lets title, entries and rows pick up what startup publishes, even
    // though the startup timeline is cleared.
    record();
    machine->start();
    // Waits for up to 5 s, without scaling, and only warns on failure; construction carries on.
    if (!QTest::qWaitFor([this] { return machine->isRunning(); }, 5000))
        qWarning("MenuDriver: the state machine did not start");
    // Only the timeline is cleared; m_title, m_entries and m_rows keep what startup published.
    timeline.clear();
}

MenuDriver::~MenuDriver()
{
    // The machine before the menu it is connected to.
    machine.reset();
    menu.reset();
}

void MenuDriver::record()
{
    MenuHandler *m = menu.get();
    Backend *b = backend.get();
    // note(what) builds a slot that appends what on each emission; for example, exitMenu appends
    // "exitMenu".
    const auto note = [this](const QString &what) { return [this, what] { timeline << what; }; };
    for (const auto &[signal, name] :
         std::initializer_list<std::pair<void (MenuHandler::*)(), const char *>> {
             { &MenuHandler::exitMenu, "exitMenu" },
             { &MenuHandler::backMenuSignal, "backMenuSignal" },
             { &MenuHandler::startMenuTimeout, "startMenuTimeout" },
             { &MenuHandler::stopMenuTimeout, "stopMenuTimeout" },
             { &MenuHandler::enterEditMenu, "enterEditMenu" },
             { &MenuHandler::enterPreviewMenu, "enterPreviewMenu" },
             { &MenuHandler::enterColourMenu, "enterColourMenu" },
             { &MenuHandler::enterSubSelectMenu, "enterSubSelectMenu" },
             { &MenuHandler::enterEventLogs, "enterEventLogs" },
             { &MenuHandler::cancelTransition, "cancelTransition" },
             { &MenuHandler::Dropdown, "Dropdown" },
             { &MenuHandler::Numeric, "Numeric" },
         })
        QObject::connect(m, signal, m, note(QString::fromLatin1(name)));

    // A list model sets the title and entries and clears rows, so rows() does not keep an earlier
    // page's rows.
    QObject::connect(b, &Backend::menuModelEmitted, b, [this](QString title, QStringList entries) {
        m_title = title;
        m_entries = entries;
        m_rows.clear();
        timeline << QStringLiteral("menuModel %1").arg(title);
    });
    const auto page = [this](const char *kind) {
        // Page models do the reverse: they set rows, clear entries and log, for example,
        // "menuEditModel Brightness".
        return [this, kind](QString title, QList<QVariantMap> rows) {
            m_title = title;
            m_entries.clear();
            m_rows = rows;
            timeline << QStringLiteral("%1 %2").arg(QLatin1String(kind), title);
        };
    };
    QObject::connect(b, &Backend::menuEditModelEmitted, b, page("menuEditModel"));
    QObject::connect(b, &Backend::menuColourModelEmitted, b, page("menuColourModel"));
    QObject::connect(b, &Backend::menuDataModelEmitted, b, [this](QList<QVariantMap> data) {
        // Only the row count of the data model goes into the timeline.
        timeline << QStringLiteral("menuDataModel %1").arg(data.size());
    });
    // Reads the Backend property at emission time, so an entry shows the value after the change,
    // such as "menuIndex=2".
    const auto property = [this, b](const char *name) {
        return [this, b, name] {
            timeline << QStringLiteral("%1=%2").arg(QLatin1String(name),
                                                    b->property(name).toString());
        };
    };
    QObject::connect(b, &Backend::menuIndexEmitted, b, property("menuIndex"));
    QObject::connect(b, &Backend::openDropdownEmitted, b, property("openDropdown"));
    QObject::connect(b, &Backend::digitEmitted, b, property("digit"));
    QObject::connect(b, &Backend::preset1Emitted, b, note(QStringLiteral("preset1")));
    // The entry names the state by its enum key; a value with no key prints empty.
    QObject::connect(b, &Backend::stateChange, b, [this] {
        timeline << QStringLiteral("state %1")
                        .arg(QString::fromLatin1(
                            QMetaEnum::fromType<Backend::State>().valueToKey(state())));
    });
}

void MenuDriver::press(const QString &keysToPress)
{
    // Blanks may repeat: "P  +250 D" runs page, then advances 250 ms, then down.
    for (const QString &key : keysToPress.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (key.startsWith(QLatin1Char('+'))) {
            // A non-numeric count converts to 0, so "+x" advances nothing.
            const qint64 ms = key.mid(1).toLongLong();
            // Both clocks advance by the same amount, so time read from the clock and the firing
            // of fake timers stay in step.
            sandbox.clock.advance(ms);
            timers.advance(ms);
        } else if (key == QLatin1String("P")) {
            emit keys->pressedPage();
        } else if (key == QLatin1String("U")) {
            emit keys->pressedUp();
        } else if (key == QLatin1String("D")) {
            emit keys->pressedDown();
        } else if (key == QLatin1String("M")) {
            emit keys->pressedMenu();
        } else {
            // QFAIL returns from press, so the keys after an unknown one are not run.
            QFAIL(qPrintable(QStringLiteral("unknown key ") + key));
        }
    }
}

Backend::State MenuDriver::state() const
{
    // The state is read through the property system, as QML would read it.
    return backend->property("state").value<Backend::State>();
}

int MenuDriver::menuIndex() const
{
    return backend->property("menuIndex").toInt();
}

int MenuDriver::openDropdown() const
{
    return backend->property("openDropdown").toInt();
}

int MenuDriver::digit() const
{
    return backend->property("digit").toInt();
}

ScopedMenuPage::ScopedMenuPage(const MenuListPtr &list, int position, const MenuPagePtr &page)
    : page(page)
{
    // `list` may name a global of the tree that is only filled by the build.
    MenuInterface::buildTree();
    m_list = list;
    m_list->items.insert(position, page);
}

ScopedMenuPage::~ScopedMenuPage()
{
    // removeOne removes the page by pointer identity; other items inserted meanwhile stay in
    // place.
    m_list->items.removeOne(page);
}

QSharedPointer<MenuPageItemDropdown> dropdownRow(const QString &label, const QStringList &options,
                                                 int *current, Timeline *timeline)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    row->kind = RowDropdown;
    // currentValue reads *current on each call, so the int must outlive the row.
    row->currentValue = [current](DataStore *, MenuHandler *, Backend *) { return *current; };
    for (int i = 0; i < options.size(); ++i) {
        MenuPageItemOption option;
        option.value = options.at(i);
        // Choosing an option stores its index and logs "select i"; a null timeline turns off
        // logging only.
        option.select = [current, i, timeline](DataStore *, MenuHandler *) {
            *current = i;
            if (timeline)
                *timeline << QStringLiteral("select %1").arg(i);
        };
        // Feedback only logs "feedback i" and does not change the value.
        option.Feedback = [i, timeline](DataStore *, Backend *, MenuHandler *) {
            if (timeline)
                *timeline << QStringLiteral("feedback %1").arg(i);
        };
        row->options << option;
    }
    return row;
}

QSharedPointer<MenuPageItemNumeric> numericRow(const QString &label, int digits, int decimals,
                                               int *value, Timeline *timeline)
{
    auto row = QSharedPointer<MenuPageItemNumeric>::create();
    row->label = label;
    row->kind = RowNumeric;
    row->digits = digits;
    row->decimals = decimals;
    row->currentValue = [value](DataStore *, MenuHandler *, Backend *) { return *value; };
    // Stores the new value in the caller's int and logs, for example, "setValue 42".
    row->setValue = [value, timeline](DataStore *, MenuHandler *, int v) {
        *value = v;
        if (timeline)
            *timeline << QStringLiteral("setValue %1").arg(v);
    };
    return row;
}
