import QtQuick
import QtQuick.Controls
import Zelvo

// The entries of the open menu list, one highlighted. It only draws: the controller
// moves the highlight and the main window fills the model.
Item {
    id: menuPage

    property int selectedMenu: -1
    // Rows one screen is meant to hold: 16 in portrait, 8 in landscape.
    property int menuMaxElements: -1
    // Rows of {text, index}.
    property ListModel menuModel: ListModel {}

    // The least height any label takes fitted into a full-height row.
    property real minTextHeight: Infinity
    readonly property int optionHeight: Math.floor(Math.min(height / Math.max(menuMaxElements, 1),
                                                            minTextHeight))

    anchors.fill: parent
    visible: false

    // Every label is measured in a row of full height, so that the row height follows from
    // the longest label in one pass instead of feeding back on itself.
    function measure() {
        let least = Infinity
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row)
                least = Math.min(least, row.fittedHeight)
        }
        minTextHeight = least
    }

    function centreSelected() {
        Qt.callLater(menuPage._centreNow)
    }

    function _centreNow() {
        if (selectedMenu < 0 || selectedMenu >= list.count)
            return
        list.forceLayout()
        list.positionViewAtIndex(selectedMenu, ListView.Center)
    }

    onSelectedMenuChanged: centreSelected()
    onMenuModelChanged: centreSelected()
    onHeightChanged: Qt.callLater(measure)
    onMenuMaxElementsChanged: Qt.callLater(measure)

    FontLoader {
        id: menuFont

        source: "qrc:/fonts/metrophobic.ttf"
    }

    Rectangle {
        id: panel

        objectName: "panel"
        anchors.fill: parent
        color: Style.backgroundColour
        border.width: 4
        border.color: Style.secondaryColour
        radius: 4
    }

    ListView {
        id: list

        objectName: "list"
        anchors.fill: parent
        anchors.margins: panel.border.width
        clip: true
        model: menuPage.menuModel
        boundsBehavior: Flickable.StopAtBounds
        interactive: false

        delegate: Item {
            id: row

            required property int index
            required property string text
            readonly property real fittedHeight: probe.contentHeight

            objectName: "row" + index
            width: ListView.view.width
            height: menuPage.optionHeight

            Rectangle {
                objectName: "highlight"
                anchors.fill: parent
                radius: height / 8
                color: row.index === menuPage.selectedMenu ? Style.highlightColour : "transparent"
            }

            Text {
                objectName: "label"
                anchors.fill: parent
                leftPadding: 5
                text: row.text
                textFormat: Text.PlainText
                color: Style.textColour
                font.family: menuFont.font.family
                font.weight: menuFont.font.weight
                font.styleName: menuFont.font.styleName
                font.pointSize: 1000
                minimumPointSize: 1
                fontSizeMode: Text.Fit
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }

            Text {
                id: probe

                visible: false
                width: row.width
                height: menuPage.height / Math.max(menuPage.menuMaxElements, 1)
                leftPadding: 5
                text: row.text
                textFormat: Text.PlainText
                font.family: menuFont.font.family
                font.weight: menuFont.font.weight
                font.styleName: menuFont.font.styleName
                font.pointSize: 1000
                minimumPointSize: 1
                fontSizeMode: Text.Fit
                elide: Text.ElideRight
                onContentHeightChanged: Qt.callLater(menuPage.measure)
            }
        }

        ScrollBar.vertical: ScrollBar {
            objectName: "scrollBar"
            width: 10
            policy: menuPage.optionHeight * list.count > menuPage.height ? ScrollBar.AlwaysOn
                                                                          : ScrollBar.AlwaysOff
            visible: policy === ScrollBar.AlwaysOn
            contentItem: Rectangle {
                implicitWidth: 10
                radius: width / 2
                color: Style.textColour
            }
        }

        onCountChanged: menuPage.centreSelected()
        onContentHeightChanged: {
            Qt.callLater(menuPage.measure)
            menuPage.centreSelected()
        }
    }
}
