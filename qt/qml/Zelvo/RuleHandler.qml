import QtQuick
import Zelvo

// The colour rules of the page on screen: each rule recolours one cell while a value of
// its channel is below, equal to or above a threshold.
Item {
    id: ruleHandler

    // Registered rules; a rule's position is its index.
    property var rules: []
    // Channel -> indices of its rules, in registration order.
    property var channelToRuleMap: ({})
    // Rule index -> the cell it recolours.
    property var ruleToCellMap: ({})
    // The shown page model: row i holds the configured colours of cell i.
    property ListModel model: ListModel {}

    function addRule(rule, cell) {
        const index = rules.length
        const list = channelToRuleMap[rule.channel]
        if (list)
            list.push(index)
        else
            channelToRuleMap[rule.channel] = [index]
        ruleToCellMap[index] = cell
        rules.push(rule)
    }

    function _matches(rule, value) {
        switch (rule.condition) {
        case Backend.LESS_THAN: return value < rule.value
        case Backend.EQUAL: return value === rule.value
        case Backend.GREATER_THAN: return value > rule.value
        default: return false
        }
    }

    function _apply(rule, cell) {
        cell.colorOne = rule.colourHeading
        cell.colorTwo = rule.colourData
        cell.colorThree = rule.colourMisc
        cell.color = rule.colourBackground
    }

    function _restore(cell) {
        if (cell.cellIndex < 0 || cell.cellIndex >= model.count)
            return
        const row = model.get(cell.cellIndex)
        cell.colorOne = row.colourHeading
        cell.colorTwo = row.colourData
        cell.colorThree = row.colourMisc
        cell.color = row.colourBackground
    }

    function checkRule(channel, data) {
        const indices = channelToRuleMap[channel]
        if (!indices)
            return
        const value = Number(data.dataVal)
        const matching = []
        const ending = []
        for (const index of indices) {
            const rule = rules[index]
            if (_matches(rule, value))
                matching.push(index)
            else if (rule.active)
                ending.push(index)
        }
        for (const index of ending) {
            const cell = ruleToCellMap[index]
            for (const other of indices) {
                if (ruleToCellMap[other] === cell)
                    rules[other].active = false
            }
            _restore(cell)
            // Rules of other channels on this cell still hold: their colours come back,
            // or the cell would show its configured colours while one of them applies.
            for (let other = 0; other < rules.length; ++other) {
                if (rules[other].active && rules[other].channel !== channel
                        && ruleToCellMap[other] === cell)
                    _apply(rules[other], cell)
            }
        }
        for (const index of matching) {
            const rule = rules[index]
            if (!rule.active) {
                rule.active = true
                _apply(rule, ruleToCellMap[index])
            }
        }
    }

    function deactivateAllRules() {
        for (const rule of rules)
            rule.active = false
    }

    function removeCell(cell) {
        const kept = []
        const cells = []
        for (let i = 0; i < rules.length; ++i) {
            if (ruleToCellMap[i] !== cell) {
                kept.push(rules[i])
                cells.push(ruleToCellMap[i])
            }
        }
        if (kept.length === rules.length)
            return
        clear()
        for (let i = 0; i < kept.length; ++i)
            addRule(kept[i], cells[i])
    }

    function clear() {
        rules = []
        channelToRuleMap = {}
        ruleToCellMap = {}
    }
}
