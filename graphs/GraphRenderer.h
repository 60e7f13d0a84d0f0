#pragma once

#include "graphs/GraphPainter.h"

#include <QQuickFramebufferObject>

#include <memory>

class QOpenGLPaintDevice;

// The 64-bit board's back end: paints a graph into a multisampled OpenGL framebuffer on
// the Qt Quick render thread. It paints from a copy of the item's state taken in
// synchronize(), while the GUI thread is blocked, and hands the limits auto-ranging found
// back to the item at the next synchronize, so the render thread never touches the live item.
class GraphRenderer : public QQuickFramebufferObject::Renderer
{
public:
    GraphRenderer();
    ~GraphRenderer() override;
    GraphRenderer(const GraphRenderer &) = delete;
    GraphRenderer &operator=(const GraphRenderer &) = delete;

    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *item) override;

private:
    std::unique_ptr<QOpenGLPaintDevice> paintDevice;
    GraphPainter m_painter { GraphPainter::Target::Framebuffer };
    // The item's state as the last paint started from it.
    GraphState m_paintedFrom;
    bool m_painted = false;
};
