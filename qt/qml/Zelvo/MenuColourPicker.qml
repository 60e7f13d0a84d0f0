import QtQuick
import QtQuick.Controls
import Zelvo

// The colour pages of the menu: the colour row (named colours, three presets, "Custom"),
// below it hue, saturation and value as sliders while the choice is a preset or "Custom",
// and a swatch of the colour chosen or about to be chosen. It only draws: the controller
// moves the highlight and opens rows; the colour page model fills the two models.
Item {
    id: picker

    property bool portrait: false
    property int selectedMenu: -1
    property int menuOpenDropdown: -1
    property int menuMaxElements: -1
    // Toggled by update(): what reads the models reads them anew.
    property bool refresh: true
    // One row, the colour dropdown: {name, active, options: [{name}], type}.
    property ListModel menuEditModel: ListModel {}
    // Hue, saturation and value: {val, options: [{val}]}.
    property ListModel menuColourModel: ListModel {
        Component.onCompleted: {
            for (const start of [0, 1, 1])
                append({ val: start, options: [] })
        }
    }

    readonly property real hue: _shown(1)
    readonly property real saturation: _shown(2)
    readonly property real value: _shown(3)

    // Option lists of the colour row are objects of their own, made from this.
    property Component _optionsComponent: Component {
        ListModel {}
    }
    // False while the colour row is rebuilt, so the edit view lets go of it.
    property bool _rowReady: true
    // The swatch stays black until the first colour page arrives.
    property bool _loaded: false
    readonly property bool _slidersShown: {
        refresh
        if (menuEditModel.count < 1)
            return false
        const row = menuEditModel.get(0)
        const count = row.options ? row.options.count : 0
        return row.active >= count - 4
    }
    readonly property real _rowHeight: (height - 10) / Math.max(menuMaxElements, 1)
    readonly property int _scale: portrait ? 2 : 1
    // What the swatch shows: the highlighted choice while the colour row is open, else
    // the colour of the three values.
    readonly property var _swatchSource: {
        refresh
        if (visible && menuOpenDropdown === 0 && selectedMenu >= 0 && menuEditModel.count > 0) {
            const options = menuEditModel.get(0).options
            if (options && selectedMenu < options.count)
                return String(options.get(selectedMenu).name)
        }
        return Qt.hsva(hue / 360, saturation / 100, value / 100, 1)
    }

    anchors.fill: parent
    visible: false

    function update() {
        refresh = false
        refresh = true
    }

    // The maps of a colour page as the controller publishes them: the colour row, then
    // hue, saturation and value.
    function load(maps) {
        _loaded = true
        _rowReady = false
        for (let i = 0; i < menuEditModel.count; ++i) {
            const old = menuEditModel.get(i).options
            if (old)
                old.destroy()
        }
        menuEditModel.clear()
        if (maps.length > 0) {
            const map = maps[0]
            const options = _optionsComponent.createObject(picker)
            for (const text of (map.options || []))
                options.append({ name: String(text) })
            menuEditModel.append({ name: map.name, active: map.active, options: options,
                                   type: map.type, tens: 0, decimal: 0, unit: "",
                                   allowNegative: false })
        }
        for (let k = 1; k <= 3 && k < maps.length; ++k) {
            const values = maps[k].options || []
            const row = menuColourModel.get(k - 1)
            row.options.clear()
            for (const v of values)
                row.options.append({ val: Number(v) })
            const at = maps[k].active
            menuColourModel.setProperty(k - 1, "val",
                                        at >= 0 && at < values.length ? Number(values[at]) : 0)
        }
        _rowReady = true
        update()
    }

    // The value shown by slider row k (1 hue, 2 saturation, 3 value): the highlighted
    // option while that row is open, else the stored value.
    function _shown(k) {
        refresh
        if (menuColourModel.count < k)
            return 0
        const row = menuColourModel.get(k - 1)
        if (visible && menuOpenDropdown === k && selectedMenu >= 0
                && selectedMenu < row.options.count)
            return Number(row.options.get(selectedMenu).val)
        return Number(row.val)
    }

    // A choice's colour: the presets from the back end, any other text as a colour name
    // (case and blanks ignored); undefined for a text that names no colour ("Custom").
    function _colourOf(source) {
        if (typeof source !== "string")
            return source
        if (source === "Preset 1")
            return backend.preset1
        if (source === "Preset 2")
            return backend.preset2
        if (source === "Preset 3")
            return backend.preset3
        // Two choices are stored as colours of their own, not as the SVG colours of the
        // same name: the swatch shows what choosing them stores.
        const stored = { "Grey": "#7f7f7f", "Purple": "#8000ff" }[source]
        if (stored !== undefined)
            return Qt.color(stored)
        try {
            return Qt.color(source.toLowerCase().split(" ").join(""))
        } catch (e) {
            return undefined
        }
    }

    on_SwatchSourceChanged: {
        if (!_loaded)
            return
        const shown = _colourOf(_swatchSource)
        if (shown !== undefined)
            swatch.color = shown
    }

    FontLoader {
        id: menuFont

        source: "qrc:/fonts/metrophobic.ttf"
    }

    Rectangle {
        id: background

        objectName: "colourBackground"
        anchors.fill: parent
        color: Style.backgroundColour
        border.width: 4
        border.color: Style.secondaryColour
        radius: 4
    }

    MenuEdit {
        id: colourRow

        objectName: "colourRow"
        visible: picker.visible
        menuEditModel: picker.visible && picker._rowReady ? picker.menuEditModel : null
        portrait: picker.portrait
        menuMaxElements: picker.menuMaxElements
        selectedMenu: picker.selectedMenu
        menuOpenDropdown: picker.menuOpenDropdown
        menuOpenDigit: -1
    }

    Popup {
        id: overlay

        objectName: "colourOverlay"
        x: 0
        y: 0
        z: 1
        width: picker.width
        height: picker.height
        padding: 0
        closePolicy: Popup.NoAutoClose
        visible: picker.visible
        background: Item {}

        contentItem: Column {
            padding: 5
            spacing: 5

            Item {
                objectName: "colourSpacer"
                width: 1
                height: picker._rowHeight * picker._scale
            }

            Repeater {
                model: ["Hue", "Saturation", "Value"]

                Rectangle {
                    id: sliderRow

                    required property int index
                    required property string modelData
                    readonly property int row: index + 1
                    readonly property bool open: picker.menuOpenDropdown === row

                    objectName: ["hueRow", "saturationRow", "valueRow"][index]
                    width: picker.width - 5
                    height: picker._rowHeight
                    radius: height > 0 ? height / 8 : 0
                    visible: picker._slidersShown
                    color: open || (picker.menuOpenDropdown < 0 && picker.selectedMenu === row)
                           ? Style.highlightColour : "transparent"

                    MenuText {
                        objectName: "label"
                        width: (sliderRow.width - 10) / 2
                        height: sliderRow.height
                        leftPadding: 5
                        rightPadding: 5
                        topPadding: 0
                        bottomPadding: 0
                        text: sliderRow.modelData
                        fontFamily: menuFont.font.family
                        font.weight: menuFont.font.weight
                        font.styleName: menuFont.font.styleName
                    }

                    Item {
                        id: slider

                        readonly property real to: sliderRow.index === 0 ? 360 : 100
                        readonly property real shownValue: [picker.hue, picker.saturation,
                                                            picker.value][sliderRow.index]
                        readonly property real position: Math.max(0, Math.min(1, shownValue / to))

                        objectName: ["hueSlider", "saturationSlider", "valueSlider"][sliderRow.index]
                        x: (sliderRow.width - 10) / 2
                        y: sliderRow.height / 4
                        width: (sliderRow.width - 10) / 2
                        height: sliderRow.height / 2

                        Rectangle {
                            objectName: "track"
                            anchors.fill: parent
                            gradient: sliderRow.index === 0 ? hueGradient
                                      : sliderRow.index === 1 ? saturationGradient : valueGradient
                        }

                        Rectangle {
                            objectName: "handle"
                            x: slider.position * (slider.width - width)
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: slider.height + 4
                            radius: 3
                            color: Style.textColour
                            border.width: sliderRow.open ? 2 : 0
                            border.color: Style.secondaryColour
                        }
                    }
                }
            }

            Rectangle {
                id: swatch

                objectName: "swatch"
                width: picker.width - 10
                height: Math.max(0, (picker.height - 10) - (picker._rowHeight + 5)
                                 * (picker._slidersShown ? picker._scale + 3 : picker._scale))
                border.width: 1
                border.color: Style.secondaryColour
                color: "black"
            }
        }
    }

    Gradient {
        id: hueGradient

        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: "red" }
        GradientStop { position: 0.17; color: "yellow" }
        GradientStop { position: 0.33; color: "#00ff00" }
        GradientStop { position: 0.5; color: "cyan" }
        GradientStop { position: 0.67; color: "blue" }
        GradientStop { position: 0.83; color: "magenta" }
        GradientStop { position: 1.0; color: "red" }
    }

    Gradient {
        id: saturationGradient

        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: Qt.hsva(picker.hue / 360, 0, picker.value / 100, 1) }
        GradientStop { position: 1.0; color: Qt.hsva(picker.hue / 360, 1, picker.value / 100, 1) }
    }

    Gradient {
        id: valueGradient

        orientation: Gradient.Horizontal
        GradientStop { position: 0.0; color: Qt.hsva(picker.hue / 360, picker.saturation / 100, 0, 1) }
        GradientStop { position: 1.0; color: Qt.hsva(picker.hue / 360, picker.saturation / 100, 1, 1) }
    }

    Connections {
        target: backend

        function onMenuColourModelEmitted(title, maps) {
            picker.load(maps)
        }
    }
}
