import QtQuick

// A colour with a centred image over the whole scene while the back end wants it.
Rectangle {
    id: screensaver

    readonly property alias image: screensaverImage

    // The empty source first, so that the same address loads the file's present content.
    function load(colour, imageDir) {
        color = colour
        screensaverImage.source = ""
        screensaverImage.source = imageDir
    }

    anchors.fill: parent
    visible: false

    Image {
        id: screensaverImage

        objectName: "screensaverImage"

        // The built-in logo takes a quarter of the longer side; any other image its own
        // width, never more than the scene's.
        property int maxDim: source.toString() === "qrc:images/logo.png"
                ? Math.max(screensaver.width, screensaver.height) / 4
                : Math.min(sourceSize.width, screensaver.width)

        anchors.centerIn: parent
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        source: "qrc:images/logo.jpg"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        cache: false
        width: maxDim
        height: sourceSize.width > 0 ? maxDim * (sourceSize.height / sourceSize.width) : 0
    }
}
