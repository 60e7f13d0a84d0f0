// Cost of automatic page switching on the road of one channel value: every value the
// store receives passes the state machine's classification, under the store's channel
// lock, before the views get it.

#include "bench/BenchHome.h"
#include "app/Backend.h"
#include "app/ButtonReader.h"
#include "app/GPIOWriter.h"
#include "app/QMLStateMachine.h"
#include "app/Statistics.h"
#include "data/DataStore.h"
#include "menu/MenuHandler.h"
#include "network/FastnetCompiler.h"
#include "network/MulticastSender.h"
#include "network/ProtocolHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

enum Case { SwitchingOff, OtherChannel, SwitchingChannel };

// The built-in configuration with page switching on or off.
void writeConfig(const QString &home, bool switching)
{
    QFile builtIn(QStringLiteral(":/config/config.default.json"));
    builtIn.open(QIODevice::ReadOnly);
    QJsonObject config = QJsonDocument::fromJson(builtIn.readAll()).object();
    QJsonObject settings = config.value(QStringLiteral("contextswitching")).toObject();
    settings[QStringLiteral("enable")] = switching;
    config[QStringLiteral("contextswitching")] = settings;
    QFile file(home + QStringLiteral("/config.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(config).toJson());
}

void BM_ValueThroughPageSwitching(benchmark::State &state)
{
    const auto which = static_cast<Case>(state.range(0));
    BenchHome home;
    writeConfig(home.path(), which != SwitchingOff);

    DataStore store;
    Backend backend;
    MulticastSender sender(&store, nullptr);
    ProtocolHandler protocol(&store, &sender);
    Statistics statistics(nullptr);
    ButtonReader keys(&store, nullptr);
    FastnetCompiler fastnet(&sender, nullptr);
    GPIOWriter alarmOutput(nullptr);
    MenuHandler menu(&backend, &store, nullptr);
    QMLStateMachine machine(&backend, &store, &keys, &fastnet, &sender, &protocol, &statistics,
                            nullptr, &alarmOutput, &menu, nullptr);
    machine.start();
    while (!machine.isRunning())
        QCoreApplication::processEvents();

    // A true wind angle of the first band: after the first value the page stays.
    const int channel = which == SwitchingChannel ? 89 : 65;
    const QString text = QStringLiteral(" 30");
    store.SetChannelData(channel, 30, text, 0x12, 5);
    for (auto _ : state)
        store.SetChannelData(channel, 30, text, 0x12, 5);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueThroughPageSwitching)
    ->Arg(SwitchingOff)
    ->Arg(OtherChannel)
    ->Arg(SwitchingChannel);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
