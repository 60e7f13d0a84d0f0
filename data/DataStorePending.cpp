// Operations of the data store that are not built yet. Each one moves into the file of
// its concern when it is built; this file goes away with the last of them.

#include "data/DataStore.h"

void DataStore::RemoveRule(int, int, int, bool)
{
}
void DataStore::AddRule(int, int, bool)
{
}
void DataStore::SetRuleCondition(int, int, int, Backend::Condition, bool)
{
}
void DataStore::SetRuleValue(int, int, int, double, bool)
{
}
void DataStore::ClearNightMode(int, int)
{
}
void DataStore::SetColour(int, int, cellColour, QColor, bool, int)
{
}
void DataStore::SetColourToPreset(int, int, cellColour, colourPreset, bool, int)
{
}
void DataStore::SetColourPreset(int, int, cellColour, QColor, bool, int)
{
}
