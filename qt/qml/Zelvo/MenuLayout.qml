import QtQuick
import QtQuick.Layouts
import Zelvo

// The menu frame: a title row with the blinking man-overboard and alarm icons above the
// content area that hosts the menu views, one view for each menu state. It turns the
// menu models that the controller publishes through backend into the views' list models.
// It takes no input: the keypad drives the menu through backend alone.
ColumnLayout {
    id: menuLayout

    // The scene's state name; the frame shows in the six menu states only.
    property string sceneState: "DATA"
    property font menuFont
    // The key strip beside the frame: the frame overlaps it by the strip's border and
    // keeps it on screen around menus.
    property ButtonStrip buttonStrip: null

    property string menuTitle: ""
    readonly property bool portrait: (backend.orientation & 5) !== 0
    readonly property int menuMaxElements: portrait ? 16 : 8
    // The rows of the open edit page, rebuilt whole on every edit model.
    property ListModel menuEditModel: ListModel {}
    // Every edit row's option list is made from this, owned by menuEditModel.
    property Component listModelComponent: Component {
        ListModel {}
    }
    // Replaces the item's own flag, which the disabled scene forces false: false only
    // while menuEditModel is rebuilt, so that no view holds a row whose options are gone.
    property bool enabled: true

    readonly property alias menuPage: menuPage
    readonly property alias editPage: editPage
    readonly property alias colourPage: colourPage

    property bool _completed: false
    readonly property int _stripBorder: buttonStrip ? buttonStrip.popup.border.width : 0

    anchors.top: parent.top
    anchors.left: parent.left
    width: portrait ? parent.width : parent.width - Style.buttonWidth + _stripBorder
    height: portrait ? parent.height - Style.buttonWidth + _stripBorder : parent.height
    visible: sceneState === "MENU" || sceneState === "MENU_EDIT" || sceneState === "MENU_COLOUR"
             || sceneState === "MENU_PREVIEW" || sceneState === "MENU_SUBSELECT"
             || sceneState === "MENU_EVENTLOGS"

    // The strip goes to rest in both directions; a closed menu keeps it on screen for
    // its usual time, so that it does not vanish with the menu.
    // The frame starts out visible, as every item does, until its binding hides it: that
    // first change is no closing menu.
    onVisibleChanged: {
        if (!buttonStrip || !_completed)
            return
        if (visible)
            buttonStrip.menuShown()
        else
            buttonStrip.menuHidden()
    }

    // A view's edit model while it is shown and the rows are complete, else none.
    function _editModelFor(view) {
        return view.visible && menuLayout.enabled ? menuLayout.menuEditModel : null
    }

    function _fillOptions(options, texts) {
        for (const text of (texts || []))
            options.append({ name: String(text) })
    }

    // The option lists are objects of their own: clearing the rows would leave them behind.
    function rebuildEditModel(title, maps) {
        enabled = false
        menuTitle = title
        for (let i = 0; i < menuEditModel.count; ++i) {
            const options = menuEditModel.get(i).options
            if (options)
                options.destroy()
        }
        menuEditModel.clear()
        for (const map of maps) {
            const options = listModelComponent.createObject(menuEditModel)
            const row = {
                name: map.name, active: map.active, options: options, type: map.type,
                tens: 0, decimal: 0, unit: "", allowNegative: false
            }
            if (map.type === "dropdown") {
                _fillOptions(options, map.options)
            } else if (map.type === "numeric") {
                row.tens = map.tens
                row.decimal = map.decimal
                row.unit = map.unit
                row.allowNegative = map.allownegative
                row.time = map.time
            }
            menuEditModel.append(row)
        }
        enabled = true
    }

    function showList(title, entries) {
        menuTitle = title
        menuPage.menuModel.clear()
        for (let i = 0; i < entries.length; ++i)
            menuPage.menuModel.append({ text: entries[i], index: i })
        menuPage.update()
        if (buttonStrip)
            buttonStrip.menuModelArrived()
    }

    function showData(maps) {
        editPage.menuDataModel.clear()
        for (const map of maps)
            editPage.menuDataModel.append({ name: map.name, data: map.data })
    }

    // The man-overboard and alarm icons at the right end of the title row.
    component WarningIcon: Text {
        property bool flash: false
        property font iconFont

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: height
        color: Style.contrastColour
        textFormat: Text.PlainText
        font.family: iconFont.family
        font.weight: iconFont.weight
        font.styleName: iconFont.styleName
        font.pointSize: 1000
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Item {
        id: titleRow

        objectName: "menuTitleRow"
        Layout.fillWidth: true
        Layout.fillHeight: true
        // Title and content share the height 1 to menuMaxElements.
        Layout.preferredHeight: (menuLayout.height - menuLayout.spacing) / (menuLayout.menuMaxElements + 1)

        MenuText {
            id: title

            objectName: "menuTitle"
            anchors.fill: parent
            text: menuLayout.menuTitle
            style: Text.Outline
            styleColor: Style.textColour
            fontFamily: menuLayout.menuFont.family
            font.weight: menuLayout.menuFont.weight
            font.styleName: menuLayout.menuFont.styleName
        }

        WarningIcon {
            id: warningMOB

            objectName: "warningMOB"
            iconFont: menuLayout.menuFont
            anchors.right: parent.right
            text: "\ue030"
            visible: backend.MOB && flash
        }

        // Its place stays left of the man-overboard square whether or not that shows.
        WarningIcon {
            id: warningAlarm

            objectName: "warningAlarm"
            iconFont: menuLayout.menuFont
            anchors.right: warningMOB.left
            text: "\ue031"
            visible: backend.alarm && flash
        }

        // Both blink whether or not the frame shows; a stopped timer leaves its phase.
        Timer {
            id: blinkTimer

            objectName: "blinkTimer"
            interval: 500
            repeat: true
            running: backend.MOB
            onTriggered: warningMOB.flash = !warningMOB.flash
        }

        Timer {
            id: blinkTimerAlarm

            objectName: "blinkTimerAlarm"
            interval: 500
            repeat: true
            running: backend.alarm
            onTriggered: warningAlarm.flash = !warningAlarm.flash
        }
    }

    Item {
        id: content

        objectName: "menuContent"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: (menuLayout.height - menuLayout.spacing) * menuLayout.menuMaxElements
                                / (menuLayout.menuMaxElements + 1)

        MenuPage {
            id: menuPage

            objectName: "menuPage"
            visible: menuLayout.sceneState === "MENU"
            menuMaxElements: menuLayout.menuMaxElements
            selectedMenu: backend.menuIndex
        }

        MenuEdit {
            id: editPage

            objectName: "editPage"
            visible: menuLayout.sceneState === "MENU_EDIT"
            menuEditModel: menuLayout._editModelFor(editPage)
            portrait: menuLayout.portrait
            menuMaxElements: menuLayout.menuMaxElements
            selectedMenu: backend.menuIndex
            menuOpenDropdown: backend.openDropdown
            menuOpenDigit: backend.digit
        }

        // Places of the views still to come (page-layout preview, sub-selection, colour
        // picker, event log): each is replaced by its view, which fills the content area
        // and shows in its state.
        MenuPagePreview {
            id: previewPage

            objectName: "previewPage"
            anchors.fill: parent
            visible: menuLayout.sceneState === "MENU_PREVIEW"
            menuEditModel: menuLayout._editModelFor(previewPage)
            portrait: menuLayout.portrait
            menuMaxElements: menuLayout.menuMaxElements
            selectedMenu: backend.menuIndex
            menuOpenDropdown: backend.openDropdown
        }

        Connections {
            target: backend

            function onMenuPreviewModelEmitted(layout) {
                previewPage.showLayout(layout)
            }
        }

        MenuSubSelect {
            id: subSelectPage

            objectName: "subSelectPage"
            anchors.fill: parent
            visible: menuLayout.sceneState === "MENU_SUBSELECT"
            menuEditModel: menuLayout._editModelFor(subSelectPage)
            portrait: menuLayout.portrait
            menuMaxElements: menuLayout.menuMaxElements
            selectedMenu: backend.menuIndex
            menuOpenDropdown: backend.openDropdown
        }

        MenuColourPicker {
            id: colourPage

            objectName: "colourPage"
            anchors.fill: parent
            visible: menuLayout.sceneState === "MENU_COLOUR"
            portrait: menuLayout.portrait
            menuMaxElements: menuLayout.menuMaxElements
            selectedMenu: backend.menuIndex
            menuOpenDropdown: backend.openDropdown
        }

        EventLog {
            id: eventLogPage

            objectName: "eventLogPage"
            anchors.fill: parent
            visible: menuLayout.sceneState === "MENU_EVENTLOGS"
        }
    }

    Component.onCompleted: _completed = true

    Connections {
        target: backend

        function onMenuModelEmitted(title, entries) {
            menuLayout.showList(title, entries)
        }

        function onMenuIndexEmitted() {
            menuPage.update()
        }

        function onMenuEditModelEmitted(title, maps) {
            menuLayout.rebuildEditModel(title, maps)
        }

        // The colour picker fills its own models once it is there; the title is the page's.
        function onMenuColourModelEmitted(title, maps) {
            menuLayout.menuTitle = title
        }

        function onMenuDataModelEmitted(maps) {
            menuLayout.showData(maps)
        }
    }
}
