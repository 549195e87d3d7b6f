/*
 * Installs an Xlib error handler that prints each failed request's error and request codes and
 * returns zero, so the program carries on where Xlib's default handler would end it.
 */
#include "common/XErrorReporting.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}
} // namespace

void XErrorReporting::install()
{
    XSetErrorHandler (reportXError);
}
