import QtQuick
import QtQuick.Layouts

// What each keypad key does now, one icon a key beside the keys, with the key-lock
// indicator. Hidden on the page view until a key needs it; kept on screen in the alarm
// and the menus.
Item {
    id: buttonDialog

    property bool show: false
    property bool stay: false
    // What the strip reads of the window: the scene's state and turn, the menu frame and
    // the two menu views whose editing changes the arrow keys' meaning.
    property string sceneState: "DATA"
    property real sceneRotation: 0
    property bool menuVisible: false
    property bool colourPickerOpen: false
    property bool numericSelected: false
    property font menuFont
    readonly property alias gapHeight: gapspacer.height
    readonly property alias popup: buttonPopup

    // The key cells in key order, for the press flashes.
    property var _cells: []
    readonly property bool _portrait: (backend.orientation & 0b0101) !== 0
    readonly property string _upGlyph: sceneState === "SELECT" ? "\ue009"
            : backend.digit >= 0 ? "\ue010"
            : (colourPickerOpen && backend.openDropdown >= 1) || numericSelected ? "\ue003"
            : "\ue001"
    readonly property string _downGlyph: sceneState === "SELECT" ? "\ue008"
            : backend.digit >= 0 ? "\ue011"
            : (colourPickerOpen && backend.openDropdown >= 1) || numericSelected ? "\ue004"
            : "\ue002"
    readonly property var _glyphs: [
        sceneState === "DATA" ? "\ue022" : sceneState === "ALARM" ? "\ue012" : "\ue006",
        _portrait ? _downGlyph : _upGlyph,
        _portrait ? _upGlyph : _downGlyph,
        sceneState === "DATA" ? "\ue020" : sceneState === "ALARM" ? "\ue015" : "\ue007",
        "\ue021"
    ]

    // A key press outside the test page: flash its cell, and show the strip for keys
    // that need it.
    function keyPressed(button) {
        if (button < 0 || button > 4)
            return
        _cells[button].flash()
        if ((button === 0 || button === 4) && !backend.keylock)
            return
        closeButtonDialog.stop()
        buttonTimer.restart()
        show = true
        if (backend.keylock)
            lockAnimation.restart()
    }

    // For the menu frame: it becomes visible, becomes hidden, or gets a new list.
    function menuShown() {
        buttonPopup.x = 0
        slideInAnimation.stop()
    }

    function menuHidden() {
        buttonPopup.x = 0
        closeButtonDialog.stop()
        buttonTimer.restart()
        show = true
    }

    function menuModelArrived() {
        slideOutAnimation.stop()
        buttonPopup.x = 0
    }

    anchors.top: parent.top
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    width: Style.buttonWidth

    component Glyph: Text {
        anchors.fill: parent
        color: Style.textColour
        font.family: buttonDialog.menuFont.family
        font.weight: buttonDialog.menuFont.weight
        font.styleName: buttonDialog.menuFont.styleName
        font.pointSize: 1000
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }

    Timer {
        id: buttonTimer

        objectName: "buttonTimer"
        interval: 4000
        repeat: false
        onTriggered: {
            if (!buttonDialog.stay)
                slideOutAnimation.start()
            closeButtonDialog.start()
        }
    }

    Timer {
        id: closeButtonDialog

        objectName: "closeButtonDialog"
        interval: 1000
        repeat: false
        onTriggered: buttonDialog.show = false
    }

    // Fills what the strip's rounded corners leave open while a menu lies beside it.
    Rectangle {
        x: buttonPopup.x + buttonPopup.border.width
        y: buttonPopup.y
        width: buttonPopup.width - buttonPopup.border.width
        height: buttonPopup.height
        color: Style.backgroundColour
        visible: buttonDialog.menuVisible
    }

    Rectangle {
        id: buttonPopup

        objectName: "buttonPopup"

        property color contrastColour: "transparent"

        width: buttonDialog.width
        height: buttonDialog.height
        color: Style.backgroundColour
        radius: 4
        border.color: Style.secondaryColour
        border.width: buttonDialog.menuVisible ? 4 : 2
        visible: buttonDialog.show || buttonDialog.stay

        // The slide-out and the closing timer end together: whichever is first, the
        // strip ends hidden at x 0, ready to slide in again.
        onVisibleChanged: {
            if (visible && !buttonDialog.menuVisible) {
                slideInAnimation.start()
            } else {
                if (!visible)
                    slideOutAnimation.stop()
                x = 0
            }
        }

        // The bottom-left corner is square beside a menu.
        Rectangle {
            visible: buttonDialog.menuVisible
            x: 0
            y: parent.height - height
            width: parent.radius
            height: parent.radius
            color: parent.border.color
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Item { Layout.fillWidth: true; Layout.preferredHeight: 20 }
            KeyCell { index: 0 }
            Item { id: gapspacer; Layout.fillWidth: true; Layout.preferredHeight: 25 }
            KeyCell { index: 1 }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: gapspacer.height

                Rectangle {
                    objectName: "lockIndicator"
                    anchors.centerIn: parent
                    anchors.horizontalCenterOffset: 1
                    width: Math.min(parent.width, parent.height)
                    height: width
                    rotation: buttonDialog.sceneRotation
                    radius: 8
                    color: buttonPopup.contrastColour

                    Glyph {
                        objectName: "lockGlyph"
                        text: backend.keylock ? "\ue017" : "\ue016"
                    }
                }
            }
            KeyCell { index: 2 }
            Item { Layout.fillWidth: true; Layout.preferredHeight: gapspacer.height }
            KeyCell { index: 3 }
            Item { Layout.fillWidth: true; Layout.preferredHeight: gapspacer.height }
            KeyCell { index: 4 }
            Item { Layout.fillWidth: true; Layout.preferredHeight: 10 }
        }

        PropertyAnimation {
            id: slideInAnimation

            target: buttonPopup
            property: "x"
            from: buttonDialog.width
            to: 0
            duration: 100
            easing.type: Easing.InOutQuad
        }

        SequentialAnimation {
            id: slideOutAnimation

            PropertyAnimation {
                target: buttonPopup
                property: "x"
                from: 0
                to: buttonDialog.width
                duration: 1000
                easing.type: Easing.InOutQuad
            }

            PropertyAnimation {
                target: buttonPopup
                property: "x"
                from: buttonDialog.width
                to: 0
                duration: 100
                easing.type: Easing.InOutQuad
            }
        }

        ColorAnimation {
            id: lockAnimation

            target: buttonPopup
            property: "contrastColour"
            from: Style.contrastColour
            to: "transparent"
            duration: 1000
        }
    }

    component KeyCell: Rectangle {
        id: keyCell

        required property int index

        function flash() {
            flashAnimation.restart()
        }

        objectName: "button" + (index + 1)
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 8
        color: "transparent"

        Item {
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height)
            height: width
            rotation: buttonDialog.sceneRotation
            visible: !(buttonDialog.sceneState === "ALARM" && (keyCell.index === 1 || keyCell.index === 2))

            Glyph {
                objectName: "icon" + (keyCell.index + 1)
                text: buttonDialog._glyphs[keyCell.index]
            }
        }

        ColorAnimation {
            id: flashAnimation

            target: keyCell
            property: "color"
            from: "#333333"
            to: "transparent"
            duration: 500
        }

        Component.onCompleted: buttonDialog._cells[index] = keyCell
    }
}
