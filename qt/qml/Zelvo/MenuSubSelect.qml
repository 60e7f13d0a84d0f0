import QtQuick
import QtQuick.Controls
import Zelvo

// A channel-select page of the menu: the channel groups in one panel and the channels of
// one group in the other. The panel the keys act on has the lit border. It only draws:
// the controller moves the highlight and opens a group.
Item {
    id: subSelect

    property int selectedMenu: -1
    property int menuOpenDropdown: -1
    // Bound like on the other menu views; the row heights here do not depend on it.
    property int menuMaxElements: -1
    // The groups: rows of {name, active, options: [{name}]}; null while detached.
    property var menuEditModel: null
    property bool portrait: false

    readonly property int _entryCount: menuEditModel ? menuEditModel.count : 0
    readonly property bool _open: menuOpenDropdown >= 0
    // The group whose channels show: the open one, else the highlighted one.
    readonly property int _shownEntry: _open ? menuOpenDropdown : selectedMenu
    readonly property var _shownOptions: menuEditModel && _shownEntry >= 0
                                         && _shownEntry < _entryCount
                                         ? menuEditModel.get(_shownEntry).options : null
    // The current channel of the highlighted group; -1 when there is none.
    readonly property int _highlightedActive: menuEditModel && selectedMenu >= 0
                                              && selectedMenu < _entryCount
                                              ? menuEditModel.get(selectedMenu).active : -1

    anchors.fill: parent
    visible: false

    function measureOptions() {
        let least = Infinity
        for (let i = 0; i < options.count; ++i) {
            const row = options.itemAtIndex(i)
            if (row)
                least = Math.min(least, row.fittedHeight)
        }
        options.minTextHeight = least
        positionOptions()
    }

    function positionOptions() {
        if (!options.model)
            return
        options.forceLayout()
        if (_open && selectedMenu >= 0 && selectedMenu < options.count)
            options.positionViewAtIndex(selectedMenu, ListView.Center)
        else if (menuEditModel && _highlightedActive >= 0 && _highlightedActive < options.count)
            options.positionViewAtIndex(_highlightedActive, ListView.Center)
    }

    onSelectedMenuChanged: positionOptions()

    FontLoader {
        id: menuFont

        source: "qrc:/fonts/metrophobic.ttf"
    }

    // A fitted menu text; `probe` texts measure the height one takes.
    component FittedLabel: Text {
        textFormat: Text.PlainText
        color: Style.textColour
        leftPadding: 5
        font.family: menuFont.font.family
        font.weight: menuFont.font.weight
        font.styleName: menuFont.font.styleName
        font.pointSize: 1000
        minimumPointSize: 1
        fontSizeMode: Text.Fit
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    Rectangle {
        id: entryPanel

        objectName: "entryPanel"
        width: subSelect.portrait ? subSelect.width : subSelect.width / 2
        height: subSelect.portrait ? subSelect.height / 2 - subSelect.height / 64 : subSelect.height
        color: Style.backgroundColour
        border.width: 4
        border.color: subSelect._open ? Style.secondaryColour : Style.highlightColour
        radius: 4

        ListView {
            id: entries

            objectName: "entries"
            anchors.fill: parent
            anchors.margins: entryPanel.border.width
            clip: true
            interactive: false
            model: subSelect.menuEditModel
            readonly property real rowHeight: Math.min(height / Math.max(count, 1), height / 8)

            delegate: Item {
                id: entry

                required property int index
                required property string name

                objectName: "entry" + index
                width: ListView.view.width
                height: entries.rowHeight

                Rectangle {
                    objectName: "highlight"
                    anchors.fill: parent
                    radius: height / 8
                    color: (!subSelect._open && entry.index === subSelect.selectedMenu)
                           || (subSelect._open && entry.index === subSelect.menuOpenDropdown)
                           ? Style.highlightColour : "transparent"
                }

                FittedLabel {
                    objectName: "label"
                    anchors.fill: parent
                    text: entry.name
                }
            }
        }
    }

    Rectangle {
        id: optionPanel

        objectName: "optionPanel"
        anchors.right: subSelect.right
        anchors.bottom: subSelect.bottom
        width: entryPanel.width
        height: entryPanel.height
        color: Style.backgroundColour
        border.width: 4
        border.color: subSelect._open ? Style.highlightColour : Style.secondaryColour
        radius: 4

        ListView {
            id: options

            objectName: "options"
            anchors.fill: parent
            anchors.margins: optionPanel.border.width
            clip: true
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: subSelect._shownOptions

            // The upper bound of a row: no higher than an entry row.
            readonly property real optionHeight: Math.min(height / Math.max(subSelect._entryCount, 1),
                                                          height / 8)
            property real minTextHeight: Infinity
            readonly property real rowHeight: Math.min(optionHeight, minTextHeight)

            delegate: Item {
                id: option

                required property int index
                required property string name
                readonly property real fittedHeight: probe.contentHeight

                objectName: "option" + index
                width: ListView.view.width
                height: options.rowHeight

                Rectangle {
                    objectName: "highlight"
                    anchors.fill: parent
                    radius: height / 8
                    color: (!subSelect._open && option.index === subSelect._highlightedActive)
                           || (subSelect._open && option.index === subSelect.selectedMenu)
                           ? Style.highlightColour : "transparent"
                }

                FittedLabel {
                    objectName: "label"
                    anchors.fill: parent
                    rightPadding: 5
                    text: option.name
                }

                FittedLabel {
                    id: probe

                    visible: false
                    width: option.width
                    height: options.optionHeight
                    rightPadding: 5
                    text: option.name
                    onContentHeightChanged: Qt.callLater(subSelect.measureOptions)
                }
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "scrollBar"
                width: 10
                policy: options.model && options.count > options.height / options.rowHeight
                        ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                visible: policy === ScrollBar.AlwaysOn
                contentItem: Rectangle {
                    implicitWidth: 10
                    radius: width / 2
                    color: Style.textColour
                }
            }

            onModelChanged: {
                minTextHeight = Infinity
                subSelect.measureOptions()
            }
            onCountChanged: subSelect.measureOptions()
            onOptionHeightChanged: subSelect.measureOptions()
        }
    }
}
