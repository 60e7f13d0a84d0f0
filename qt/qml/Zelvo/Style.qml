pragma Singleton
import QtQuick

// The theme every view takes its neutral colours from; follows the menu theme.
QtObject {
    readonly property bool blackOnWhite: !backend.darkMode
    readonly property color textColour: blackOnWhite ? "black" : "white"
    readonly property color backgroundColour: blackOnWhite ? "white" : "black"
    readonly property color secondaryColour: blackOnWhite ? "#AAAAAA" : "#222222"
    readonly property color highlightColour: "#7f7f7f"
    readonly property color contrastColour: "red"
    readonly property int buttonWidth: 40
    // The least space between a menu row's label and its value on one line.
    readonly property int labelGap: 10
}
