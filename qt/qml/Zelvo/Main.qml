import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Zelvo

// The display's only window: the scene (turned as a whole in portrait) with the start
// screen and the page grid. The views take no input; everything arrives from backend.
ApplicationWindow {
    id: windowMain

    // Page rows of the normal and the man-overboard page; nine rows each, always.
    property ListModel gridModel: ListModel {}
    property int gridModelCount: 0
    property ListModel mobModel: ListModel {}
    property int mobModelCount: 0
    readonly property ListModel currentModel: backend.MOB && backend.MOB_Show ? mobModel : gridModel
    readonly property int selectedCell: backend.cellIndex
    // Channel number -> the items that show it. A plain object: Qt 6.4's Map.delete()
    // reads past its table.
    property var cellMap: ({})

    width: Screen.width
    height: Screen.height
    visible: true
    color: "black"
    contentOrientation: backend.orientation

    readonly property bool _portrait: (backend.orientation & 5) !== 0
    // The menu's state, kept by the menu frame.
    property alias menuTitle: menuLayout.menuTitle
    readonly property alias menuMaxElements: menuLayout.menuMaxElements
    property alias menuEditModel: menuLayout.menuEditModel
    property alias listModelComponent: menuLayout.listModelComponent
    // Set by the first normal page; the grid stays hidden until then.
    property bool _pageShown: false
    readonly property var _emptyRow: ({
        cellIndex: 0, cellType: Backend.TEXT, graphPeriod: 0, analogueOverride: 0,
        min: 0, max: 0, row: 0, column: 0, rowSpan: 0, columnSpan: 0,
        colourBorder: "white", colourBackground: "white", colourData: "white",
        colourHeading: "white", colourMisc: "white", headingString: "", dataString: "",
        dataVal: 0.0, channelVal: 0, rules: ""
    })

    // A cell map as a page row; only the first channel of a cell is shown.
    function _rowOf(m) {
        const rules = (m.rules || []).map(r => ({
            channel: r.channel, condition: r.condition, value: r.value,
            colourBackground: r.colourBackground, colourData: r.colourData,
            colourMisc: r.colourMisc, colourHeading: r.colourHeading, active: false
        }))
        const channels = m.channel || []
        return {
            cellIndex: m.index, cellType: m.type, graphPeriod: m.graphperiod,
            analogueOverride: m.analogueOverride, min: m.min, max: m.max,
            row: m.y, column: m.x, rowSpan: m.spanY, columnSpan: m.spanX,
            colourBorder: m.colourBorder, colourBackground: m.colourBackground,
            colourData: m.colourData, colourHeading: m.colourHeading, colourMisc: m.colourMisc,
            headingString: m.heading, dataString: m.dataString, dataVal: m.dataVal,
            channelVal: channels.length > 0 ? channels[0] : -1,
            rules: JSON.stringify(rules)
        }
    }

    // The Instantiator keeps a row's object when only the chooser's role changes, so a
    // row that changes its cell type is taken out and put back to get a view of the type.
    function _setRow(model, index, row) {
        if (model.get(index).cellType !== row.cellType) {
            model.remove(index)
            model.insert(index, row)
        } else {
            model.set(index, row)
        }
    }

    // Adds an item to the items of a channel, once.
    function registerCell(channel, item) {
        const items = cellMap[channel]
        if (!items)
            cellMap[channel] = [item]
        else if (items.indexOf(item) < 0)
            items.push(item)
    }

    // Takes an item off the items of a channel; a list left empty goes away.
    function unregisterCell(channel, item) {
        const items = cellMap[channel]
        if (!items)
            return
        const at = items.indexOf(item)
        if (at >= 0)
            items.splice(at, 1)
        if (items.length === 0)
            delete cellMap[channel]
    }

    function populateEntry(model, index, m) {
        _setRow(model, index, _rowOf(m))
    }

    function resetRemainingEntries(model, startIndex) {
        for (let i = startIndex; i < 9; ++i) {
            const old = model.get(i)
            if (old.rowSpan === 0)
                break
            const row = Object.assign({}, _rowOfModel(old))
            row.cellType = Backend.TEXT
            row.rowSpan = 0
            row.columnSpan = 0
            row.channelVal = -1
            _setRow(model, i, row)
        }
    }

    function _rowOfModel(entry) {
        const row = {}
        for (const role in _emptyRow)
            row[role] = entry[role]
        return row
    }

    function _fillPage(model, list) {
        const count = Math.min(list.length, 9)
        for (let i = 0; i < count; ++i)
            populateEntry(model, i, list[i])
        if (count < 9)
            resetRemainingEntries(model, count)
        return count
    }

    // The popup layer lies in scene coordinates, unturned: the scene does the turning.
    // In portrait it keeps clear of the strip along the scene's bottom edge.
    function _sizeOverlay() {
        const overlay = Overlay.overlay
        overlay.rotation = 0
        overlay.x = 0
        overlay.y = 0
        overlay.width = sceneItem.width
        overlay.height = _portrait ? sceneItem.height - Style.buttonWidth : sceneItem.height
    }

    function _sceneStateOf(state) {
        switch (state) {
        case Backend.DATA: return "DATA"
        case Backend.MENU: return "MENU"
        case Backend.MENU_EDIT: return "MENU_EDIT"
        case Backend.MENU_COLOUR: return "MENU_COLOUR"
        case Backend.MENU_CELL_PREVIEW: return "MENU_PREVIEW"
        case Backend.MENU_SUBSELECT: return "MENU_SUBSELECT"
        case Backend.MENU_EVENTLOGS: return "MENU_EVENTLOGS"
        case Backend.SELECT: return "SELECT"
        case Backend.ALARM: return "ALARM"
        case Backend.TEST: return "TEST"
        default: return "DATA"
        }
    }

    FontLoader {
        id: default_font

        source: "qrc:/fonts/RobotoMono-Bold.otf"
    }

    FontLoader {
        id: menu_font

        source: "qrc:/fonts/metrophobic.ttf"
    }

    Binding {
        target: windowMain.Overlay.overlay
        property: "parent"
        value: sceneItem
    }

    Item {
        id: sceneItem

        objectName: "sceneItem"
        anchors.centerIn: parent
        width: windowMain._portrait ? windowMain.height : windowMain.width
        height: windowMain._portrait ? windowMain.width : windowMain.height
        rotation: backend.orientation === Qt.PortraitOrientation ? -90
                : backend.orientation === Qt.InvertedPortraitOrientation ? 90 : 0
        enabled: false

        onWidthChanged: windowMain._sizeOverlay()
        onHeightChanged: windowMain._sizeOverlay()

        Image {
            id: logo

            objectName: "logo"
            z: -1
            anchors.centerIn: parent
            source: "qrc:images/logo.jpg"
            horizontalAlignment: Image.AlignHCenter
            verticalAlignment: Image.AlignVCenter
        }

        Text {
            id: startupMessage

            objectName: "startupMessage"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            text: serial
            textFormat: Text.PlainText
            color: "white"
            font.pointSize: 20
        }

        Rectangle {
            id: gridBackground

            objectName: "gridBackground"
            anchors.fill: parent
            color: "transparent"
            visible: gridMain.children.length > 1
        }

        CustomGrid {
            id: gridMain

            objectName: "gridMain"

            signal reInit()

            anchors.fill: parent
            columns: 12
            rows: 12
            rowSpacing: 0
            columnSpacing: 0
            visible: false

            Instantiator {
                id: gridBuilder

                model: windowMain.currentModel
                delegate: cellChooser
                onObjectAdded: (index, object) => object.parent = gridMain
                onObjectRemoved: (index, object) => object.parent = null
            }
        }

        RuleHandler {
            id: ruleHandler

            objectName: "ruleHandler"
            model: windowMain.currentModel
        }

        PageBadge {
            id: pageBadge

            objectName: "pageBadge"
            portrait: windowMain._portrait
        }

        Screensaver {
            id: screensaver

            objectName: "screensaver"
        }

        AlarmDialog {
            id: dialogAlarm

            objectName: "dialogAlarm"
            cellMap: windowMain.cellMap
            menuFont: menu_font.font
        }

        Rectangle {
            objectName: "menuBackground"
            x: menuLayout.x
            y: menuLayout.y
            width: menuLayout.width
            height: menuLayout.height
            color: Style.backgroundColour
            visible: menuLayout.visible
        }

        // The menu's title and views, shown in the menu states.
        MenuLayout {
            id: menuLayout

            objectName: "menuLayout"
            sceneState: sceneItem.state
            menuFont: menu_font.font
            buttonStrip: buttonDialog
        }

        WarningBanner {
            id: systemWarning

            objectName: "systemWarning"
            menuFont: menu_font.font
            portrait: windowMain._portrait
        }

        // The grid keeps to the page while no state hides it: the page handler may show
        // it during a menu, and it must then stay shown when the menu closes.
        states: [
            State {
                name: "DATA"

                PropertyChanges { target: gridMain; visible: windowMain._pageShown; explicit: true; restoreEntryValues: false }
            },
            State {
                name: "SELECT"

                PropertyChanges { target: gridMain; visible: windowMain._pageShown; explicit: true; restoreEntryValues: false }
            },
            State {
                name: "ALARM"

                PropertyChanges { target: gridMain; visible: windowMain._pageShown; explicit: true; restoreEntryValues: false }
                PropertyChanges { target: dialogAlarm; visible: true }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "MENU"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "MENU_EDIT"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "MENU_COLOUR"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "MENU_PREVIEW"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "MENU_SUBSELECT"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "MENU_EVENTLOGS"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: buttonDialog; stay: true }
            },
            State {
                name: "TEST"

                PropertyChanges { target: gridMain; visible: false; restoreEntryValues: false }
                PropertyChanges { target: testPage; visible: true }
                PropertyChanges { target: buttonDialog; stay: false }
            }
        ]

        Component.onCompleted: state = "DATA"
    }

    ButtonStrip {
        id: buttonDialog

        objectName: "buttonDialog"
        sceneState: sceneItem.state
        sceneRotation: sceneItem.rotation
        menuVisible: menuLayout.visible
        colourPickerOpen: menuLayout.colourPage.visible
        numericSelected: menuLayout.editPage.numericSelected
        menuFont: menu_font.font
    }

    TestPage {
        id: testPage

        objectName: "testPage"
        gapHeight: buttonDialog.gapHeight
    }

    DelegateChooser {
        id: cellChooser

        function initCell(item, model) {
            // A view that the Instantiator has let go but not yet deleted has no parent.
            if (!item || !model || item.parent !== gridMain)
                return
            if (item.delegateType !== model.cellType)
                return
            const shownCount = backend.MOB && backend.MOB_Show ? windowMain.mobModelCount
                                                                : windowMain.gridModelCount
            if (model.cellIndex >= shownCount)
                return
            item.cellIndex = model.cellIndex
            item.Layout.row = model.row
            item.Layout.column = model.column
            item.Layout.rowSpan = model.rowSpan
            item.Layout.columnSpan = model.columnSpan
            item.colorOne = model.colourHeading
            item.colorTwo = model.colourData
            item.colorThree = model.colourMisc
            item.color = model.colourBackground
            gridMain.repositionItem(item)

            const channel = model.channelVal
            windowMain.registerCell(channel, item)
            item.dataStruct.channel = channel
            item.channels = [{ channel: channel }]
            item.heading = model.headingString
            item.dataString = model.dataString

            switch (item.delegateType) {
            case Backend.BAR:
                item.dataStruct.dataText = model.dataString
                item.dataStruct.dataVal = model.dataVal
                item.setupBar()
                break
            case Backend.ANALOGUE:
                item.dataStruct.dataText = model.dataString
                item.dataStruct.dataVal = model.dataVal
                item.setStartValue()
                break
            case Backend.GRAPH:
                backend.requestNewGraph(model.cellIndex)
                break
            }

            if (model.rules !== "") {
                for (const rule of JSON.parse(model.rules))
                    ruleHandler.addRule(rule, item)
            }
        }

        function destCell(item) {
            item.visible = false
            for (const record of item.channels)
                windowMain.unregisterCell(record.channel, item)
            if (item.delegateType === Backend.ANALOGUE || item.delegateType === Backend.BAR)
                item.animate = false
            ruleHandler.removeCell(item)
        }

        role: "cellType"

        DelegateChoice {
            roleValue: Backend.TEXT

            CellText {
                id: textView

                required property var model
                readonly property int delegateType: Backend.TEXT

                visible: false
                border.color: model.colourBorder

                Connections {
                    target: gridMain

                    function onReInit() {
                        cellChooser.destCell(textView)
                        cellChooser.initCell(textView, textView.model)
                    }
                }

                Component.onDestruction: cellChooser.destCell(textView)
            }
        }

        DelegateChoice {
            roleValue: Backend.GRAPH

            CellGraph {
                id: graphView

                required property var model
                readonly property int delegateType: Backend.GRAPH

                graphPeriod: model.graphPeriod

                visible: false
                border.color: model.colourBorder

                Connections {
                    target: gridMain

                    function onReInit() {
                        cellChooser.destCell(graphView)
                        cellChooser.initCell(graphView, graphView.model)
                    }
                }

                Component.onDestruction: cellChooser.destCell(graphView)
            }
        }

        DelegateChoice {
            roleValue: Backend.ANALOGUE

            CellAnalogue {
                id: analogueView

                required property var model
                readonly property int delegateType: Backend.ANALOGUE

                forceDial: model.analogueOverride

                visible: false
                border.color: model.colourBorder

                Connections {
                    target: gridMain

                    function onReInit() {
                        cellChooser.destCell(analogueView)
                        cellChooser.initCell(analogueView, analogueView.model)
                    }
                }

                Component.onDestruction: cellChooser.destCell(analogueView)
            }
        }

        DelegateChoice {
            roleValue: Backend.BAR

            CellBar {
                id: barView

                required property var model
                readonly property int delegateType: Backend.BAR

                barMin: model.min
                barMax: model.max

                visible: false
                border.color: model.colourBorder

                Connections {
                    target: gridMain

                    function onReInit() {
                        cellChooser.destCell(barView)
                        cellChooser.initCell(barView, barView.model)
                    }
                }

                Component.onDestruction: cellChooser.destCell(barView)
            }
        }
    }

    Connections {
        target: backend

        function onGridModelEmitted(model) {
            windowMain._pageShown = true
            gridMain.visible = true
            if (model.length > 0)
                gridBackground.color = model[0].colourBorder
            windowMain.gridModelCount = windowMain._fillPage(windowMain.gridModel, model)
            gridMain.reInit()
        }

        function onMobModelEmitted(model) {
            windowMain.mobModelCount = windowMain._fillPage(windowMain.mobModel, model)
            gridMain.reInit()
        }

        function onUpdateCell(channel, data) {
            const items = windowMain.cellMap[channel]
            if (items) {
                const text = data.dataString
                const value = data.dataVal
                for (let i = 0; i < items.length; ++i) {
                    const item = items[i]
                    const record = item.dataStruct
                    record.channel = channel
                    record.dataText = text
                    record.dataVal = value
                    item.dataStructUpdated()
                }
            }
            // A rule may watch a channel that no cell of the page shows.
            if (ruleHandler.channelToRuleMap[channel] !== undefined)
                ruleHandler.checkRule(channel, data)
        }

        // A new title changes only the heading: the last value is not handled again, so
        // a dead channel stays " OFF" and a graph gets no extra sample.
        function onHeadingUpdate(channel, heading) {
            const items = windowMain.cellMap[channel]
            if (items) {
                for (const item of items)
                    item.heading = heading
            }
        }

        function onDataForGraph(channel, period, data) {
            const items = windowMain.cellMap[channel]
            if (items) {
                for (const item of items) {
                    if (item.delegateType === Backend.GRAPH && item.graphPeriod === period)
                        item.loadData(data)
                }
            }
        }

        function onStateChange() {
            sceneItem.state = windowMain._sceneStateOf(backend.state)
        }

        function onMobEmitted() {
            if (backend.MOB_Show) {
                pageBadge.restart()
                ruleHandler.deactivateAllRules()
            }
            gridMain.reInit()
        }

        function onMobShowEmitted() {
            if (backend.MOB)
                pageBadge.restart()
        }

        function onCurrentPageEmitted() {
            pageBadge.restart()
        }

        function onWarningEmitted() {
            if (backend.warning)
                systemWarning.flash()
        }

        function onToggleSplash(show) {
            screensaver.visible = show
        }

        function onLoadSplash(colour, imageDir) {
            screensaver.load(colour, imageDir)
        }

        function onAlarmModelEmitted(title, channel) {
            dialogAlarm.announce(title, channel)
        }

        function onButtonPress(button) {
            if (sceneItem.state === "TEST")
                testPage.toggle(button)
            else
                buttonDialog.keyPressed(button)
        }

        function onTestPageText(text, offset) {
            testPage.refresh(text, offset)
        }
    }

    // The window places the popup layer for its content orientation whenever its size or
    // orientation changes; the layer is put back into the scene's frame each time.
    Connections {
        target: windowMain.Overlay.overlay

        function onWidthChanged() { windowMain._sizeOverlay() }
        function onHeightChanged() { windowMain._sizeOverlay() }
        function onXChanged() { windowMain._sizeOverlay() }
        function onYChanged() { windowMain._sizeOverlay() }
        function onRotationChanged() { windowMain._sizeOverlay() }
    }

    Component.onCompleted: {
        _sizeOverlay()
        // A row not filled yet carries its own position as cell index, so that it never
        // passes the count test of a page with fewer cells and binds as a hidden cell.
        for (let i = 0; i < 9; ++i) {
            gridModel.append(Object.assign({}, _emptyRow, { cellIndex: i }))
            mobModel.append(Object.assign({}, _emptyRow, { cellIndex: i }))
        }
    }
}
