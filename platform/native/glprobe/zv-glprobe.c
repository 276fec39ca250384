// zv-glprobe: prints the renderer (GL_RENDERER) of an OpenGL context
// made on the X display, or exits with 1 when none can be made. The
// application asks this short process instead of making a context itself: the
// driver it loads (for a renderer on the CPU, LLVM with it: about 50 MB
// resident) then never stays in the application, and a driver that crashes
// takes only this process down.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdio.h>

static int ignoreErrors(Display* dpy, XErrorEvent* e)
{
    (void)dpy;
    (void)e;
    return 0;
}

int main(void)
{
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy)
        return 1;
    XSetErrorHandler(ignoreErrors);
    int status = 1;
    const int want[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), want, &count);
    if (configs && count > 0) {
        GLXContext ctx = glXCreateNewContext(dpy, configs[0], GLX_RGBA_TYPE, NULL, True);
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        GLXPbuffer surface = ctx ? glXCreatePbuffer(dpy, configs[0], size) : 0;
        if (surface && glXMakeContextCurrent(dpy, surface, surface, ctx)) {
            const GLubyte* name = glGetString(GL_RENDERER);
            if (name && *name) {
                printf("%s\n", (const char*)name);
                status = 0;
            }
            glXMakeContextCurrent(dpy, None, None, NULL);
        }
        if (surface)
            glXDestroyPbuffer(dpy, surface);
        if (ctx)
            glXDestroyContext(dpy, ctx);
    }
    if (configs)
        XFree(configs);
    XCloseDisplay(dpy);
    return status;
}
