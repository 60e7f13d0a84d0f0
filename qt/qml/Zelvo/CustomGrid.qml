import QtQuick
import QtQuick.Layouts

// Places its children on a fixed grid of equal units from each child's Layout.row,
// Layout.column and spans. Sizes follow from the grid's own size only; nothing is
// asked of the children and nothing is rounded.
Item {
    id: grid

    property int rows: 12
    property int columns: 12
    property int rowSpacing: 0
    property int columnSpacing: 0
    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
    readonly property real cellHeight: (height - (rows - 1) * rowSpacing) / rows

    onWidthChanged: repositionItems()
    onHeightChanged: repositionItems()
    onRowsChanged: repositionItems()
    onColumnsChanged: repositionItems()
    onRowSpacingChanged: repositionItems()
    onColumnSpacingChanged: repositionItems()

    function prefWidth(item) {
        const span = item.Layout.columnSpan > 0 ? item.Layout.columnSpan : 1
        return span * cellWidth + (span - 1) * columnSpacing
    }

    function prefHeight(item) {
        const span = item.Layout.rowSpan > 0 ? item.Layout.rowSpan : 1
        return span * cellHeight + (span - 1) * rowSpacing
    }

    function repositionItem(item) {
        const placement = item.Layout
        const placed = placement !== undefined && placement !== null
                && placement.row !== undefined && placement.column !== undefined
                && placement.rowSpan > 0 && placement.columnSpan > 0
        if (placed) {
            item.x = placement.column * (cellWidth + columnSpacing)
            item.y = placement.row * (cellHeight + rowSpacing)
            item.width = placement.columnSpan * cellWidth + (placement.columnSpan - 1) * columnSpacing
            item.height = placement.rowSpan * cellHeight + (placement.rowSpan - 1) * rowSpacing
            item.visible = true
        } else {
            item.x = 0
            item.y = 0
            item.width = 0
            item.height = 0
            item.visible = false
        }
    }

    function repositionItems() {
        for (let i = 0; i < children.length; ++i)
            repositionItem(children[i])
    }

    Component.onCompleted: repositionItems()
}
