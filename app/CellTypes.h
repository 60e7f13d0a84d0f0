#pragma once

// Free-standing enumerations shared by the data store, the back end and the views.

// Span of a graph cell; the value is its length in seconds.
enum GraphPeriod {
    PERIOD_5MIN = 300,
    PERIOD_15MIN = 900,
    PERIOD_HOUR = 3600,
    PERIOD_HALFDAY = 43200,
    PERIOD_DAY = 86400,
    PERIOD_WEEK = 604800,
};

// Which colour of a cell, page or screensaver a colour operation addresses.
enum cellColour {
    HEADING_COLOUR = 0,
    FONT_COLOUR = 1,
    BACKGROUND_COLOUR = 2,
    MISC_COLOUR = 3,
    BORDER_COLOUR = 4,
    SPLASH_COLOUR = 5,
};

enum colourPreset {
    PRESET1 = 0,
    PRESET2 = 1,
    PRESET3 = 2,
};

// Keypad backlight colour; the value is the letter sent to the microcontroller.
enum ButtonLighting {
    BUTTON_BLUE = 'B',
    BUTTON_OFF = 'F',
    BUTTON_GREEN = 'G',
    BUTTON_PURPLE = 'P',
    BUTTON_RED = 'R',
    BUTTON_WHITE = 'W',
    BUTTON_YELLOW = 'Y',
};
