import QtQuick

// A plain needle with its hub, or with vessel set a hull outline with a lubber mark at
// the top of the rim: what the analogue cell turns over its face (or keeps over the
// compass card). Stands in for the drawn overlays until they exist.
Item {
    id: plainPointer

    property bool vessel: false
    property color pointerColour: "white"

    Rectangle {
        visible: !plainPointer.vessel
        x: (parent.width - width) / 2
        y: parent.height * 0.06
        width: Math.max(2, parent.width / 40)
        height: parent.height / 2 - y
        radius: width / 2
        color: plainPointer.pointerColour
    }

    Rectangle {
        visible: !plainPointer.vessel
        anchors.centerIn: parent
        width: parent.width / 10
        height: width
        radius: width / 2
        color: "#202020"
        border.color: plainPointer.pointerColour
        border.width: 1
    }

    Rectangle {
        visible: plainPointer.vessel
        anchors.centerIn: parent
        width: parent.width * 0.18
        height: parent.height * 0.45
        radius: width / 2
        color: "transparent"
        border.color: plainPointer.pointerColour
        border.width: Math.max(2, parent.width / 80)
    }

    Rectangle {
        visible: plainPointer.vessel
        x: (parent.width - width) / 2
        y: 0
        width: Math.max(2, parent.width / 60)
        height: parent.height * 0.1
        color: plainPointer.pointerColour
    }
}
