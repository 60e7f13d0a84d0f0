// Settings of the automatic page switching, kept in "contextswitching" of the document.

#include "data/DataStore.h"

#include "data/ConfigHandler.h"

bool DataStore::IsContextSwitchingEnabled() const
{
    // All getters read straight from m_config. Every setter writes m_config and then saves the
    // whole configuration at once.
    return ConfigHandler::IsContextSwitchingEnabled(m_config);
}

void DataStore::SetContextSwitchingEnabled(bool enabled)
{
    ConfigHandler::SetContextSwitchingEnabled(m_config, enabled);
    SaveConfig();
}

bool DataStore::IsContextSwitchingPreStartEnabled() const
{
    return ConfigHandler::IsContextSwitchingPreStartEnabled(m_config);
}

void DataStore::SetContextSwitchingPreStartEnabled(bool enabled)
{
    ConfigHandler::SetContextSwitchingPreStartEnabled(m_config, enabled);
    SaveConfig();
}

int DataStore::GetContextSwitchingTimerChannel() const
{
    return ConfigHandler::GetContextSwitchingTimerChannel(m_config);
}

int DataStore::GetContextSwitchingTimeToDisplayTimer() const
{
    // The value is passed through as given, in the unit the parameter name states.
    return ConfigHandler::GetContextSwitchingTimeToDisplayTimer(m_config);
}

void DataStore::SetContextSwitchingTimeToDisplayTimer(int minutes)
{
    ConfigHandler::SetContextSwitchingTimeToDisplayTimer(m_config, minutes);
    SaveConfig();
}

int DataStore::GetSwitchingVariableChannel() const
{
    return ConfigHandler::GetSwitchingVariableChannel(m_config);
}

void DataStore::SetSwitchingVariableChannel(int channel)
{
    // The channel is narrowed to unsigned char, so values wrap: -1 is stored as 255 and 256 as 0.
    ConfigHandler::SetSwitchingVariableChannel(m_config, static_cast<unsigned char>(channel));
    SaveConfig();
}

double DataStore::GetContextSwitchingMinLimit() const
{
    return ConfigHandler::GetContextSwitchingMinLimit(m_config);
}

void DataStore::SetContextSwitchingMinLimit(double limit)
{
    ConfigHandler::SetContextSwitchingMinLimit(m_config, limit);
    SaveConfig();
}

double DataStore::GetContextSwitchingMaxLimit() const
{
    return ConfigHandler::GetContextSwitchingMaxLimit(m_config);
}

void DataStore::SetContextSwitchingMaxLimit(double limit)
{
    ConfigHandler::SetContextSwitchingMaxLimit(m_config, limit);
    SaveConfig();
}

qint64 DataStore::GetContextSwitchingTransition0To1() const
{
    // The four transition durations are kept separately per direction between states 0, 1 and 2.
    // Each is read and written as a millisecond count.
    return ConfigHandler::GetContextSwitchingTransition0To1(m_config);
}

void DataStore::SetContextSwitchingTransition0To1(long long ms)
{
    // Each transition setter saves immediately, so changing all four writes the configuration four
    // times.
    ConfigHandler::SetContextSwitchingTransition0To1(m_config, ms);
    SaveConfig();
}

qint64 DataStore::GetContextSwitchingTransition1To0() const
{
    return ConfigHandler::GetContextSwitchingTransition1To0(m_config);
}

void DataStore::SetContextSwitchingTransition1To0(long long ms)
{
    ConfigHandler::SetContextSwitchingTransition1To0(m_config, ms);
    SaveConfig();
}

qint64 DataStore::GetContextSwitchingTransition1To2() const
{
    return ConfigHandler::GetContextSwitchingTransition1To2(m_config);
}

void DataStore::SetContextSwitchingTransition1To2(long long ms)
{
    ConfigHandler::SetContextSwitchingTransition1To2(m_config, ms);
    SaveConfig();
}

qint64 DataStore::GetContextSwitchingTransition2To1() const
{
    return ConfigHandler::GetContextSwitchingTransition2To1(m_config);
}

void DataStore::SetContextSwitchingTransition2To1(long long ms)
{
    ConfigHandler::SetContextSwitchingTransition2To1(m_config, ms);
    SaveConfig();
}
