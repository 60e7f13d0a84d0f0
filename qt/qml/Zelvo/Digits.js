.pragma library

// Digit tests on value texts, by character codes: they run on every value, and a
// regular expression literal makes a new object each time it is evaluated.

function isDigit(code) {
    return code >= 48 && code <= 57
}

// True when the text holds a decimal digit 0 to 9.
function hasDigit(text) {
    for (let i = 0; i < text.length; ++i) {
        if (isDigit(text.charCodeAt(i)))
            return true
    }
    return false
}

// True when two texts have the same length and differ only where both hold a digit.
function sameShape(a, b) {
    if (a.length !== b.length)
        return false
    for (let i = 0; i < a.length; ++i) {
        const x = a.charCodeAt(i)
        const y = b.charCodeAt(i)
        if (x !== y && !(isDigit(x) && isDigit(y)))
            return false
    }
    return true
}
