import QtQuick
import QtQuick.Controls
import Zelvo

// An open menu page: read-only information rows on top, the editable rows below
// (dropdowns, page links and actions, numbers). It only draws: the controller moves the
// highlight, opens rows and edits digits; the main window fills the models.
Item {
    id: editView

    property int selectedMenu: -1
    property int menuOpenDropdown: -1
    property int menuOpenDigit: -1
    property int menuMaxElements: -1
    property bool portrait: false
    // Rows of {name, type, active, options: [{name}], tens, decimal, unit, allowNegative,
    // time}; null while the main window rebuilds it or the view is hidden.
    property var menuEditModel: null
    // Rows of {name, data}.
    property ListModel menuDataModel: ListModel {}
    // Out: a numeric row is open and none of its digits is.
    property bool numericSelected: false

    readonly property int _scale: portrait ? 2 : 1
    readonly property int _infoCount: menuDataModel.count
    // Information rows that take the whole view leave no edit rows in sight (the service
    // page's way in stays hidden so).
    readonly property bool _editShown: _infoCount * _scale < menuMaxElements
    // One row's depth, the same for every row of every page: the view's height less the
    // edit panel's border, in menuMaxElements places. An information row takes _scale
    // places, so that an editable row below many of them is as deep as on a page without.
    readonly property real _place: (height - (_editShown ? 2 * editPanel.border.width : 0))
                                   / Math.max(menuMaxElements, 1)

    anchors.fill: parent
    visible: false

    function centreOpenRow() {
        if (visible)
            Qt.callLater(editView._centreNow)
    }

    function _centreNow() {
        const row = menuOpenDropdown >= 0 ? menuOpenDropdown : selectedMenu
        if (!menuEditModel || row < 0 || row >= rows.count)
            return
        rows.forceLayout()
        rows.positionViewAtIndex(row, ListView.Center)
    }

    onSelectedMenuChanged: centreOpenRow()
    onMenuEditModelChanged: centreOpenRow()

    FontLoader {
        id: menuFont

        source: "qrc:/fonts/metrophobic.ttf"
    }

    Rectangle {
        id: infoPanel

        objectName: "infoPanel"
        width: editView.width
        height: editView._place * editView._infoCount * editView._scale
        color: Style.backgroundColour
        border.width: 4
        border.color: Style.secondaryColour
        radius: 4
        visible: editView._infoCount > 0

        Column {
            anchors.fill: parent

            Repeater {
                model: editView.menuDataModel

                Item {
                    id: infoRow

                    required property int index
                    // "data" is also every Item's child list: the roles are read through model.
                    required property var model

                    objectName: "infoRow" + index
                    width: editView.width
                    height: editView._place * editView._scale

                    MenuText {
                        objectName: "infoName"
                        width: editView.portrait ? parent.width : parent.width / 2 - Style.labelGap
                        height: editView.portrait ? parent.height / 2 : parent.height
                        text: infoRow.model.name
                        fontFamily: menuFont.font.family
                        elide: Text.ElideNone
                        topPadding: 1 - 0.01 * height
                        bottomPadding: 1 - 0.01 * height
                    }

                    MenuText {
                        objectName: "infoData"
                        x: editView.portrait ? parent.width / 10 : parent.width / 2
                        y: editView.portrait ? parent.height / 2 : 0
                        width: editView.portrait ? parent.width * 9 / 10 : parent.width / 2
                        height: editView.portrait ? parent.height / 2 : parent.height
                        text: infoRow.model.data
                        fontFamily: menuFont.font.family
                        elide: Text.ElideNone
                        topPadding: 1 - 0.01 * height
                        bottomPadding: 1 - 0.01 * height
                    }
                }
            }
        }
    }

    Rectangle {
        id: editPanel

        objectName: "editPanel"
        y: infoPanel.height
        width: editView.width
        height: Math.max(0, editView.height - infoPanel.height)
        color: Style.backgroundColour
        border.width: 4
        border.color: Style.secondaryColour
        radius: 4

        ListView {
            id: rows

            objectName: "rows"
            anchors.fill: parent
            anchors.margins: editPanel.border.width
            clip: true
            visible: editView.visible && height > 0
            interactive: false
            boundsBehavior: Flickable.StopAtBounds
            model: editView.menuEditModel

            delegate: MenuEditRow {
                view: editView
                rowHeight: editView._place
                width: rows.width
                fontFamily: menuFont.font.family
            }

            ScrollBar.vertical: ScrollBar {
                objectName: "scrollBar"
                width: 10
                policy: rows.contentHeight > editPanel.height ? ScrollBar.AlwaysOn
                                                              : ScrollBar.AlwaysOff
                visible: policy === ScrollBar.AlwaysOn
                contentItem: Rectangle {
                    implicitWidth: 10
                    radius: width / 2
                    color: Style.textColour
                }
            }

            onCountChanged: editView.centreOpenRow()
            onContentHeightChanged: editView.centreOpenRow()
        }
    }
}
