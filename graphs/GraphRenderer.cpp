/*
 * Paints the graph into a four-sample multisampled framebuffer through a paint device that is kept
 * across frames and rebuilt only when the size changes. synchronize() hands the item the state the
 * last render left, with the state it started from, then takes a fresh snapshot for render() to
 * clear and paint.
 */
#include "graphs/GraphRenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>

GraphRenderer::GraphRenderer() = default;
GraphRenderer::~GraphRenderer() = default;

QOpenGLFramebufferObject *GraphRenderer::createFramebufferObject(const QSize &size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(4);
    return new QOpenGLFramebufferObject(size, format);
}

void GraphRenderer::synchronize(QQuickFramebufferObject *item)
{
    auto *graph = static_cast<CustomGraph *>(item);
    // Only a render can have changed the limits; a synchronize that follows another passes nothing
    // back.
    if (m_painted)
        graph->takeAutoRange(m_paintedFrom, m_painter.state);
    m_painter.state = graph->snapshot();
    m_paintedFrom = m_painter.state;
    m_painted = false;
}

void GraphRenderer::render()
{
    const QSize size = framebufferObject()->size();
    if (!paintDevice || paintDevice->size() != size) {
        paintDevice = std::make_unique<QOpenGLPaintDevice>(size);
        // At ratio 1 the painter's coordinates are framebuffer pixels, matching the size given to
        // paint.
        paintDevice->setDevicePixelRatio(1);
    }
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    gl->glViewport(0, 0, size.width(), size.height());
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    QPainter painter(paintDevice.get());
    m_painter.paint(&painter, size.width(), size.height());
    painter.end();
    m_painted = true;
}
