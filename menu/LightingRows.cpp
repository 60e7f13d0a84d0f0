// The lighting rows: network lighting, the active level, the brightness of each level
// previewed on the screen while it is entered, the level from which night colours are
// used, the key backlight, and the two rows of the hidden menu (overdrive, key
// sensitivity).

#include "menu/DevicePages.h"
#include "menu/DeviceRows.h"

#include "data/DataStore.h"
#include "data/Seams.h"
#include "menu/MenuHandler.h"

#include <QDebug>

namespace DevicePages {

namespace {

// Brightness previews of one row are at most this often: each one saves the
// configuration and sends the backlight value.
constexpr qint64 kPreviewIntervalMs = 100;
// The High row's top percent. While the store reports overdrive on, the row's max becomes
// kHighMaxOverdrive instead.
constexpr int kHighMax = 100;
constexpr int kHighMaxOverdrive = 105;

// An unsaved preview: the level that shows it and the percent it had before.
bool previewPending = false;

// A percent row for one store level code (1, 2 or 4, or 0 for High). digits and max set its entry
// width and top, and the High row's top is rechecked on every read.
QSharedPointer<MenuPageItemNumeric> brightnessRow(const QString &label, int level, int digits,
                                                  int max)
{
    auto row = QSharedPointer<MenuPageItemNumeric>::create();
    row->label = label;
    row->kind = RowNumeric;
    row->decimals = 0;
    row->digits = digits;
    row->max = max;
    row->unit = QStringLiteral("%");
    MenuPageItemNumeric *self = row.get();
    const bool high = level == 0;
    row->currentValue = [self, level, high](DataStore *store, MenuHandler *, Backend *) {
        // Every read takes a snapshot of the active level and its stored percent. setValue and
        // dropLightingPreview later write that snapshot back to undo a preview.
        CurrentLightingLevel = store->GetLightingLevel();
        LastLightingPercent = store->GetLightingPercent(CurrentLightingLevel);
        if (high)
            self->max = store->IsLightingOverdrive() ? kHighMaxOverdrive : kHighMax;
        return store->GetLightingPercent(level);
    };
    // The preview clock of this row; "never" until its first preview.
    auto lastPreview = std::make_shared<qint64>(-1);
    // While a value is being entered, it is written to the active level, not to this row's level,
    // so the screen shows it at once. A call closer than kPreviewIntervalMs to the last accepted
    // one is dropped. Example: for calls at 0, 50 and 120 ms, the 50 ms call is skipped and the
    // 120 ms call passes.
    row->Feedback = [lastPreview](DataStore *store, Backend *, MenuHandler *, int &value) {
        const qint64 now = Clock::current().monotonicMs();
        if (*lastPreview >= 0 && now - *lastPreview < kPreviewIntervalMs)
            return;
        store->SetLightingPercent(CurrentLightingLevel, value);
        *lastPreview = now;
        previewPending = true;
    };
    row->setValue = [level](DataStore *store, MenuHandler *, int value) {
        // The active level first gets back its pre-preview percent, then this row's level takes
        // the entered value. When both are the same level, the second write wins and the entered
        // value stays.
        store->SetLightingPercent(CurrentLightingLevel, LastLightingPercent);
        store->SetLightingPercent(level, value);
        previewPending = false;
    };
    return row;
}

// The level of the store as an option, in the rows' order Low .. High.
int levelOption(unsigned char level)
{
    switch (level) {
    case 0:
        return 3;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

// The inverse of levelOption: an option index gives its store code.
constexpr unsigned char kLevelOfOption[] = { 1, 2, 4, 0 };

// Night codes 1, 2 and 4 give options 1..3 and code 0 gives 4 (High); any other code, 255
// included, shows as None.
int nightOption(unsigned char code)
{
    switch (code) {
    case 0:
        return 4;
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Option 0 (None) writes 255; options 1..4 write the level codes in levelOption's order.
constexpr unsigned char kNightCodeOfOption[] = { 255, 1, 2, 4, 0 };

const QStringList kKeyLevels { QStringLiteral("Off"), QStringLiteral("1"), QStringLiteral("2"),
                               QStringLiteral("3"),   QStringLiteral("4"), QStringLiteral("5") };

// A stored key backlight level above the list (written outside the menu) highlights
// nothing rather than a row past the options.
QSharedPointer<MenuPageItemDropdown> keyLevelRow(const QString &label, int level)
{
    return choiceRow(
        label, kKeyLevels,
        [level](DataStore *store, MenuHandler *, Backend *) {
            // The stored value and the option index are the same number: 0 is Off and 1..5 are the
            // levels.
            const int stored = store->GetButtonLightingLevel(level);
            return stored < kKeyLevels.size() ? stored : -1;
        },
        [level](DataStore *store, int option) {
            store->SetButtonLightingLevel(level, (unsigned char)option);
        });
}

// Any colour other than red, green or off, white included, shows as option 0.
int keyColourOption(ButtonLighting colour)
{
    switch (colour) {
    case BUTTON_OFF:
        return 3;
    case BUTTON_GREEN:
        return 2;
    case BUTTON_RED:
        return 1;
    default:
        return 0;
    }
}

// The inverse of keyColourOption, indexed by option.
constexpr ButtonLighting kKeyColourOfOption[]
    = { BUTTON_WHITE, BUTTON_RED, BUTTON_GREEN, BUTTON_OFF };

MenuRows buildButtonLightingEntries()
{
    return {
        choiceRow(
            QStringLiteral("Colour"),
            { QStringLiteral("White"), QStringLiteral("Red"), QStringLiteral("Green"),
              QStringLiteral("Off") },
            [](DataStore *store, MenuHandler *, Backend *) {
                return keyColourOption(store->GetButtonLightingColour(0));
            },
            [](DataStore *store, int option) {
                store->SetButtonLightingColour(kKeyColourOfOption[option]);
            }),
        keyLevelRow(QStringLiteral("Low Brightness"), 1),
        keyLevelRow(QStringLiteral("M-Low Brightness"), 2),
        keyLevelRow(QStringLiteral("M-High Brightness"), 4),
        keyLevelRow(QStringLiteral("High Brightness"), 0),
    };
}

MenuRows buildLightingEntries()
{
    // A link row to the Button Lighting page. Only the address of ButtonLightingEntries is taken
    // here.
    auto buttonLighting = QSharedPointer<MenuPageItemPage>::create();
    buttonLighting->label = QStringLiteral("Button Lighting");
    buttonLighting->kind = RowPage;
    buttonLighting->page
        = makePage({ QStringLiteral("Button Lighting"), EditPage, &ButtonLightingEntries });
    return {
        onOffRow(QStringLiteral("Network Lighting"), &DataStore::UseNetworkLighting,
                 &DataStore::SetNetworkLighting),
        choiceRow(
            QStringLiteral("Lighting Level"),
            { QStringLiteral("Low"), QStringLiteral("Low-Medium"), QStringLiteral("Medium-High"),
              QStringLiteral("High") },
            [](DataStore *store, MenuHandler *, Backend *) {
                return levelOption(store->GetLightingLevel());
            },
            [](DataStore *store, int option) {
                store->SetLightingLevel(kLevelOfOption[option], QStringLiteral("Menu"));
            }),
        brightnessRow(QStringLiteral("Low"), 1, 2, 2147483647),
        brightnessRow(QStringLiteral("Low-Medium"), 2, 2, 2147483647),
        brightnessRow(QStringLiteral("Medium-High"), 4, 2, 2147483647),
        brightnessRow(QStringLiteral("High"), 0, 3, kHighMax),
        choiceRow(
            QStringLiteral("Night Mode At"),
            { QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Low-Medium"),
              QStringLiteral("Medium-High"), QStringLiteral("High") },
            [](DataStore *store, MenuHandler *, Backend *) {
                return nightOption(store->GetNightModeLevel());
            },
            [](DataStore *store, int option) {
                store->SetNightModeLevel(kNightCodeOfOption[option]);
            }),
        buttonLighting,
    };
}

} // namespace

// Set on each brightness row read. They hold the active level and its percent as they were before
// any preview.
int CurrentLightingLevel = 0;
int LastLightingPercent = 0;

// Built in this order during this unit's static initialisation. LightingEntries takes
// ButtonLightingEntries' address for its link page.
MenuRows ButtonLightingEntries = buildButtonLightingEntries();
MenuRows LightingEntries = buildLightingEntries();

void ExitLighting(DataStore *store, MenuHandler *, Backend *)
{
    dropLightingPreview(store);
}

void dropLightingPreview(DataStore *store)
{
    // Returns when no preview has been written since the last save or restore, so leaving the page
    // normally writes nothing.
    if (!previewPending)
        return;
    previewPending = false;
    store->SetLightingPercent(CurrentLightingLevel, LastLightingPercent);
}

MenuPagePtr lighting()
{
    PageFields fields { QStringLiteral("Lighting"), EditPage, &LightingEntries };
    // Leaving the Lighting page takes back any unsaved brightness preview.
    fields.exit = ExitLighting;
    return makePage(fields);
}

QSharedPointer<MenuPageItemDropdown> lightingOverdriveRow()
{
    // A function-local static: the row is built on the first call, and that same row is returned
    // on every later call. Option 0 is On, shown with the warning text, and option 1 is Off.
    static const QSharedPointer<MenuPageItemDropdown> row = choiceRow(
        QStringLiteral("Overdrive Lighting"), { kOn + QStringLiteral(" VOID WARRANTY"), kOff },
        [](DataStore *store, MenuHandler *, Backend *) {
            return store->IsLightingOverdrive() ? 0 : 1;
        },
        [](DataStore *store, int option) {
            // Logged each time On is chosen, even when overdrive was already on.
            if (option == 0)
                qCritical().noquote() << "Lighting overdrive enabled\n\r"
                                         "**** VOID BACKLIGHT WARRANTY ****";
            store->SetLightingOverdrive(option == 0);
        });
    return row;
}

QSharedPointer<MenuPageItemDropdown> sensitivityRow()
{
    // Option i writes i + 1, so the menu only stores values 1..6.
    static const QSharedPointer<MenuPageItemDropdown> row = choiceRow(
        QStringLiteral("Sensitivity"),
        { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("5"), QStringLiteral("6") },
        // A stored 0 (written outside the menu) gives -1: nothing is highlighted.
        [](DataStore *store, MenuHandler *, Backend *) {
            // Stored values 1..6 give options 0..5; values above 6 are clamped to option 5.
            return std::min(int(store->GetKeySensitivty()) - 1, 5);
        },
        [](DataStore *store, int option) { store->SetKeySensitivty((unsigned char)(option + 1)); });
    return row;
}

} // namespace DevicePages
