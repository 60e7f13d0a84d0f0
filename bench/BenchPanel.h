#pragma once

class QTemporaryDir;

// Chooses an offscreen 800 by 480 panel (unless QT_QPA_PLATFORM chooses another), its
// screen description written into dir. False when it cannot be written.
bool usePanelScreen(const QTemporaryDir &dir);

// Runs the benchmarks of a view program on an 800 by 480 panel without a display server
// (unless QT_QPA_PLATFORM chooses another), inside a QGuiApplication. Answers main's
// exit code.
int runPanelBenchmarks(int argc, char **argv);

// CPU time of the whole process in seconds: with the threads that the raster engine hands
// large fills and image copies to, which the calling thread's own time leaves out.
double processCpuSeconds();
