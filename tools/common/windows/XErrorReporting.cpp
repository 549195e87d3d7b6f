#include "common/XErrorReporting.h"

// There is no X display on Windows: nothing to install.
void XErrorReporting::install() {}
