import QtQuick
import QtQuick.Layouts
import Zelvo

// A layout page of the menu: the cell arrangement being chosen, drawn as outlines on the
// 12 x 12 page grid in the upper half, and the page's rows in the lower half. It only
// draws: the controller publishes the arrangement and the rows.
Item {
    id: previewView

    property bool portrait: false
    property int selectedMenu: -1
    property int menuOpenDropdown: -1
    // Rows a full-height menu view holds: 16 in portrait, 8 in landscape.
    property int menuMaxElements: -1
    // The page's rows; null while the main window rebuilds them or the view is hidden.
    property var menuEditModel: null
    // One row per cell: column, row, columnSpan, rowSpan as texts, in grid units.
    property ListModel previewModel: ListModel {}

    anchors.fill: parent
    visible: false

    // A layout string: "column row columnSpan rowSpan" items joined by commas.
    function showLayout(text) {
        previewModel.clear()
        for (const item of String(text).split(",")) {
            if (item.length === 0)
                continue
            const parts = item.split(" ")
            previewModel.append({
                column: String(parts[0]), row: String(parts[1]),
                columnSpan: String(parts[2]), rowSpan: String(parts[3])
            })
        }
    }

    Rectangle {
        id: layoutPanel

        objectName: "layoutPanel"
        width: previewView.width
        height: previewView.height / 2
        color: Style.backgroundColour
        border.width: 4
        border.color: Style.secondaryColour
        radius: 4

        CustomGrid {
            id: grid

            objectName: "previewGrid"
            x: 5
            y: 5
            height: layoutPanel.height - 10
            width: previewView.portrait ? height / 1.67 : height * 1.67
            rows: 12
            columns: 12

            Repeater {
                model: previewView.previewModel

                delegate: Rectangle {
                    required property string column
                    required property string row
                    required property string columnSpan
                    required property string rowSpan

                    objectName: "previewCell"
                    Layout.column: parseInt(column) || 0
                    Layout.row: parseInt(row) || 0
                    Layout.columnSpan: parseInt(columnSpan) || 0
                    Layout.rowSpan: parseInt(rowSpan) || 0
                    color: "transparent"
                    border.width: 2
                    border.color: Style.contrastColour

                    Component.onCompleted: grid.repositionItems()
                }
            }
        }
    }

    Item {
        objectName: "previewRows"
        y: layoutPanel.height
        width: previewView.width
        height: previewView.height - layoutPanel.height

        MenuEdit {
            id: editRows

            objectName: "previewEdit"
            visible: previewView.visible
            menuEditModel: previewView.menuEditModel
            portrait: previewView.portrait
            selectedMenu: previewView.selectedMenu
            menuOpenDropdown: previewView.menuOpenDropdown
            menuMaxElements: Math.floor(previewView.menuMaxElements
                                        / (previewView.height / Math.max(layoutPanel.height, 1)))
        }
    }
}
