/*
 * Fixed lookup tables built when the program starts and shared by the data store and the network
 * decoder. CHANNEL_NAME_SHORT is a plain list of 257 labels in channel order, so a channel number
 * is its row. segment_char is filled by a lambda that runs once: it starts with 256 single spaces
 * and writes each listed character at its pattern byte. Both are namespace-scope globals built
 * during static initialization, so code that runs in another file's static initializer may find
 * them not yet built.
 */
#include "data/SharedTables.h"

// Short labels for remote displays, by channel number; "|" separates the unit.
const QStringList CHANNEL_NAME_SHORT = {
    "Reset", // 0
    "CH01", // 1
    "CH02", // 2
    "Load 1", // 3
    "Load 2", // 4
    "Load 3", // 5
    "Load 4", // 6
    "Load 5", // 7
    "Load 6", // 8
    "Load 7", // 9
    "Load 8", // 10
    "RuddrAng", // 11
    "RuddrAng", // 12
    "CH13", // 13
    "CH14", // 14
    "CH15", // 15
    "Linear 5", // 16
    "Linear 6", // 17
    "Linear 7", // 18
    "Linear 8", // 19
    "Linear 9", // 20
    "Linear 10", // 21
    "Linear 11", // 22
    "Linear 12", // 23
    "Linear 13", // 24
    "Linear 14", // 25
    "Linear 15", // 26
    "Linear 16", // 27
    "Air Tmp|°F", // 28
    "Air Tmp|°C", // 29
    "Sea Tmp|°F", // 30
    "Sea Tmp|°C", // 31
    "CH32", // 32
    "CH33", // 33
    "CH34", // 34
    "CH35", // 35
    "CH36", // 36
    "CH37", // 37
    "CH38", // 38
    "Head/Lift", // 39
    "CH40", // 40
    "Off Course", // 41
    "Bkstay", // 42
    "Pt Run", // 43
    "St Run", // 44
    "Port V1", // 45
    "CH46", // 46
    "CH47", // 47
    "CH48", // 48
    "CH49", // 49
    "Tckng Perf", // 50
    "Rchng Perf", // 51
    "Heel Angle", // 52
    "Opt Wd Ang", // 53
    "Dpth Rx Gn", // 54
    "Dpth Rx Ns", // 55
    "Linear 1", // 56
    "Linear 2", // 57
    "Linear 3", // 58
    "Linear 4", // 59
    "CH60", // 60
    "Stbd V1", // 61
    "Mainsht", // 62
    "In/Stay", // 63
    "F/stay", // 64
    "Boat Spd|kt", // 65
    "Bt/Spd Raw", // 66
    "CH67", // 67
    "Yaw Rate", // 68
    "CH69", // 69
    "Man Spd|kt", // 70
    "CH71", // 71
    "CH72", // 72
    "Heading °M", // 73
    "HeadingRaw", // 74
    "CH75", // 75
    "CH76", // 76
    "App W/S|kt", // 77
    "Ap W/S Raw", // 78
    "App W/S|ms", // 79
    "CH80", // 80
    "App W/A", // 81
    "Ap/W/A Raw", // 82
    "Target TWA", // 83
    "CH84", // 84
    "True W/S|kt", // 85
    "True W/S|ms", // 86
    "Meas W/S|kt", // 87
    "Meas W/S|ms", // 88
    "True W/A", // 89
    "Meas W/A", // 90
    "CH91", // 91
    "CH92", // 92
    "CH93", // 93
    "CH94", // 94
    "CH95", // 95
    "CH96", // 96
    "CH97", // 97
    "CH98", // 98
    "CH99", // 99
    "Ave Spd|kt", // 100
    "Pulse 2", // 101
    "CH102", // 102
    "Cnrd Ang", // 103
    "Request", // 104
    "Course|°M", // 105
    "Ack", // 106
    "CH107", // 107
    "CH108", // 108
    "Wnd Dir|°M", // 109
    "CH110", // 110
    "NxtLeg AWA", // 111
    "NxtLeg TBS", // 112
    "NxtLeg AWS", // 113
    "CH114", // 114
    "CH115", // 115
    "CH116", // 116
    "Timer", // 117
    "Watch", // 118
    "Rolling 5", // 119
    "CH120", // 120
    "CH121", // 121
    "CH122", // 122
    "CH123", // 123
    "Polar Perf", // 124
    "Target B/S", // 125
    "Polr Spd|kt", // 126
    "VMG|kt", // 127
    "CH128", // 128
    "D/R Dist", // 129
    "Leeway", // 130
    "Tdl Drft", // 131
    "Tdl Set|°M", // 132
    "Upwash", // 133
    "Press Trnd", // 134
    "Barometer", // 135
    "CH136", // 136
    "CH137", // 137
    "CH138", // 138
    "CH139", // 139
    "CH140", // 140
    "Battery|V", // 141
    "CH142", // 142
    "CH143", // 143
    "CH144", // 144
    "CH145", // 145
    "CH146", // 146
    "CH147", // 147
    "CH148", // 148
    "CH149", // 149
    "CH150", // 150
    "CH151", // 151
    "CH152", // 152
    "CH153", // 153
    "Opp Tack|°M", // 154
    "ForeAftTrm", // 155
    "Mast Angle", // 156
    "WA to Mast", // 157
    "Pitch Rate", // 158
    "CH159", // 159
    "CH160", // 160
    "CH161", // 161
    "CH162", // 162
    "D/Bd/Bm", // 163
    "CH164", // 164
    "CH165", // 165
    "Plt Course", // 166
    "CH167", // 167
    "CH168", // 168
    "CH169", // 169
    "CH170", // 170
    "CH171", // 171
    "CH172", // 172
    "CH173", // 173
    "CH174", // 174
    "CmpCrsNd", // 175
    "CH176", // 176
    "CH177", // 177
    "CH178", // 178
    "CH179", // 179
    "CmpSwng", // 180
    "CH181", // 181
    "CH182", // 182
    "CH183", // 183
    "CH184", // 184
    "CH185", // 185
    "Man Over", // 186
    "CH187", // 187
    "CH188", // 188
    "CH189", // 189
    "CH190", // 190
    "CH191", // 191
    "CH192", // 192
    "Depth|M", // 193
    "Depth|Ft", // 194
    "Depth|Fa", // 195
    "CH196", // 196
    "CH197", // 197
    "Aft Dpth|M", // 198
    "Aft Dpth|Ft", // 199
    "Aft Dpth|Fa", // 200
    "CH201", // 201
    "CH202", // 202
    "CH203", // 203
    "CH204", // 204
    "Strd Log|nm", // 205
    "CH206", // 206
    "Trip Log|nm", // 207
    "CH208", // 208
    "CH209", // 209
    "CH210", // 210
    "D/R Crse|°M", // 211
    "MOB Time", // 212
    "MOB Rng", // 213
    "MOB Brg|°M", // 214
    "CH215", // 215
    "CH216", // 216
    "CH217", // 217
    "CH218", // 218
    "CH219", // 219
    "Local Time", // 220
    "UTC Time", // 221
    "CH222", // 222
    "CH223", // 223
    "B/Wpt/Wp|°T", // 224
    "B/Wpt/Wp|°M", // 225
    "Dst/LL", // 226
    "B/Wpt RL|°T", // 227
    "B/Wpt RL|°M", // 228
    "B/Wpt GC|°T", // 229
    "B/Wpt GC|°M", // 230
    "Dst/Wpt RL", // 231
    "Dst/Wpt GC", // 232
    "COG|°T", // 233
    "COG|°M", // 234
    "SOG|kt", // 235
    "VMG to Wpt", // 236
    "Tme to Wpt", // 237
    "XTE", // 238
    "Remote 0", // 239
    "Remote 1", // 240
    "Remote 2", // 241
    "Remote 3", // 242
    "Remote 4", // 243
    "Remote 5", // 244
    "Remote 6", // 245
    "Remote 7", // 246
    "Remote 8", // 247
    "Remote 9", // 248
    "Crse/Sail", // 249
    "Nxt/Wp/Dst", // 250
    "Wpt Name", // 251
    "Time L/L", // 252
    "CH253", // 253
    "CH254", // 254
    "CH255", // 255
    "Lat Long", // 256
};


// The lambda is called at once, and its result is copied into the global only once, at start-up.
const QStringList segment_char = [] {
    // Only even patterns (decimal point clear) spell a character; 5 reads as "S".
    static const struct
    {
        // An unsigned char always lies in 0..255, so every pattern indexes a row of the 256-row
        // table.
        unsigned char pattern;
        // A zero-terminated UTF-16 literal of static storage, so the pointer stays valid while the
        // table is built.
        const char16_t *text;
    } lit[] = {
        { 0x06, u"1" }, { 0x0E, u"7" }, { 0x16, u"J" }, { 0x18, u"#" }, { 0x32, u"u" },
        { 0x40, u"-" }, { 0x50, u"=" }, { 0x5E, u"3" }, { 0x60, u"r" }, { 0x62, u"N" },
        { 0x72, u"O" }, { 0x76, u"d" }, { 0x7C, u"2" }, { 0xA0, u"I" }, { 0xA8, u"R" },
        { 0xB0, u"L" }, { 0xB6, u"U" }, { 0xB8, u"C" }, { 0xBA, u"G" }, { 0xBE, u"0" },
        { 0xC6, u"4" }, { 0xCC, u"\u00B0" }, { 0xD6, u"Y" }, { 0xDA, u"S" }, { 0xDE, u"9" },
        { 0xE6, u"H" }, { 0xE8, u"F" }, { 0xEC, u"P" }, { 0xEE, u"A" }, { 0xF0, u"T" },
        { 0xF2, u"B" }, { 0xF8, u"E" }, { 0xFA, u"6" }, { 0xFC, u"e" }, { 0xFE, u"8" },
    };
    // Every row starts as one space, so a pattern missing from the list, such as 0x07 or 0x00,
    // reads as " ".
    QStringList table(256, QStringLiteral(" "));
    // Entries are written in list order; a pattern listed twice would keep its later text. All 35
    // listed patterns are even, so every odd row stays a space.
    for (const auto &entry : lit)
        table[entry.pattern] = QString::fromUtf16(entry.text);
    // The table now holds 35 characters and 221 spaces, returned by value to initialize the
    // global.
    return table;
}();
