import QtQuick
import QtQuick.Controls
import Zelvo

// One editable row of the menu edit view: its label and its control, a dropdown (page
// links and actions included) or a number.
Item {
    id: row

    required property int index
    required property var model
    // The MenuEdit view that holds the row.
    property Item view: null
    property real rowHeight: 0
    property string fontFamily: ""

    readonly property int optionCount: model.options ? model.options.count : 0
    readonly property string firstOption: optionCount > 0 ? String(model.options.get(0).name) : ""
    readonly property bool numeric: model.type !== "dropdown"
    readonly property bool action: !numeric && optionCount > 0 && firstOption === ""
    readonly property bool stacked: view.portrait && model.name !== ""
                                    && (numeric || firstOption !== "" || optionCount > 1)
    readonly property bool open: view.menuOpenDropdown === index
    readonly property bool lit: view.menuOpenDropdown >= 0 ? open : view.selectedMenu === index

    objectName: "editRow" + index
    height: stacked ? rowHeight * 2 : rowHeight

    Rectangle {
        objectName: "highlight"
        y: row.stacked ? row.height / 2 : 0
        width: row.width
        height: row.stacked ? row.height / 2 : row.height
        radius: height / 8
        color: row.lit ? Style.highlightColour : "transparent"
    }

    MenuText {
        objectName: "label"
        width: row.stacked || row.action ? row.width : row.width / 2 - Style.labelGap
        height: row.stacked ? row.height / 2 : row.height
        text: row.model.name
        fontFamily: row.fontFamily
    }

    Item {
        id: control

        objectName: "control"
        x: row.stacked || (row.view.portrait && row.model.name === "") ? row.width / 10
                                                                       : row.width / 2
        y: row.stacked ? row.height / 2 : 0
        width: row.stacked || (row.view.portrait && row.model.name === "") ? row.width * 9 / 10
                                                                           : row.width / 2
        height: row.stacked ? row.height / 2 : row.height

        Loader {
            anchors.fill: parent
            sourceComponent: row.numeric ? numberControl : dropdownControl
        }
    }

    Component {
        id: numberControl

        MenuNumericField {
            objectName: "numericField"
            tens: row.model.tens
            decimal: row.model.decimal
            allowNegative: row.model.allowNegative
            time: row.model.time
            unit: row.model.unit
            active: row.model.active
            rowIndex: row.index
            selectedMenu: row.view.selectedMenu
            menuOpenDropdown: row.view.menuOpenDropdown
            menuOpenDigit: row.view.menuOpenDigit
            fontFamily: row.fontFamily

            onSelectedChanged: row.view.numericSelected = selected
            Component.onDestruction: {
                if (selected)
                    row.view.numericSelected = false
            }
        }
    }

    Component {
        id: dropdownControl

        Item {
            id: dropdown

            // The option shown: the highlighted one while open, else the current one.
            readonly property int shownIndex: row.open ? row.view.selectedMenu : row.model.active
            // The top option of the list; kept while the control lives.
            property int topIndex: -1

            objectName: "dropdown"

            function positionList() {
                const c = shownIndex
                const rowsShown = row.view.menuMaxElements
                if (c === 0)
                    topIndex = 0
                else if (c <= topIndex || topIndex < 0)
                    topIndex = c - 1
                else if (c - topIndex >= rowsShown - 1)
                    topIndex = c - rowsShown + 2
                Qt.callLater(dropdown._scrollToTop)
            }

            function _scrollToTop() {
                if (!popup.opened || topIndex < 0 || topIndex >= options.count)
                    return
                options.forceLayout()
                options.positionViewAtIndex(topIndex, ListView.Beginning)
            }

            onShownIndexChanged: positionList()

            MenuText {
                objectName: "value"
                width: parent.width - (indicator.visible ? indicator.width + 5 : 0)
                height: parent.height
                leftPadding: 0
                text: dropdown.shownIndex >= 0 && dropdown.shownIndex < row.optionCount
                      ? String(row.model.options.get(dropdown.shownIndex).name) : ""
                fontFamily: row.fontFamily
            }

            Text {
                id: indicator

                objectName: "indicator"
                anchors.right: parent.right
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                width: parent.height - 10
                height: parent.height - 10
                visible: row.optionCount > 1
                text: "\ue000"
                textFormat: Text.PlainText
                color: Style.textColour
                antialiasing: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: row.fontFamily
                font.pointSize: 1000
                minimumPointSize: 1
                fontSizeMode: Text.Fit
            }

            Popup {
                id: popup

                objectName: "optionList"
                readonly property real _screen: row.view.portrait ? Screen.width - Style.buttonWidth
                                                                  : Screen.height

                x: 0
                y: 0
                z: 2
                padding: 0
                width: dropdown.width
                height: Math.min(_screen, dropdown.height * optionModel.count)
                closePolicy: Popup.NoAutoClose
                visible: row.view.visible && row.open

                onAboutToShow: {
                    optionModel.clear()
                    for (let i = 0; i < row.optionCount; ++i)
                        optionModel.append({ name: String(row.model.options.get(i).name) })
                    // A list that would reach past the screen's bottom edge opens higher.
                    const top = dropdown.mapToItem(Overlay.overlay, 0, 0).y
                    y = Math.min(0, _screen - height - top)
                    dropdown.positionList()
                }
                onClosed: optionModel.clear()

                background: Rectangle {
                    color: Style.backgroundColour
                    border.width: 4
                    border.color: Style.secondaryColour
                    radius: 4
                }

                ListModel {
                    id: optionModel
                }

                contentItem: ListView {
                    id: options

                    objectName: "options"
                    clip: true
                    interactive: false
                    boundsBehavior: Flickable.StopAtBounds
                    model: optionModel
                    currentIndex: dropdown.shownIndex

                    delegate: Rectangle {
                        id: option

                        required property int index
                        required property string name

                        objectName: "option" + index
                        width: ListView.view.width
                        height: row.view.height / Math.max(row.view.menuMaxElements, 1)
                        radius: height / 8
                        color: index === row.view.selectedMenu ? Style.highlightColour
                                                               : "transparent"

                        MenuText {
                            anchors.fill: parent
                            text: option.name
                            fontFamily: row.fontFamily
                        }
                    }

                    onCountChanged: dropdown.positionList()
                    onContentHeightChanged: dropdown.positionList()
                }
            }
        }
    }
}
