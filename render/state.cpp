// The renderer's process-global record; zero when the process starts.
#include "render/renderer.h"

RendererState Renderer;
