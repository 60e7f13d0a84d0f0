import QtQuick
import Zelvo

// The menu's title and its list and edit views, filled from the menu models the
// controller publishes through backend. Shown in the menu states; it fills the scene
// less the key strip.
Item {
    id: menuHost

    property bool portrait: false
    readonly property int menuMaxElements: portrait ? 16 : 8
    property string menuTitle: ""
    property ListModel menuModel: ListModel {}
    property ListModel menuEditModel: ListModel {}
    property ListModel menuDataModel: ListModel {}
    // Off while the edit rows are rebuilt, so the views let go of the model first.
    property bool frameEnabled: true
    readonly property int _state: backend.state

    visible: _state === Backend.MENU || _state === Backend.MENU_EDIT
             || _state === Backend.MENU_COLOUR || _state === Backend.MENU_CELL_PREVIEW
             || _state === Backend.MENU_SUBSELECT || _state === Backend.MENU_EVENTLOGS

    function _fillEditModel(title, maps) {
        frameEnabled = false
        menuEditModel.clear()
        for (const map of maps) {
            const options = []
            if (map.type === "dropdown") {
                for (const option of (map.options || []))
                    options.push({ name: String(option) })
            }
            const numeric = map.type === "numeric"
            menuEditModel.append({
                name: map.name || "", active: map.active || 0, type: map.type || "",
                options: options,
                tens: numeric ? map.tens : 0, decimal: numeric ? map.decimal : 0,
                unit: numeric ? map.unit : "", allowNegative: numeric ? map.allownegative : false,
                time: numeric ? map.time : false
            })
        }
        menuTitle = title
        frameEnabled = true
    }

    FontLoader {
        id: menuFont

        source: "qrc:/fonts/metrophobic.ttf"
    }

    Rectangle {
        anchors.fill: parent
        color: Style.backgroundColour
    }

    MenuText {
        id: title

        objectName: "menuTitle"
        width: menuHost.width
        height: menuHost.height / (menuHost.menuMaxElements + 1)
        text: menuHost.menuTitle
        fontFamily: menuFont.font.family
        font.pointSize: 1000
    }

    Item {
        id: content

        objectName: "menuContent"
        y: title.height
        width: menuHost.width
        height: menuHost.height - title.height

        MenuPage {
            id: menuPage

            objectName: "menuPage"
            visible: menuHost._state === Backend.MENU
            menuMaxElements: menuHost.menuMaxElements
            selectedMenu: backend.menuIndex
            menuModel: menuHost.menuModel
        }

        MenuEdit {
            id: editPage

            objectName: "editPage"
            visible: menuHost._state === Backend.MENU_EDIT
            menuEditModel: visible && menuHost.frameEnabled ? menuHost.menuEditModel : null
            menuDataModel: menuHost.menuDataModel
            portrait: menuHost.portrait
            menuMaxElements: menuHost.menuMaxElements
            selectedMenu: backend.menuIndex
            menuOpenDropdown: backend.openDropdown
            menuOpenDigit: backend.digit
        }
    }

    Connections {
        target: backend

        function onMenuModelEmitted(title, entries) {
            menuHost.menuTitle = title
            menuHost.menuModel.clear()
            for (let i = 0; i < entries.length; ++i)
                menuHost.menuModel.append({ text: entries[i], index: i })
        }

        function onMenuEditModelEmitted(title, maps) {
            menuHost._fillEditModel(title, maps)
        }

        // The colour picker comes with its own view; until then the page shows its title.
        function onMenuColourModelEmitted(title, maps) {
            menuHost.menuTitle = title
        }

        function onMenuDataModelEmitted(maps) {
            menuHost.menuDataModel.clear()
            for (const map of maps)
                menuHost.menuDataModel.append({ name: map.name || "", data: map.data || "" })
        }
    }
}
