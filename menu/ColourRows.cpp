// The four rows of every colour page: a colour chosen by name, preset or "Custom", and
// the hue, saturation and value that fine-tune it. What they edit is the target of the
// open page: the active page, the chosen cell, the page type as the colour, and the
// editing context (nightmode, currentRule).

#include "menu/DevicePages.h"
#include "menu/DeviceRows.h"

#include "app/Backend.h"
#include "data/DataStore.h"
#include "menu/MenuHandler.h"

#include <QColor>

#include <cmath>

namespace DevicePages {

namespace {

// One entry of the Colour dropdown. text is the option label. stored is the string QColor parses,
// both to write the colour and to recognise it again when the page opens.
struct NamedColour
{
    const char *text;
    const char *stored;
};

// In option order; "Purple" is stored as #8000ff, not the SVG purple.
constexpr NamedColour kNamedColours[] = {
    { "White", "white" },   { "Grey", "#7f7f7f" },   { "Black", "black" },     { "Red", "red" },
    { "Orange", "orange" }, { "Yellow", "yellow" },  { "Green", "green" },     { "Cyan", "cyan" },
    { "Blue", "Blue" },     { "Purple", "#8000FF" }, { "Magenta", "magenta" },
};
// Named options take indices 0..10, the three presets follow at 11..13, and Custom is last at 14,
// so the row holds kNamedCount + 4 options.
constexpr int kNamedCount = int(std::size(kNamedColours));
constexpr int kHueOptions = 37; // 0, 10 ... 360 degrees
// Saturation and value run 0..100 with step 1, so an option's index equals its percent.
constexpr int kPercentOptions = 101;

// Where a colour edit lands. targetOf fills it fresh on every read or write, so it follows the
// menu's current page and cell.
struct Target
{
    int page;
    int cell;
    cellColour colour;
};

Target targetOf(DataStore *store, MenuHandler *menu)
{
    // The page type's numeric value is reused as the cellColour, which relies on the colour page
    // types and cellColour values lining up.
    return { store->GetActivePage(menu->GetMOB()), menu->GetCurrentCell(),
             cellColour(menu->GetCurrentPageType()) };
}

// Rounded to the nearest integer, halves away from zero.
int nearest(double value)
{
    return int(std::lround(value));
}

// The number carried by option `index` of a component row; 0 outside its options.
int optionNumber(const MenuPageItemDropdown &row, int index)
{
    // Covers rows that fillComponent has not filled yet, whose option list is still empty.
    if (index < 0 || index >= row.options.size())
        return 0;
    return row.options.at(index).value.toInt();
}

// Picks the highlighted Colour option. An index left by a choice made on this visit wins.
// Otherwise the stored colour name is parsed and compared by RGB with each named colour, and the
// first match is taken, so "#ff0000" shows as Red. The names "preset1".."preset3" map to 11..13.
// Anything else, including a valid colour that no name matches, falls to Custom.
int colourOption(DataStore *store, MenuHandler *menu, Backend *)
{
    if (dropdownOveride >= 0)
        return dropdownOveride;
    const Target target = targetOf(store, menu);
    const QString text
        = store->GetColourName(target.page, target.cell, target.colour, nightmode, currentRule);
    const QColor stored(text);
    if (stored.isValid()) {
        for (int i = 0; i < kNamedCount; ++i) {
            if (QColor(QLatin1String(kNamedColours[i].stored)).rgb() == stored.rgb())
                return i;
        }
    }
    static const QStringList presets { QStringLiteral("preset1"), QStringLiteral("preset2"),
                                       QStringLiteral("preset3") };
    const qsizetype preset = presets.indexOf(text);
    if (preset >= 0)
        return kNamedCount + int(preset);
    return int(Colour->options.size()) - 1;
}

MenuPageItemOption colourChoice(const QString &text, MenuOptionSelect store, int index)
{
    MenuPageItemOption option;
    option.value = text;
    // The override is set after the store write. The option just picked stays highlighted even if
    // the written colour would read back as another option, until ExitHSV clears it.
    option.select = [store = std::move(store), index](DataStore *data, MenuHandler *menu) {
        store(data, menu);
        dropdownOveride = index;
    };
    return option;
}

QSharedPointer<MenuPageItemDropdown> makeColourRow()
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = QStringLiteral("Colour");
    row->kind = RowDropdown;
    row->currentValue = colourOption;
    for (int i = 0; i < kNamedCount; ++i) {
        // Parsed once at build time; each option's action captures its own QColor.
        const QColor colour(QLatin1String(kNamedColours[i].stored));
        row->options << colourChoice(
            QLatin1String(kNamedColours[i].text),
            [colour](DataStore *store, MenuHandler *menu) {
                const Target t = targetOf(store, menu);
                store->SetColour(t.page, t.cell, t.colour, colour, nightmode, currentRule);
                menu->redraw();
            },
            i);
    }
    // Preset p is offered as "Preset p+1" and sets the override to kNamedCount + p.
    const colourPreset presets[] = { PRESET1, PRESET2, PRESET3 };
    for (int p = 0; p < 3; ++p) {
        const colourPreset preset = presets[p];
        row->options << colourChoice(
            QStringLiteral("Preset %1").arg(p + 1),
            [preset](DataStore *store, MenuHandler *menu) {
                const Target t = targetOf(store, menu);
                store->SetColourToPreset(t.page, t.cell, t.colour, preset, nightmode, currentRule);
                menu->redraw();
            },
            kNamedCount + p);
    }
    // The colour shown becomes a plain colour: a preset reference is cut loose.
    row->options << colourChoice(
        QStringLiteral("Custom"),
        [](DataStore *store, MenuHandler *menu) {
            const Target t = targetOf(store, menu);
            store->SetColour(t.page, t.cell, t.colour,
                             store->GetColour(t.page, t.cell, t.colour, nightmode, currentRule),
                             nightmode, currentRule);
        },
        kNamedCount + 3);
    return row;
}

QSharedPointer<MenuPageItemDropdown> makeComponentRow(const QString &label, const int *shown)
{
    auto row = QSharedPointer<MenuPageItemDropdown>::create();
    row->label = label;
    row->kind = RowDropdown;
    // Reads through the pointer on each call, so the highlighted option follows lastHue,
    // lastSaturation or lastValue as UpdateHSV and chooseComponent change them.
    row->currentValue = [shown](DataStore *, MenuHandler *, Backend *) { return *shown; };
    return row;
}

enum class Component { Hue, Saturation, Value };

// Stores the colour made of n for one component and the shown numbers of the others.
void chooseComponent(Component component, int n, DataStore *store, MenuHandler *menu)
{
    // The other two components come from the options their rows show, not from the store. Example:
    // with Hue showing index 12 (120 degrees) and Saturation showing 50, picking Value 80 builds
    // hue 120/360, saturation 0.5 and value 0.8.
    const int degrees = component == Component::Hue ? n : optionNumber(*Hue, lastHue);
    const int saturation
        = component == Component::Saturation ? n : optionNumber(*Saturation, lastSaturation);
    const int value = component == Component::Value ? n : optionNumber(*Value, lastValue);
    // A hue of 360 degrees is the same colour as 0.
    const QColor colour = QColor::fromHsvF(float(degrees % 360) / 360.0f,
                                           float(saturation) / 100.0f, float(value) / 100.0f, 1.0f);
    const Target t = targetOf(store, menu);
    store->SetColourPreset(t.page, t.cell, t.colour, colour, nightmode, currentRule);
    switch (component) {
    case Component::Hue:
        // Hue options carry degrees but lastHue holds the index, so 120 becomes 12. Saturation and
        // value options carry their index as the percent.
        lastHue = n / 10;
        break;
    case Component::Saturation:
        lastSaturation = n;
        break;
    case Component::Value:
        lastValue = n;
        break;
    }
}

void fillComponent(MenuPageItemDropdown &row, Component component, int count, int step)
{
    // Runs on every page populate, but the options are built only by the first call; later calls
    // keep the existing lists.
    if (!row.options.isEmpty())
        return;
    for (int i = 0; i < count; ++i) {
        MenuPageItemOption option;
        // With Hue's step of 10, the last option (index 36) carries 360.
        const int n = i * step;
        option.value = n;
        option.select = [component, n](DataStore *store, MenuHandler *menu) {
            chooseComponent(component, n, store, menu);
        };
        row.options << option;
    }
}

} // namespace

int lastHue = 0;
int lastSaturation = 0;
int lastValue = 0;

QSharedPointer<MenuPageItemDropdown> Colour = makeColourRow();
QSharedPointer<MenuPageItemDropdown> Hue = makeComponentRow(QStringLiteral("Hue"), &lastHue);
QSharedPointer<MenuPageItemDropdown> Saturation
    = makeComponentRow(QStringLiteral("Saturation"), &lastSaturation);
QSharedPointer<MenuPageItemDropdown> Value = makeComponentRow(QStringLiteral("Value"), &lastValue);

MenuRows ColourEntries { Colour, Hue, Saturation, Value };
MenuRows BorderColourEntries { Colour, Hue, Saturation, Value };

void UpdateHSV(DataStore *store, MenuHandler *menu, Backend *backend)
{
    fillComponent(*Hue, Component::Hue, kHueOptions, 10);
    fillComponent(*Saturation, Component::Saturation, kPercentOptions, 1);
    fillComponent(*Value, Component::Value, kPercentOptions, 1);
    // Page types past ScreensaverColour are not colour types, so the three rows keep their last
    // numbers.
    if (menu->GetCurrentPageType() > ScreensaverColour)
        return;
    // The cell comes from the backend's "cellIndex" property here, not from menu->GetCurrentCell
    // as in targetOf.
    const QColor colour = store->GetColour(
        store->GetActivePage(menu->GetMOB()), backend->property("cellIndex").toInt(),
        cellColour(menu->GetCurrentPageType()), nightmode, currentRule);
    // An achromatic colour has no hue (-1): it shows as 0.
    const double hue = double(colour.hsvHueF()) * 36.0;
    lastHue = hue < 0 ? 0 : nearest(hue);
    // Example: a saturation of 0.504 gives option 50.
    lastSaturation = nearest(double(colour.hsvSaturationF()) * 100.0);
    lastValue = nearest(double(colour.valueF()) * 100.0);
}

void ExitHSV(DataStore *, MenuHandler *, Backend *)
{
    // Clears the Colour row's override so the next visit reads the stored colour again.
    dropdownOveride = -1;
}

MenuPagePtr colourPage(const QString &title, MenuPageType type)
{
    PageFields fields { title, type };
    // Both lists hold the same four row objects, so border and cell colour pages share these rows
    // and the last* numbers.
    fields.items = type == BorderColour ? &BorderColourEntries : &ColourEntries;
    fields.populate = UpdateHSV;
    fields.exit = ExitHSV;
    return makePage(fields);
}

} // namespace DevicePages
